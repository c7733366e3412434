#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "consolelib/net_envelope.h"
#include "consolelib/net_link_keys.h"
#include "consolelib/net_library.h"
#include "game/net_core/lobby_consoles.h"
#include "game/net_core/lobby_tables.h"
#include "game/net_replication/shared_object_bench.h"
#include "front_end_lobby/net_walk.h"
#include "front_end_lobby/network_front.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/front_end_words.h"
#include "front_end_setup/later_screens.h"
#include "players/profile_progress.h"
#include "character_models/character_models.h"
#include "lobby_control/lobby_hooks.h"
#include "front_end_setup/screen_hooks.h"
#include "game_pads/pads.h"
#include "tb_pch.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "players/player_slots.h"
#include "net_records/session_record.h"
#include "matchmaking/session_search.h"
#include "front_end_setup/front_end_setup.h"
#include "net_core/game_session.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_status_messages.h"
#include "net_records/peer_table.h"
#include "net_replication/player_motion.h"
#include "net_replication/shared_objects.h"
#include "net_transport/net_state.h"
#include "net_session/online_state.h"
#include "net_session/peer_removal.h"
#include "net_records/peer_slots.h"
#include "net_transport/system_link.h"
#include "net_session/discovery.h"
#include "net_session/net_setup.h"
#include "net_transport/bit_stream.h"
#include "net_transport/property_core.h"
#include "net_transport/property_send.h"
#include "net_session/join_exchange.h"
#include "net_session/transport_classes.h"
#include "net_session/hosting.h"
#include "net_session/join_messages.h"
#include "net_session/online_state_machine.h"
#include "net_session/system_link_discovery.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/session_members.h"
#include "matchmaking/signin_join.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "net_records/id_maps.h"
#include "render_text/render_text.h"
#include "rex/thread.h"
#include "stage_words/stage_words.h"
#include "net_session/leaving.h"
#include "net_session/session_start.h"
#include "net_transport/net_objects.h"

namespace tb::test {
namespace {

// Consoles over the loopback link: one hosts a system-link lobby, the others
// find it, join and leave.
class SystemLinkConsolesTest : public LobbyConsolesTest {
 protected:
  static constexpr uint32_t kSlot = 0x5D000000;
  SystemLinkConsolesTest() {
    net_players_ = true;
    own_ids_ = false;
  }
  // User 0 signed in on each console; the network players' class
  // tables as the image holds them.
  void BeforeNetwork(int i) override { SystemLinkConsoleSetUp(B(i), kSlot); }
  // One frame of every console: receive, the property send to each remote
  // peer on the list, with the online state machine's supervision and link
  // upkeep when links are watched, then send.
  void Step() {
    netconsoles::Frame(*network_, now_us_, [&](PeerMachine& m, int i) {
      std::vector<uint32_t> remote;
      for (uint32_t r = PeerList(m.base()).oldest; r != 0; r = Peer(m.base(), r).next)
        if (Peer(m.base(), r).local == 0) remote.push_back(r);
      // The host's online frame supervises its peers and keeps their links itself.
      const bool online = host_online_ && hosts_.count(i) != 0;
      if (online) m.Call(slots::OnlineStateUpdate);
      if (link_upkeep_ && !online) {
        if (client_votes_) m.Call(slots::DropVoteUpdate);
        m.Call(slots::PeerSupervise);
        for (uint32_t r : remote)
          if (m.Call(slots::PeerFindById, {Peer(m.base(), r).id_entry.key}).u32() == r) m.Call(slots::PeerLinkUpkeep, {r});
      }
      for (uint32_t r : remote)
        if (m.Call(slots::PeerFindById, {Peer(m.base(), r).id_entry.key}).u32() == r) m.Call(slots::LobbyPropertyTick, {r});
      if (screens_) screens_(m, i);
    });
  }
  int FramesUntil(const std::function<bool()>& done, int limit = 60) {
    int f = 0;
    for (; f < limit && !done(); ++f) Step();
    return f;
  }
  // Console i (0 unless a test says) hosts a system-link lobby of eight
  // players, its own address known; from then on its online frame runs and
  // brings the session up (beside the host before when `also`).
  void Host(int i = kHost, bool also = false) {
    M(i).Call(slots::__imp__XNetGetTitleXnAddr, {kNetStateBlock + uint32_t{offsetof(NetStateBlock, title_address)}});
    NetState(B(i)).title_address_known = 1;
    M(i).Call(slots::LobbyHostStart, {1, 0});
    ASSERT_EQ(NetState(B(i)).mode, 1);
    if (!also) hosts_.clear();
    hosts_.insert(i);
    host_online_ = true;
    Step();
    ASSERT_EQ(NetState(B(i)).mode, 4) << "the host's online frame sees its session up";
    M(i).Call(slots::PropertySetUInt8, {Lobby(i) + kMatchPlayerLimitProperty, 8});
  }
  // Console i searches, finds the host and joins it.
  void FindAndJoin(int i) {
    M(i).Call(slots::FoundGamesClear);
    M(i).Call(slots::DiscoveryProbeSend);
    FramesUntil([&] { return M(i).Call(slots::FoundGamesCount).u32() > 0; });
    ASSERT_EQ(M(i).Call(slots::FoundGamesCount).u32(), 1u) << "console " << i;
    const uint32_t entry = M(i).Call(slots::FoundGameEntry, {0}).u32();
    const FoundGameRecord& found = View<FoundGameRecord>(B(i), entry);
    M(i).Call(slots::SessionJoinStart, {entry + 8, entry + 16, entry + 32, found.config, 1});
    FramesUntil([&] { return NetState(B(i)).mode == 4; }, 120);
    ASSERT_EQ(NetState(B(i)).mode, 4) << "console " << i;
  }
  // The front-end screen each console runs in its frame, after the receive.
  std::function<void(PeerMachine&, int)> screens_;
  // The host runs its online frame (OnlineStateUpdate) every frame.
  bool host_online_ = false;
  std::set<int> hosts_;
  // Clients watching their links cast their drop votes too.
  bool client_votes_ = false;
  uint32_t OwnId(int i) { return Peer(B(i), M(i).Call(slots::NetSessionObjectGet).u32()).id_entry.key; }
  // Console i's record of the peer with that id, or 0.
  uint32_t PeerWithId(int i, uint32_t id) { return M(i).Call(slots::PeerFindById, {id}).u32(); }
  // The network players console i's lobby lists for the peer record `owner`.
  uint32_t PlayersOf(int i, uint32_t owner) {
    rex::SetCurrentGuestBase(B(i));
    M(i).ctx().r1.u64 = PeerMachine::kStackBase + PeerMachine::kStackSize - rex::kGuestStackTopReserve;
    uint32_t n = 0;
    netfront::EachNetPlayer(M(i).ctx(), B(i), netfront::kWalkLimit, [&](uint32_t, uint32_t o) {
      if (Load32(B(i), o + netfront::kObjectRecord) == owner) ++n;
    });
    return n;
  }
  bool stopped_ = false;
};

// The LAN screens over the link: console 0 on the match set-up (29) hosts,
// console 1 on the join list (30) finds that game, selects it and joins.
TEST_F(SystemLinkConsolesTest, TheHostScreenHostsAndTheJoinListJoinsIt) {
  link_upkeep_ = true;
  // The stick, the menu model and the host's list refresh are not part of these consoles.
  DoubleReturning(slots::MenuStickInput, 0);
  DoubleReturning(slots::ResetModelNodesOfKind18, 0);
  DoubleReturning(slots::tb_lan_refresh_update, 0);
  DoubleReturning(slots::StampMatchStarting, 0);
  for (auto* s : SlotList{&slots::AssetLoadOnce, &slots::AllocAnimatedModel, &slots::StoreFloatAt20}) DoubleReturning(*s, 0);
  // The port's ready button and flag: this machine is not ready.
  DoubleReturning(slots::ReadyButtonHook, 0);
  DoubleReturning(slots::ClientReadyFlagHook, 0);
  // The online frames run without the services beside the session.
  for (auto* s : SlotList{&slots::TimeSyncUpdate, &slots::SessionOptionsRefresh, &slots::QosListenUpdate,
                  &slots::QosSearchUpdate, &slots::QosHostProbeUpdate, &slots::SessionHandle,
                  &slots::BandwidthProbeUpdate, &slots::SetFrontEndNoticeByte, &slots::SetFrontEndNetState})
    Double(*s);
  Start(2, 0);
  auto press = [&](int i, float x, float y, uint32_t buttons) {
    StoreF32(B(i), kFrontEndCursorX, x);
    StoreF32(B(i), kFrontEndCursorY, y);
    View<PadBlock>(B(i), kPadBlock).pressed[Load32(B(i), kMenuPadWord) & 3] = buttons;
  };
  for (int i : {0, 1}) {
    // The image's prompt corner: the back region lies right of 300 and below 290.
    StoreF32(B(i), kPromptRegionLeft, 300.0f);
    StoreF32(B(i), kBackRegionTop, 290.0f);
    Store32(B(i), kRequestedScreen, static_cast<uint32_t>(-1));
    press(i, 100, 100, 0);
  }
  Store32(B(1), kLanJoinState, 0);
  // The host's own address, as the network's start leaves it.
  M(kHost).Call(slots::__imp__XNetGetTitleXnAddr, {kNetStateBlock + uint32_t{offsetof(NetStateBlock, title_address)}});
  NetState(B(kHost)).title_address_known = 1;
  StoreF32(B(1), kLanJoinListTop, 100.0f);
  StoreF32(B(1), kLanRowBottom, 20.0f);
  // The joiner runs screen 30 until it asks for the lobby, then the lobby.
  bool in_lobby = false;
  screens_ = [&](PeerMachine& m, int i) {
    // Every console runs its own online frame; the host stays on 29, hosting
    // and then keeping the set-up in step, the other opens 30 once the host is up.
    m.Call(slots::OnlineStateUpdate);
    if (i != kHost && NetState(B(kHost)).mode != 4) return;
    if (i != kHost && in_lobby)
      stopped_ |= m.Call(slots::LobbyUpdate).stopped;
    else
      m.Call(i == kHost ? slots::FrontEndScreen29Update : slots::LanJoinUpdate);
    View<PadBlock>(m.base(), kPadBlock).pressed[Load32(m.base(), kMenuPadWord) & 3] = 0;
  };

  FramesUntil([&] { return NetState(B(kHost)).mode != 0; });
  ASSERT_EQ(NetState(B(kHost)).mode, 1) << "screen 29 hosts";
  EXPECT_EQ(Load32(B(kHost), kMatchStartState), 2u);
  // The host's online frame moves it to mode 4 once its session is up.
  Step();
  ASSERT_EQ(NetState(B(kHost)).mode, 4) << "the host's session is up";
  M(kHost).Call(slots::PropertySetUInt8, {Lobby(kHost) + kMatchPlayerLimitProperty, 8});

  FramesUntil([&] { return Load32(B(1), kLanJoinState) == 2 && M(1).Call(slots::FoundGamesCount).u32() > 0; }, 200);
  ASSERT_EQ(Load32(B(1), kLanJoinState), 2u) << "the search ends";
  ASSERT_EQ(M(1).Call(slots::FoundGamesCount).u32(), 1u) << "the host's game is found";
  press(1, 100, 110, kSelectButtons);  // the first row
  Step();
  EXPECT_EQ(LoadS32(B(1), kLanJoinHighlight), 0);
  ASSERT_EQ(Load32(B(1), kLanJoinState), 3u) << "the select starts the join";

  // Screen 30 waits in state 3 until the host admits the joiner, then asks
  // for the lobby (31).
  FramesUntil([&] { return LoadS32(B(1), kRequestedScreen) == 31; }, 200);
  ASSERT_EQ(LoadS32(B(1), kRequestedScreen), 31) << "admitted, on to the lobby";
  EXPECT_EQ(NetState(B(1)).mode, 4) << "still joined: the entry deadline was not started before";
  EXPECT_EQ(Load32(B(1), kLanJoinState), 3u);
  const uint32_t id = OwnId(1);
  ASSERT_NE(id, kPeerIdInvalid);
  const uint32_t on_host = PeerWithId(kHost, id);
  ASSERT_NE(on_host, 0u) << "the host keeps a record of the joiner";
  EXPECT_EQ(Peer(B(kHost), on_host).flag_a, 1) << "the host admitted it";
  EXPECT_EQ(Peer(B(1), M(1).Call(slots::NetSessionObjectGet).u32()).flag_a, 1) << "and told it so";
  const uint32_t host_record = M(1).Call(slots::LobbyManagerGet).u32();
  EXPECT_EQ(Peer(B(1), host_record).id_entry.key, OwnId(kHost)) << "joined to the host";

  // On the lobby the joiner stays in the game and lists the host's player
  // beside its own.
  M(1).Call(slots::LobbyEnter);
  in_lobby = true;
  FramesUntil([] { return false; }, 60);
  EXPECT_FALSE(stopped_) << "the lobby reached a routine that is not built";
  EXPECT_EQ(NetState(B(1)).mode, 4);
  EXPECT_EQ(NetState(B(kHost)).mode, 4);
  EXPECT_EQ(PlayersOf(1, host_record), 1u) << "the host's player";
  EXPECT_EQ(PlayersOf(1, M(1).Call(slots::NetSessionObjectGet).u32()), 1u) << "its own";
  // The joiner announced its player and the host admitted it: the host's
  // lobby lists it beside the host's own.
  EXPECT_EQ(PlayersOf(kHost, on_host), 1u) << "the joiner's player on the host";
  EXPECT_EQ(PlayersOf(kHost, M(kHost).Call(slots::NetSessionObjectGet).u32()), 1u) << "the host's own";
}

// A console of an older version, or another program, searching: its probe
// carries no key trailer of this version, so the host refuses it with a log
// line that says why and answers nothing, and the searcher finds no game.
TEST_F(SystemLinkConsolesTest, AProbeWithoutThisVersionsKeyTrailerIsRefusedWithALogLine) {
  Start(2, 0);
  Host();
  struct Case {
    const char* name;
    bool cut;  // else the trailer's version byte changed
    const char* logged;
  };
  for (const Case& c : {Case{"no trailer", true, "carries no public key trailer"},
                        Case{"a trailer of version 1", false, "key trailer is of another version"}}) {
    SCOPED_TRACE(c.name);
    const uint32_t probe_port = network_->port_base() + kBroadcastPort;
    netlib::SetSendTap(B(1), [&c, probe_port](netlib::OutgoingDatagram&& d) {
      if (d.to_port == probe_port && d.bytes.size() >= netlib::kTrailerSize) {
        if (c.cut) d.bytes.resize(d.bytes.size() - netlib::kTrailerSize);
        else d.bytes.back() = '1';
      }
      netlib::Transmit(d);
    });
    LogCapture log;
    M(1).Call(slots::FoundGamesClear);
    M(1).Call(slots::DiscoveryProbeSend);
    FramesUntil([] { return false; }, 30);
    EXPECT_EQ(M(1).Call(slots::FoundGamesCount).u32(), 0u);
    EXPECT_TRUE(log.Contains(c.logged));
  }
}

TEST_F(SystemLinkConsolesTest, AHostIsFoundJoinedAndLeft) {
  Start(2, 0);
  Host();
  FindAndJoin(1);
  const uint32_t id = OwnId(1);
  ASSERT_NE(id, kPeerIdInvalid);
  EXPECT_NE(id, OwnId(kHost));
  const uint32_t on_host = PeerWithId(kHost, id);
  ASSERT_NE(on_host, 0u) << "the host keeps a record of the joiner under the id it gave";
  EXPECT_EQ(Peer(B(kHost), on_host).local, 0);
  EXPECT_EQ(Peer(B(1), M(1).Call(slots::LobbyManagerGet).u32()).id_entry.key, OwnId(kHost));
  M(1).Call(slots::NetLeaveAnnounce);
  EXPECT_EQ(NetState(B(1)).mode, 5);
  FramesUntil([&] { return NetState(B(1)).pending != 0; });
  EXPECT_NE(NetState(B(1)).pending, 0u) << "the host's echo of the leave";
}

// A game ended on both consoles (their teardown, as past a leave's grace)
// leaves no network player behind: hosted and joined again, each console
// numbers the players it lists as in the first game (the host's own 0).
TEST_F(SystemLinkConsolesTest, AGameHostedAndJoinedAgainNumbersItsPlayersAfresh) {
  Start(2, 0);
  const auto numbers = [&](int i) {
    rex::SetCurrentGuestBase(B(i));
    M(i).ctx().r1.u64 = PeerMachine::kStackBase + PeerMachine::kStackSize - rex::kGuestStackTopReserve;
    std::vector<int32_t> out;
    ForEachNetObject(M(i).ctx(), B(i), 0, kNetObjectTypePlayer,
                     [&](uint32_t o) { out.push_back(View<NetPlayer>(B(i), o).player_number); });
    std::sort(out.begin(), out.end());
    return out;
  };
  std::vector<int32_t> first[2];
  for (int game = 0; game < 2; ++game) {
    SCOPED_TRACE(game == 0 ? "the first game" : "the second game");
    Host();
    FindAndJoin(1);
    for (int i : {kHost, 1}) {
      if (game == 0) first[i] = numbers(i);
      EXPECT_EQ(numbers(i), first[i]) << "console " << i;
      EXPECT_EQ(PlayersOf(i, M(i).Call(slots::NetSessionObjectGet).u32()), 1u) << "console " << i;
    }
    EXPECT_EQ(first[kHost], (std::vector<int32_t>{0}));
    for (int i : {1, kHost}) M(i).Call(slots::NetTeardown);
    host_online_ = false;
    EXPECT_TRUE(numbers(kHost).empty());
    EXPECT_TRUE(numbers(1).empty());
  }
}

// A game ended on both consoles leaves neither session record in use, so
// the console that joined hosts the next game (its search answers need a
// live session) and the one that hosted finds and joins it.
TEST_F(SystemLinkConsolesTest, TheJoinerHostsTheNextGameAndTheHostJoinsIt) {
  Start(2, 0);
  Host();
  FindAndJoin(1);
  for (int i : {1, kHost}) M(i).Call(slots::NetTeardown);
  host_online_ = false;
  for (int i : {kHost, 1})
    for (uint32_t record : {kSessionRecordA, kSessionRecordB})
      EXPECT_EQ(SessionAt(B(i), record).state, kSessionNone) << "console " << i << " record " << std::hex << record;
  Host(1);
  FindAndJoin(kHost);
  const uint32_t entry = M(kHost).Call(slots::FoundGameEntry, {0}).u32();
  EXPECT_EQ(std::memcmp(View<FoundGameRecord>(B(kHost), entry).host_address, NetState(B(1)).title_address, kXnAddrSize), 0)
      << "the game found is the one console 1 hosts";
  EXPECT_EQ(Peer(B(kHost), M(kHost).Call(slots::LobbyManagerGet).u32()).id_entry.key, OwnId(1));
  EXPECT_NE(PeerWithId(1, OwnId(kHost)), 0u) << "the new host keeps a record of the console that joined it";
}

// While the join list shows, a game whose host stopped hosting goes off it
// once it has not answered for five seconds of the searcher's clock, and
// not before its last answer is that old; a host that goes on hosting
// answers every recheck and stays listed, in its place.
TEST_F(SystemLinkConsolesTest, TheJoinListDropsTheGameOfAHostThatStoppedAndKeepsTheOthers) {
  Start(3, 0);
  Host(kHost);
  Host(2, true);
  constexpr int kSearcher = 1;
  M(kSearcher).Call(slots::FoundGamesClear);
  M(kSearcher).Call(slots::DiscoveryProbeSend);
  FramesUntil([&] { return M(kSearcher).Call(slots::FoundGamesCount).u32() == 2; });
  ASSERT_EQ(M(kSearcher).Call(slots::FoundGamesCount).u32(), 2u);
  const auto listed = [&](uint32_t i) {
    const uint32_t entry = M(kSearcher).Call(slots::FoundGameEntry, {i}).u32();
    for (int host : {kHost, 2})
      if (entry != 0 && std::memcmp(View<FoundGameRecord>(B(kSearcher), entry).host_address,
                                    NetState(B(host)).title_address, kXnAddrSize) == 0)
        return host;
    return -1;
  };
  const int second = listed(1);
  ASSERT_EQ(listed(0) + second, kHost + 2) << "both games listed";
  const auto now_ms = [&] { return M(kSearcher).Call(slots::NetTimeElapsedMs).u32(); };
  screens_ = [&](PeerMachine& m, int i) {
    if (i == kSearcher) m.Call(slots::FoundGamesRecheck);
  };
  // Both hosts answer the rechecks of ten seconds.
  const uint32_t start = now_ms();
  FramesUntil([&] { return now_ms() - start >= 10000; }, 1000);
  ASSERT_EQ(M(kSearcher).Call(slots::FoundGamesCount).u32(), 2u) << "hosts that answer stay listed";
  // The game listed first stops hosting.
  const int stopped = listed(0), going_on = second;
  M(stopped).Call(slots::NetTeardown);
  hosts_.erase(stopped);
  const uint32_t stop = now_ms();
  FramesUntil([&] { return M(kSearcher).Call(slots::FoundGamesCount).u32() < 2; }, 1000);
  const uint32_t gone_at = now_ms();
  ASSERT_EQ(M(kSearcher).Call(slots::FoundGamesCount).u32(), 1u);
  EXPECT_EQ(listed(0), going_on) << "the other game moves up in its place";
  // Its last answer came at most one recheck (2 s) before the stop.
  EXPECT_GT(gone_at - stop, 3000u) << "taken off before it went five seconds unanswered";
  EXPECT_LE(gone_at - stop, 5100u) << "kept past five seconds unanswered";
  FramesUntil([&] { return now_ms() - gone_at >= 10000; }, 1000);
  EXPECT_EQ(M(kSearcher).Call(slots::FoundGamesCount).u32(), 1u);
  EXPECT_EQ(listed(0), going_on);
}

// A joined client asks the host to admit its player once the host has
// introduced it, and only once; the host admits it and lists it. A host asks
// nobody.
class PlayerAnnouncementTest : public SystemLinkConsolesTest {
 protected:
  struct Ask {
    uint32_t object, mode, flag_a, migration;
  };
  void SetUp() override {
    SystemLinkConsolesTest::SetUp();
    Double(slots::PlayerJoinRequestInit, [this](PPCContext& c, uint8_t* b) {
      const uint32_t object = c.r4.u32;
      slots::PlayerJoinRequestInit.CallOriginal(c, b);
      const uint32_t message = c.r3.u32;
      const uint32_t own = slots::NetSessionObjectGet.Call(c, b);
      asks_[b].push_back({object, static_cast<uint32_t>(NetState(b).mode.get()), Peer(b, own).flag_a,
                          NetState(b).host_migration});
      c.r3.u64 = message;
    });
    Double(slots::HostPlayerAdd, [this](PPCContext& c, uint8_t* b) {
      added_[b].push_back(c.r4.u32);
      slots::HostPlayerAdd.CallOriginal(c, b);
    });
    Start(2, 0);
    Host();
    FindAndJoin(1);
    if (HasFatalFailure()) return;
    // The client runs its own upkeep every frame from here on.
    screens_ = [](PeerMachine& m, int i) {
      if (i != kHost) m.Call(slots::SessionUpkeep);
    };
    player_ = M(1).Call(slots::NetObjectFindByUserWord, {0}).u32();
    ASSERT_NE(player_, 0u) << "the joiner's user 0 plays";
    joiner_ = PeerWithId(kHost, OwnId(1));
    ASSERT_NE(joiner_, 0u);
  }
  uint32_t StateWord(int i, uint32_t o) { return Load32(B(i), o + kNetObjectStateWord); }
  // The host's network player of the joiner's user, or 0.
  uint32_t HostCopy() { return M(kHost).Call(slots::NetObjectFindById, {Load32(B(1), player_ + kNetObjectNetworkId)}).u32(); }
  std::map<uint8_t*, std::vector<Ask>> asks_;
  std::map<uint8_t*, std::vector<uint32_t>> added_;
  uint32_t player_ = 0, joiner_ = 0;
};

TEST_F(PlayerAnnouncementTest, AJoinedClientsPlayerIsAskedForOnceAndTheHostListsIt) {
  EXPECT_EQ(StateWord(1, player_), kAnnounceWaiting) << "the join leaves it unannounced";
  FramesUntil([&] { return StateWord(1, player_) == 2; }, 120);
  ASSERT_FALSE(stopped_);
  ASSERT_EQ(asks_[B(1)].size(), 1u);
  const Ask& ask = asks_[B(1)].front();
  EXPECT_EQ(ask.object, player_);
  EXPECT_EQ(ask.mode, 4u);
  EXPECT_EQ(ask.flag_a, 1) << "not before the host introduced it";
  EXPECT_EQ(ask.migration, 0u);
  // It went with its network id: the joiner's peer id x 10000 + a serial.
  const uint32_t network_id = Load32(B(1), player_ + kNetObjectNetworkId);
  EXPECT_EQ(network_id / 10000, OwnId(1));
  ASSERT_EQ(added_[B(kHost)], (std::vector<uint32_t>{network_id})) << "the host admitted it once";
  const uint32_t copy = HostCopy();
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(Load32(B(kHost), copy + netplayer::kOwner), joiner_);
  EXPECT_EQ(Load64(B(kHost), copy + netplayer::kUserId), Load64(B(1), player_ + netplayer::kUserId));
  EXPECT_EQ(PlayersOf(kHost, joiner_), 1u) << "the host's lobby lists the joiner's player";
  // The reply gave the client's player the object id the host chose.
  EXPECT_EQ(Load32(B(1), player_ + kNetObjectMapId), Load32(B(kHost), copy + kNetObjectMapId));
  EXPECT_NE(Load32(B(1), player_ + kNetObjectMapId), kPeerIdInvalid);

  // Later frames ask for nothing more; the host never asks.
  FramesUntil([] { return false; }, 30);
  EXPECT_EQ(asks_[B(1)].size(), 1u);
  EXPECT_EQ(added_[B(kHost)].size(), 1u);
  EXPECT_TRUE(asks_[B(kHost)].empty());
  EXPECT_EQ(PlayersOf(kHost, joiner_), 1u);
}

// A second user who joins on the client while the game runs is asked for
// too, as the join's players were.
TEST_F(PlayerAnnouncementTest, AUserWhoJoinsOnTheClientLaterIsAskedForAndListedToo) {
  FramesUntil([&] { return HostCopy() != 0 && StateWord(1, player_) == 2; }, 120);
  ASSERT_EQ(PlayersOf(kHost, joiner_), 1u);
  constexpr uint64_t kSecondUser = 0x0009000000000777ull;
  const uint32_t second = M(1).Call(slots::NetLocalPlayerJoin, {1, kSecondUser, 0, 0, 0}).u32();
  ASSERT_NE(second, 0u);
  FramesUntil([&] { return PlayersOf(kHost, joiner_) == 2; }, 120);
  ASSERT_FALSE(stopped_);
  EXPECT_EQ(PlayersOf(kHost, joiner_), 2u) << "the host lists both of the joiner's players";
  EXPECT_EQ(StateWord(1, second), 2u) << "admitted";
  ASSERT_EQ(asks_[B(1)].size(), 2u);
  EXPECT_EQ(asks_[B(1)].back().object, second);
}

// The host numbers the players: the number it gives the joiner's player
// reaches the joiner, which held its own player's index until admitted, and
// the host's start check sees every number held.
TEST_F(PlayerAnnouncementTest, TheHostsPlayerNumbersReachTheJoinerAndTheHostSeesThemHeld) {
  FramesUntil([&] { return HostCopy() != 0 && StateWord(1, player_) == 2; }, 120);
  const uint32_t copy = HostCopy(), own = M(kHost).Call(slots::NetObjectFindByUserWord, {0}).u32();
  ASSERT_NE(copy, 0u);
  ASSERT_NE(own, 0u);
  const uint32_t own_there =
      M(1).Call(slots::NetObjectFindById, {Load32(B(kHost), own + kNetObjectNetworkId)}).u32();
  ASSERT_NE(own_there, 0u) << "the joiner lists the host's player";
  const auto number = [&](int i, uint32_t o) { return Load8(B(i), NetPlayerProperty(o, kPropPlayerIndex) + 12); };
  M(kHost).Call(slots::PropertySetUInt8, {NetPlayerProperty(copy, kPropPlayerIndex), 1});
  M(kHost).Call(slots::PropertySetUInt8, {NetPlayerProperty(own, kPropPlayerIndex), 0});
  EXPECT_EQ(M(kHost).Call(slots::PlayerIndexesReplicatedTest).u32(), 0u) << "not yet sent";
  FramesUntil([&] { return M(kHost).Call(slots::PlayerIndexesReplicatedTest).u32() != 0; }, 60);
  EXPECT_EQ(M(kHost).Call(slots::PlayerIndexesReplicatedTest).u32(), 1u);
  EXPECT_EQ(number(1, player_), 1u) << "the joiner's player drives the host's slot 1";
  EXPECT_EQ(number(1, own_there), 0u);
  // A joiner's own setting is not sent: the host's number stands.
  M(1).Call(slots::PropertySetUInt8, {NetPlayerProperty(player_, kPropPlayerIndex), 3});
  FramesUntil([] { return false; }, 10);
  EXPECT_EQ(number(kHost, copy), 1u);
  EXPECT_EQ(M(kHost).Call(slots::PlayerIndexesReplicatedTest).u32(), 1u);
}

// The joiner's user goes: its player is marked for removal on the joiner,
// the host drops its copy as soon as the mark arrives, and the joiner its
// own once the host holds the mark, giving its object id back.
TEST_F(PlayerAnnouncementTest, APlayerMarkedForRemovalGoesOnTheHostAtOnceAndOnItsOwnerOnceHeard) {
  FramesUntil([&] { return HostCopy() != 0 && StateWord(1, player_) == 2; }, 120);
  const uint32_t copy = HostCopy();
  ASSERT_NE(copy, 0u);
  const uint32_t object_id = Load32(B(1), player_ + kNetObjectMapId);
  ASSERT_NE(object_id, kPeerIdInvalid);
  auto lacks_id = [&](int i) { return M(i).Call(slots::IdListLacks, {kFreeObjectIndices, object_id}).u32() != 0; };
  ASSERT_TRUE(lacks_id(1)) << "the id is taken on the joiner";
  const uint32_t own = M(1).Call(slots::NetSessionObjectGet).u32(), host = M(1).Call(slots::LobbyManagerGet).u32();
  // A few frames with the mark unset take nothing away.
  FramesUntil([] { return false; }, 10);
  EXPECT_EQ(PlayersOf(kHost, joiner_), 1u);
  EXPECT_EQ(PlayersOf(1, own), 1u);

  std::vector<std::pair<uint8_t*, uint32_t>> torn;
  Double(slots::NetObjectTeardown, [&](PPCContext& c, uint8_t* b) {
    torn.emplace_back(b, c.r3.u32);
    slots::NetObjectTeardown.CallOriginal(c, b);
  });
  M(1).Call(slots::SessionFlagPropertySet, {player_});
  FramesUntil([&] { return PlayersOf(kHost, joiner_) == 0 && PlayersOf(1, own) == 0; }, 60);
  ASSERT_FALSE(stopped_);
  EXPECT_EQ(PlayersOf(kHost, joiner_), 0u);
  EXPECT_EQ(PlayersOf(1, own), 0u);
  // The host's copy went on the mark's arrival; the joiner's own only after
  // the host held the mark.
  EXPECT_EQ(torn, (std::vector<std::pair<uint8_t*, uint32_t>>{{B(kHost), copy}, {B(1), player_}}));
  EXPECT_EQ(HostCopy(), 0u);
  EXPECT_EQ(PlayersOf(1, host), 1u) << "the host's player stays on the joiner";
  EXPECT_FALSE(lacks_id(1)) << "the joiner's object id is free again";
  EXPECT_EQ(PlayersOf(kHost, M(kHost).Call(slots::NetSessionObjectGet).u32()), 1u) << "the host's own stays";
}

// Three clients join in turn; the host introduces each to those already in
// and admits it once the admitted ones have taken it in; then the consoles'
// property values travel between them.
TEST_F(SystemLinkConsolesTest, FourConsolesJoinAndEachKnowsEveryOther) {
  Start(4, 0);
  Host();
  for (int i = 1; i < 4; ++i) FindAndJoin(i);
  // Console i's record of console j (its own when i == j).
  auto record = [&](int i, int j) { return i == j ? M(i).Call(slots::NetSessionObjectGet).u32() : PeerWithId(i, OwnId(j)); };
  auto all_admitted = [&] {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        if (const uint32_t r = record(i, j); r == 0 || Peer(B(i), r).flag_a == 0) return false;
    return true;
  };
  FramesUntil(all_admitted, 120);
  ASSERT_FALSE(stopped_);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const uint32_t r = record(i, j);
      ASSERT_NE(r, 0u) << "console " << i << " knows console " << j;
      EXPECT_EQ(Peer(B(i), r).flag_a, 1) << "console " << i << " holds console " << j << " admitted";
      if (i != j) {
        EXPECT_GE(Peer(B(i), r).connection, 0) << "console " << i << " has a link to console " << j;
      }
    }

  // The last client's own peer property and the host's lobby property reach
  // every other console.
  constexpr uint32_t kPlayProperty = 14;
  constexpr uint32_t kValue = 9, kLimit = 5;
  M(3).Call(slots::PropertySetUInt8, {PeerProperty(record(3, 3), kPlayProperty), kValue});
  M(kHost).Call(slots::PropertySetUInt8, {Lobby(kHost) + netfront::kMatchLimitProperty, kLimit});
  auto value = [&](int i, uint32_t p) {
    rex::SetCurrentGuestBase(B(i));
    return CallVirtual(M(i).ctx(), B(i), p, kPropertyValueSlot) & 0xFF;
  };
  auto arrived = [&] {
    for (int i = 0; i < 4; ++i)
      if (value(i, PeerProperty(record(i, 3), kPlayProperty)) != kValue ||
          value(i, Lobby(i) + netfront::kMatchLimitProperty) != kLimit)
        return false;
    return true;
  };
  FramesUntil(arrived, 60);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(value(i, PeerProperty(record(i, 3), kPlayProperty)), kValue) << i;
  for (int i = 1; i < 4; ++i) EXPECT_EQ(value(i, Lobby(i) + netfront::kMatchLimitProperty), kLimit) << i;
  EXPECT_FALSE(stopped_);
}

// Every link loses and duplicates one datagram in ten: the joins still complete.
TEST_F(SystemLinkConsolesTest, JoinsCompleteOverLinksThatLoseAndDuplicate) {
  Start(3, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != j) network_->Impair(i, j, {.loss = 0.1, .duplicate = 0.1});
  Host();
  for (int i = 1; i < 3; ++i) FindAndJoin(i);
  for (int i = 1; i < 3; ++i) EXPECT_NE(PeerWithId(kHost, OwnId(i)), 0u);
}

// A client whose link is cut stops being heard: past the link's time-out the
// host drops it, and the other client removes it on the host's notice.
TEST_F(SystemLinkConsolesTest, AClientWhoseLinkIsCutIsRemovedOnTheOthers) {
  link_upkeep_ = true;
  Start(3, 0);
  Host();
  for (int i = 1; i < 3; ++i) FindAndJoin(i);
  const uint32_t cut = OwnId(2);
  ASSERT_NE(PeerWithId(1, cut), 0u);
  for (int j : {0, 1}) {
    network_->Impair(2, j, {.cut = true});
    network_->Impair(j, 2, {.cut = true});
  }
  // Silence is retried after eight seconds and fails after fourteen.
  FramesUntil([] { return false; }, 810);
  EXPECT_NE(PeerWithId(kHost, cut), 0u) << "13.5 s of silence";
  FramesUntil([&] { return PeerWithId(kHost, cut) == 0 && PeerWithId(1, cut) == 0; }, 60);
  EXPECT_EQ(PeerWithId(kHost, cut), 0u) << "the host dropped the silent client";
  EXPECT_EQ(PeerWithId(1, cut), 0u) << "the other client heard of it";
  EXPECT_NE(PeerWithId(1, OwnId(kHost)), 0u) << "and kept its own link to the host";
  EXPECT_EQ(NetState(B(1)).mode, 4);
}

// Two clients fall silent five seconds apart: the host removes each at its
// own time-out (fourteen seconds after it was last heard, which a quiet
// client's heartbeat puts up to a second before its cut), the first without
// waiting for the second, which cannot hear of the first's drop; the client
// who stays hears of both.
TEST_F(SystemLinkConsolesTest, ClientsSilentFiveSecondsApartAreEachRemovedAtTheirOwnTimeOut) {
  link_upkeep_ = true;
  Start(4, 0);
  Host();
  for (int i = 1; i < 4; ++i) FindAndJoin(i);
  const uint32_t first = OwnId(2), second = OwnId(3);
  auto silence = [&](int i) {
    for (int j = 0; j < 4; ++j)
      if (j != i) {
        network_->Impair(i, j, {.cut = true});
        network_->Impair(j, i, {.cut = true});
      }
  };
  int frame = 0;
  auto until = [&](int last, const std::function<bool()>& done) { frame += FramesUntil(done, last - frame); };
  auto never = [] { return false; };
  silence(2);
  until(300, never);
  silence(3);
  until(750, never);
  ASSERT_NE(PeerWithId(kHost, first), 0u) << "12.5 s after the first's cut";
  until(930, [&] { return PeerWithId(kHost, first) == 0; });
  EXPECT_EQ(PeerWithId(kHost, first), 0u) << "the host dropped the first by 15.5 s after its cut";
  EXPECT_NE(PeerWithId(kHost, second), 0u) << "and kept the second, cut " << (frame - 300) / 60.0 << " s before";
  until(frame + 60, [&] { return PeerWithId(1, first) == 0; });
  EXPECT_EQ(PeerWithId(1, first), 0u) << "the client who stays heard of the first";
  until(1050, never);
  ASSERT_NE(PeerWithId(kHost, second), 0u) << "12.5 s after the second's cut";
  until(1230, [&] { return PeerWithId(kHost, second) == 0 && PeerWithId(1, second) == 0; });
  EXPECT_EQ(PeerWithId(kHost, second), 0u) << "the second dropped at its own time-out";
  EXPECT_EQ(PeerWithId(1, second), 0u);
  EXPECT_NE(PeerWithId(1, OwnId(kHost)), 0u);
  EXPECT_EQ(NetState(B(1)).mode, 4);
}

// Cuts shorter than the link's time-out, from just past the silence retry
// to a second short of the failure: the link is taken up again when its
// datagrams come back, and nobody is removed.
class ShortCutTest : public SystemLinkConsolesTest, public testing::WithParamInterface<int> {};

TEST_P(ShortCutTest, ALinkThatComesBackBeforeItsTimeOutIsTakenUpAgain) {
  link_upkeep_ = true;
  Start(2, 0);
  Host();
  FindAndJoin(1);
  const uint32_t joiner = OwnId(1), host = OwnId(kHost);
  network_->Impair(1, kHost, {.cut = true});
  network_->Impair(kHost, 1, {.cut = true});
  FramesUntil([] { return false; }, GetParam() * 6);
  network_->Impair(1, kHost, {});
  network_->Impair(kHost, 1, {});
  FramesUntil([] { return false; }, 1200);
  EXPECT_NE(PeerWithId(kHost, joiner), 0u) << "the host kept the joiner";
  EXPECT_NE(PeerWithId(1, host), 0u) << "the joiner kept the host";
  for (int i : {0, 1}) EXPECT_EQ(NetState(B(i)).mode, 4) << "console " << i;
}
// Tenths of a second.
INSTANTIATE_TEST_SUITE_P(Cuts, ShortCutTest, testing::Range(85, 136, 5),
                         [](const testing::TestParamInfo<int>& i) { return std::to_string(i.param); });

// 300 search probes, each from an address of its own with a public key of
// its own (spoofed: none of them makes a link), sent before a joiner's
// search or between its search and its join: they fill the host's table of
// public keys, and the joiner still finds the host and joins it.
class SpoofedProbesTest : public SystemLinkConsolesTest, public testing::WithParamInterface<bool> {
 protected:
  void Spoof() {
    std::mt19937 random(300);
    for (uint32_t k = 0; k < 300; ++k) {
      netlib::OutgoingDatagram probe;
      probe.fd = ::socket(AF_INET, SOCK_DGRAM, 0);
      probe.from_address = network_->address(0) + 16 + k;
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(probe.from_address);
      ASSERT_EQ(::bind(probe.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      probe.to_address = network_->address(kHost);
      probe.to_port = static_cast<uint16_t>(network_->port_base() + kBroadcastPort);
      netlib::PublicKey key;
      for (uint8_t& b : key) b = static_cast<uint8_t>(random());
      probe.bytes = {0x03, 0x42};
      netlib::AppendTrailer(probe.bytes, key);
      ASSERT_TRUE(netlib::Transmit(probe));
      ::close(probe.fd);
      if (k % 50 == 49) Step();
    }
  }
};

TEST_P(SpoofedProbesTest, NoJoinerIsCrowdedOut) {
  const bool between = GetParam();
  Start(2, 0);
  Host();
  if (!between) Spoof();
  M(1).Call(slots::FoundGamesClear);
  M(1).Call(slots::DiscoveryProbeSend);
  FramesUntil([&] { return M(1).Call(slots::FoundGamesCount).u32() > 0; });
  ASSERT_EQ(M(1).Call(slots::FoundGamesCount).u32(), 1u) << "the joiner finds the host";
  if (between) Spoof();
  const uint32_t entry = M(1).Call(slots::FoundGameEntry, {0}).u32();
  const FoundGameRecord& found = View<FoundGameRecord>(B(1), entry);
  M(1).Call(slots::SessionJoinStart, {entry + 8, entry + 16, entry + 32, found.config, 1});
  FramesUntil([&] { return NetState(B(1)).mode == 4; }, 240);
  EXPECT_EQ(NetState(B(1)).mode, 4) << "joined";
  EXPECT_NE(PeerWithId(kHost, OwnId(1)), 0u) << "and the host keeps the joiner";
  EXPECT_EQ(netlib::Counts(B(kHost)).key_refused, 0u);
}
INSTANTIATE_TEST_SUITE_P(BeforeOrAfterTheSearch, SpoofedProbesTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Between" : "Before"; });

// A cut past the link's time-out: each side removes the other, and the
// joiner, whose host is gone, leaves the game and its front end tells the
// player why: before the match (the joiner not yet taking part) with the
// text of a host lost before the game; in the match, where a console whose
// only peer was the host keeps no game of one, with the host-lost text,
// and back to the front end.
class HostLostTest : public SystemLinkConsolesTest, public testing::WithParamInterface<bool> {};

TEST_P(HostLostTest, ALinkCutPastItsTimeOutEndsTheJoinersGameWithTheHostLostText) {
  const bool in_match = GetParam();
  link_upkeep_ = true;
  for (auto* s : SlotList{&slots::TimeSyncUpdate, &slots::SessionOptionsRefresh, &slots::QosListenUpdate,
                  &slots::QosSearchUpdate, &slots::QosHostProbeUpdate, &slots::SessionHandle,
                  &slots::BandwidthProbeUpdate, &slots::SetFrontEndNoticeByte, &slots::SetFrontEndNetState,
                  &slots::StampMatchStarting})
    Double(*s);
  Start(2, 0);
  Host();
  FindAndJoin(1);
  const uint32_t joiner = OwnId(1);
  if (in_match) {
    Peer(B(1), M(1).Call(slots::NetSessionObjectGet).u32()).flag_c = 1;
    Store32(B(1), tb::game_main::kCurrentStage, 9);
    Store32(B(1), kFrontEndMode, static_cast<uint32_t>(kNetworkMode));
  }
  // The joiner runs its own online frame, the stage switch to the front end
  // when one is asked for, and on the front end its status step.
  bool returned = false;
  screens_ = [&](PeerMachine& m, int i) {
    if (i == kHost) return;
    m.Call(slots::OnlineStateUpdate);
    if (static_cast<int32_t>(Load32(m.base(), tb::game_main::kNextStage)) == tb::game_main::kFrontEndStage) {
      returned = true;
      Store32(m.base(), tb::game_main::kCurrentStage, static_cast<uint32_t>(tb::game_main::kFrontEndStage));
      Store32(m.base(), tb::game_main::kNextStage, 0xFFFFFFFFu);
    }
    if (static_cast<int32_t>(Load32(m.base(), tb::game_main::kCurrentStage)) == tb::game_main::kFrontEndStage)
      m.Call(slots::PostNetworkStatusMessages);
  };
  network_->Impair(1, kHost, {.cut = true});
  network_->Impair(kHost, 1, {.cut = true});
  LogCapture log;
  FramesUntil([&] { return NetState(B(1)).mode != 4 && PeerWithId(kHost, joiner) == 0; }, 1200);
  EXPECT_EQ(PeerWithId(kHost, joiner), 0u) << "the host removed the joiner";
  EXPECT_EQ(NetState(B(kHost)).mode, 4) << "and hosts on";
  // A dropped client is no reason for the host to stop: no status event, so
  // its front end shows no text (the removal tells its lobby and the others).
  for (uint32_t f = 0; f < 20; ++f) EXPECT_EQ(M(kHost).Call(slots::NetEventFlagGet, {f}).u32(), 0u) << "flag " << f;
  EXPECT_NE(NetState(B(1)).mode, 4) << "the joiner left the game";
  FramesUntil([] { return false; }, 5);
  const uint32_t flag = in_match ? kFlagHostGone : 8;
  const uint32_t text = M(1).Call(slots::StatusTextId, {flag}).u32();
  const TimedMessageRecord& shown = View<TimedMessageRecord>(B(1), kTimedMessage);
  EXPECT_EQ(shown.text_id, text) << "the host-lost text";
  EXPECT_EQ(M(1).Call(slots::NetEventFlagGet, {flag}).u32(), 0u) << "reported once";
  EXPECT_TRUE(log.Contains("TBLINK the front end shows network event " + std::to_string(flag) + ": text " +
                           std::to_string(text)));
  EXPECT_EQ(returned, in_match) << "back to the front end";
}
INSTANTIATE_TEST_SUITE_P(BeforeAndInTheMatch, HostLostTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "InTheMatch" : "BeforeIt"; });

// Hostile datagrams between a host and its joiner, sealed by the sender's
// own secure socket (what anyone who holds the session key can send from a
// spoofed address): each is dropped and counted, no console stops, and the
// match goes on as it was.
class HostileDatagramTest : public SystemLinkConsolesTest {
 protected:
  void SetUp() override {
    SystemLinkConsolesTest::SetUp();
    Start(2, 0);
    Host();
    FindAndJoin(1);
    if (HasFatalFailure()) return;
    joiner_id_ = OwnId(1);
    host_id_ = OwnId(kHost);
  }
  // The game's bytes `bytes` through console `from`'s secure socket to `to`.
  void SendRaw(int from, int to, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(netconsoles::SendSecure(M(from), network_->address(to), bytes), 0u);
  }
  // The receive pump once on console i, which must not stop.
  void Receive(int i) { ASSERT_FALSE(M(i).Call(slots::ReceivePump).stopped) << "console " << i << " stopped"; }
  // The two stay joined: each keeps the other's record under its id, in a network game.
  void ExpectTheMatchGoesOn() {
    FramesUntil([] { return false; }, 30);
    EXPECT_NE(PeerWithId(kHost, joiner_id_), 0u) << "the host keeps the joiner";
    EXPECT_NE(PeerWithId(1, host_id_), 0u) << "the joiner keeps the host";
    EXPECT_EQ(OwnId(1), joiner_id_);
    for (int i : {0, 1}) EXPECT_EQ(NetState(B(i)).mode, 4) << "console " << i;
  }
  uint32_t joiner_id_ = 0, host_id_ = 0;
};

TEST_F(HostileDatagramTest, EveryClassIdWithGarbageBodiesIsDroppedOrReadAndNoConsoleStops) {
  std::mt19937 random(115);
  for (const auto& [from, to] : {std::pair{1, kHost}, std::pair{kHost, 1}}) {
    SCOPED_TRACE(testing::Message() << "to console " << to);
    const netlib::EnvelopeCounts before = netlib::Counts(B(to));
    for (uint32_t id = 0; id < 256; ++id) {
      SCOPED_TRACE(testing::Message() << "class " << id);
      for (int body = 0; body < 4; ++body) {
        // A game data count that covers the class id and the body, a body of
        // 0 to 64 random bytes, and 0 to 16 random secondary bytes behind it.
        const size_t length = random() % 65, secondary = random() % 17;
        std::vector<uint8_t> bytes{0, static_cast<uint8_t>(1 + length), static_cast<uint8_t>(id)};
        for (size_t k = 0; k < length + secondary; ++k) bytes.push_back(static_cast<uint8_t>(random()));
        SendRaw(from, to, bytes);
      }
      Receive(to);
      if (HasFatalFailure()) return;
    }
    const netlib::EnvelopeCounts after = netlib::Counts(B(to));
    EXPECT_GT(after.no_reader, before.no_reader) << "ids past the class table, classes without a table";
    EXPECT_GT(after.refused_body, before.refused_body) << "bodies cut short";
  }
  ExpectTheMatchGoesOn();
}

// A listener with every search answer: the host's answers carry the
// session key in the clear, as the joiner's found-games entry holds it. The
// joiner's own game bytes, sealed with that key from the joiner's address,
// are all refused and change nothing; the joiner's console gets the same
// kind of bytes through under the link key it agreed.
TEST_F(HostileDatagramTest, AListenerWithEverySearchAnswerCannotSealADatagramTheHostAccepts) {
  const FoundGameRecord& found = FoundGame(B(1), 0);
  netlib::KeyId id;
  netlib::ExchangeKey session;
  std::copy_n(found.session_id, id.size(), id.begin());
  std::copy_n(found.session_key, session.size(), session.begin());
  std::vector<netlib::OutgoingDatagram> genuine;
  for (const netlib::OutgoingDatagram& d : network_->sent(1))
    if (d.to_address == network_->address(kHost) && !netlib::LooksLikeGreeting(d.bytes)) genuine.push_back(d);
  ASSERT_GE(genuine.size(), 2u) << "the join request and what followed it";
  ASSERT_TRUE(std::equal(id.begin(), id.end(), genuine[0].bytes.begin() + 4)) << "the session the joiner seals under";
  const netlib::EnvelopeCounts before = netlib::Counts(B(kHost));
  uint64_t counter = uint64_t{1} << 62;
  for (const netlib::OutgoingDatagram& d : genuine) {
    netlib::OutgoingDatagram forged = d;
    const std::vector<uint8_t> game(d.bytes.begin() + netlib::kEnvelopeHeaderSize, d.bytes.end());
    forged.bytes =
        netlib::SealEnvelope(id, session, ++counter, network_->address(1), network_->address(kHost), game);
    ASSERT_TRUE(netlib::Transmit(forged));
  }
  Receive(kHost);
  const netlib::EnvelopeCounts after = netlib::Counts(B(kHost));
  EXPECT_EQ(after.bad_tag - before.bad_tag, genuine.size()) << "every forged one, and no other";
  ExpectTheMatchGoesOn();
  EXPECT_GT(netlib::Counts(B(kHost)).accepted, after.accepted) << "the joiner's own datagrams";
}

// The joiner's datagrams to the host sent again: a second and a minute
// later they are refused as replays; once the host has removed the joiner
// they are refused too (its window stays with the key), so the old join
// request admits nobody, and what the removed joiner sends afterwards is
// dropped as from an unknown sender.
TEST_F(HostileDatagramTest, ReplaysOfTheJoinersDatagramsLaterAndAfterItsRemovalAreRefused) {
  std::vector<netlib::OutgoingDatagram> old;
  for (const netlib::OutgoingDatagram& d : network_->sent(1))
    if (d.to_address == network_->address(kHost) && !netlib::LooksLikeGreeting(d.bytes)) old.push_back(d);
  ASSERT_GE(old.size(), 2u) << "the join request and what followed it";
  auto replay = [&] {
    const uint64_t before = netlib::Counts(B(kHost)).replayed;
    for (const netlib::OutgoingDatagram& d : old) ASSERT_TRUE(netlib::Transmit(d));
    Receive(kHost);
    EXPECT_EQ(netlib::Counts(B(kHost)).replayed - before, old.size());
  };
  struct Case {
    const char* name;
    int frames;  // waited first
    bool removed;
  };
  for (const Case& c : {Case{"a second later", 60, false}, Case{"a minute later", 3600, false},
                        Case{"after the removal", 0, true}}) {
    SCOPED_TRACE(c.name);
    if (c.removed) {
      network_->Impair(1, kHost, {.cut = true});
      ASSERT_FALSE(M(kHost).Call(slots::PeerRemove, {PeerWithId(kHost, joiner_id_), 0}).stopped);
      ASSERT_EQ(PeerWithId(kHost, joiner_id_), 0u);
    }
    FramesUntil([] { return false; }, c.frames);
    replay();
    if (HasFatalFailure()) return;
  }
  // The removed joiner goes on keeping its link (a heartbeat after a silent
  // second): the host takes none of it as a new sender, and counts it.
  network_->Impair(1, kHost, {});
  const uint64_t unknown = netlib::Counts(B(kHost)).unknown_sender;
  link_upkeep_ = true;
  FramesUntil([] { return false; }, 120);
  EXPECT_GT(netlib::Counts(B(kHost)).unknown_sender, unknown);
  EXPECT_EQ(PeerWithId(kHost, joiner_id_), 0u) << "the removed joiner was admitted again";
  EXPECT_EQ(NetState(B(kHost)).mode, 4);
}

// The same with the links watched from the start: a datagram that broke a
// link would end the match.
class WatchedHostileDatagramTest : public HostileDatagramTest {
 protected:
  WatchedHostileDatagramTest() { link_upkeep_ = true; }
};

// A second of a flood at 10,000 datagrams a second from the joiner's
// address, none of which needs the key: random bytes, cut-short headers,
// wrong tags under the session's key id and 64 KB datagrams. The host reads
// and drops them every frame and the match goes on.
TEST_F(WatchedHostileDatagramTest, AFloodOfForgedDatagramsIsDroppedEveryFrameAndTheMatchGoesOn) {
  netlib::OutgoingDatagram genuine;
  for (const netlib::OutgoingDatagram& d : network_->sent(1))
    if (d.to_address == network_->address(kHost)) genuine = d;
  ASSERT_FALSE(genuine.bytes.empty());
  netlib::KeyId id;
  std::copy(genuine.bytes.begin() + 4, genuine.bytes.begin() + 12, id.begin());
  const netlib::ExchangeKey wrong_key{};
  std::mt19937 random(10000);
  const netlib::EnvelopeCounts before = netlib::Counts(B(kHost));
  uint32_t sent = 0;
  for (int frame = 0; frame < 60; ++frame) {
    for (int k = 0; k < 167; ++k, ++sent) {
      netlib::OutgoingDatagram d = genuine;
      switch (sent % 4) {
        case 0: d.bytes.resize(1 + random() % 1264); break;
        case 1: d.bytes.resize(random() % netlib::kEnvelopeHeaderSize); break;
        case 2: {
          std::vector<uint8_t> body(random() % 1024);
          for (uint8_t& b : body) b = static_cast<uint8_t>(random());
          d.bytes = netlib::SealEnvelope(id, wrong_key, random(), network_->address(1), network_->address(kHost), body);
          break;
        }
        case 3: d.bytes.resize(65000); break;
      }
      if (sent % 4 != 2)
        for (size_t b = 0; b < std::min<size_t>(d.bytes.size(), 64); ++b) d.bytes[b] = static_cast<uint8_t>(random());
      netlib::Transmit(d);
    }
    Step();
  }
  const netlib::EnvelopeCounts after = netlib::Counts(B(kHost));
  // What the kernel's queue could not hold never reached the console.
  EXPECT_GT(after.malformed + after.bad_tag + after.unknown_key - before.malformed - before.bad_tag - before.unknown_key,
            sent / 2);
  EXPECT_GT(after.accepted, before.accepted) << "the joiner's own datagrams still arrive";
  ExpectTheMatchGoesOn();
}

// A greeting from the joiner's address with a public key of its own, sent
// by one who holds the session key 8.5 s into a 10 s cut, when the host's
// upkeep has retried the link: the host refuses the key, the link keeps the
// one it agreed, and once the cut is over the match goes on past the
// link's time-out.
TEST_F(SystemLinkConsolesTest, AGreetingDuringASilenceTakesNoLinkOver) {
  link_upkeep_ = true;
  Start(2, 0);
  Host();
  FindAndJoin(1);
  const uint32_t joiner = OwnId(1), host = OwnId(kHost);
  const FoundGameRecord& found = FoundGame(B(1), 0);
  netlib::KeyId id;
  netlib::ExchangeKey session;
  std::copy_n(found.session_id, id.size(), id.begin());
  std::copy_n(found.session_key, session.size(), session.begin());
  for (const auto& [from, to] : {std::pair{1, kHost}, std::pair{kHost, 1}}) network_->Impair(from, to, {.cut = true});
  FramesUntil([] { return false; }, 510);
  ASSERT_EQ(Peer(B(kHost), PeerWithId(kHost, joiner)).retry_started, 1) << "the host retries the silent link";
  const auto other = netlib::KeyPair::Make();
  ASSERT_TRUE(other);
  netlib::OutgoingDatagram greeting;
  greeting.fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(network_->address(1));
  ASSERT_EQ(::bind(greeting.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  greeting.to_address = network_->address(kHost);
  greeting.to_port = static_cast<uint16_t>(network_->port_base() + kDatagramPort);
  greeting.bytes = netlib::SealGreeting(id, netlib::TagKey(session), netlib::GreetingKind::kHello, network_->address(1),
                                        network_->address(kHost), other->public_key());
  const uint64_t refused = netlib::Counts(B(kHost)).key_refused;
  ASSERT_TRUE(netlib::Transmit(greeting));
  ::close(greeting.fd);
  FramesUntil([] { return false; }, 90);
  EXPECT_EQ(netlib::Counts(B(kHost)).key_refused, refused + 1);
  for (const auto& [from, to] : {std::pair{1, kHost}, std::pair{kHost, 1}}) network_->Impair(from, to, {});
  const uint64_t bad_tags = netlib::Counts(B(kHost)).bad_tag;
  FramesUntil([] { return false; }, 900);
  EXPECT_EQ(netlib::Counts(B(kHost)).bad_tag, bad_tags) << "the joiner's datagrams open";
  EXPECT_NE(PeerWithId(kHost, joiner), 0u) << "the host kept the joiner";
  EXPECT_NE(PeerWithId(1, host), 0u) << "the joiner kept the host";
  for (int i : {0, 1}) EXPECT_EQ(NetState(B(i)).mode, 4) << "console " << i;
}

// Ten seconds over links that lose a tenth, duplicate a twentieth and hold
// some back up to three frames (50 ms) both ways: the links are kept and
// the two stay joined.
TEST_F(WatchedHostileDatagramTest, ABadLinkBothWaysKeepsTheMatchGoing) {
  const LinkImpairment bad{.loss = 0.1, .duplicate = 0.05, .reorder = 0.2};
  network_->Impair(1, kHost, bad);
  network_->Impair(kHost, 1, bad);
  const uint64_t replayed = netlib::Counts(B(kHost)).replayed;
  FramesUntil([] { return false; }, 600);
  EXPECT_GT(netlib::Counts(B(kHost)).replayed, replayed) << "the duplicates were refused";
  ExpectTheMatchGoesOn();
}

// A third console that heard the host's search answer: it holds the
// session key that tags a greeting, and the host and it hold each other's
// public keys from the probe and its answer, so its sealed datagrams open
// on the host. It never joins.
class StrangerTest : public SystemLinkConsolesTest {
 protected:
  static constexpr int kStranger = 2;
  void SetUp() override {
    SystemLinkConsolesTest::SetUp();
    link_upkeep_ = true;
    Start(3, 0);
    Host();
    FindAndJoin(1);
    if (HasFatalFailure()) return;
    joiner_id_ = OwnId(1);
    host_id_ = OwnId(kHost);
    M(kStranger).Call(slots::FoundGamesClear);
    M(kStranger).Call(slots::DiscoveryProbeSend);
    FramesUntil([&] { return M(kStranger).Call(slots::FoundGamesCount).u32() > 0; });
    ASSERT_EQ(M(kStranger).Call(slots::FoundGamesCount).u32(), 1u);
    entry_ = M(kStranger).Call(slots::FoundGameEntry, {0}).u32();
    ASSERT_EQ(M(kStranger).Call(slots::__imp__XNetRegisterKey, {entry_ + 8, entry_ + 16}).u32(), 0u);
  }
  // Game bytes of one datagram: a count over the class id and a body of 0
  // to 64 random bytes, 0 to 16 random secondary bytes behind it.
  std::vector<uint8_t> Garbage(uint32_t id) {
    const size_t length = random_() % 65, secondary = random_() % 17;
    std::vector<uint8_t> bytes{0, static_cast<uint8_t>(1 + length), static_cast<uint8_t>(id)};
    for (size_t k = 0; k < length + secondary; ++k) bytes.push_back(static_cast<uint8_t>(random_()));
    return bytes;
  }
  // Sealed under the found game's key. The host's address is made known
  // again each time: the stranger's own receive side, which takes the
  // host's answers for a new sender it refuses, forgets it.
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(M(kStranger).Call(slots::__imp__XNetXnAddrToInAddr, {entry_ + 32, entry_ + 8, netconsoles::kScratch}).u32(),
              0u);
    ASSERT_EQ(netconsoles::SendSecure(M(kStranger), network_->address(kHost), bytes), 0u);
  }
  void ExpectTheMatchGoesOn() {
    FramesUntil([] { return false; }, 30);
    EXPECT_NE(PeerWithId(kHost, joiner_id_), 0u) << "the host keeps the joiner";
    EXPECT_NE(PeerWithId(1, host_id_), 0u) << "the joiner keeps the host";
    for (int i : {0, 1}) EXPECT_EQ(NetState(B(i)).mode, 4) << "console " << i;
  }
  // The game bytes of `fields` ({value, bits}) written by the stranger's
  // own bit stream, behind the count.
  std::vector<uint8_t> Written(std::initializer_list<std::pair<uint64_t, uint32_t>> fields) {
    constexpr uint32_t kStream = netconsoles::kScratch + 0x2000, kBytes = kStream + 0x100;
    M(kStranger).Call(slots::BitStreamInit, {kStream, kBytes, 256});
    for (const auto& [value, bits] : fields)
      for (uint32_t at = 0; at < bits; at += 32)
        M(kStranger).Call(slots::BitStreamWrite, {kStream, value >> at & 0xFFFFFFFFu, std::min(32u, bits - at)});
    const uint32_t n = (M(kStranger).Call(slots::BitStreamBitPosition, {kStream}).u32() + 7) / 8;
    std::vector<uint8_t> bytes{0, static_cast<uint8_t>(n)};
    for (uint32_t i = 0; i < n; ++i) bytes.push_back(Load8(B(kStranger), kBytes + i));
    return bytes;
  }
  // The host's record of a sender it took and has not admitted, or 0.
  uint32_t Unadmitted() {
    for (uint32_t r = PeerList(B(kHost)).oldest; r != 0; r = Peer(B(kHost), r).next)
      if (Peer(B(kHost), r).local == 0 && Peer(B(kHost), r).live_state != kPeerLive) return r;
    return 0;
  }
  std::mt19937 random_{125};
  uint32_t entry_ = 0, joiner_id_ = 0, host_id_ = 0;
};

// The stranger asks to join a full lobby and sends a clock stamp behind
// the request, and another in a datagram of its own: the host refuses the
// join and keeps the stranger's record for a while, but takes neither
// stamp into it; it lets the stranger go without removing a peer from the
// game.
TEST_F(StrangerTest, NothingButJoinRequestsIsTakenFromASenderNotAdmitted) {
  M(kHost).Call(slots::PropertySetUInt8, {Lobby(kHost) + kMatchPlayerLimitProperty, 2});
  const uint64_t not_admitted = netlib::Counts(B(kHost)).not_admitted;
  Send(Written({{kJoinRequestClass, kClassIdBits}, {0x1234, 64}, {7, kJoinPlayerCountBits},
                {kPeerTimeStampClassId, kClassIdBits}, {5000, 32}}));
  FramesUntil([&] { return Unadmitted() != 0; }, 10);
  const uint32_t record = Unadmitted();
  ASSERT_NE(record, 0u) << "the refused stranger's record";
  EXPECT_EQ(Peer(B(kHost), record).live_state, kJoinWordRefused);
  Send(Written({{kPeerTimeStampClassId, kClassIdBits}, {6000, 32}}));
  FramesUntil([] { return false; }, 10);
  EXPECT_EQ(Peer(B(kHost), record).remote_base_received, 0) << "no stamp taken";
  EXPECT_EQ(netlib::Counts(B(kHost)).not_admitted - not_admitted, 2u);
  // Its record goes once the refusal's silence has run out.
  FramesUntil([&] { return Unadmitted() == 0; }, 60 * 12);
  EXPECT_EQ(Unadmitted(), 0u);
  ExpectTheMatchGoesOn();
}

// A minute of the stranger's flood, eight datagrams a frame, every class id
// in turn with a garbage body, every fourth led by a join request with a
// garbage body: the host reads and drops them, applies nothing but the join
// requests from a sender it has not admitted, and the match goes on.
TEST_F(StrangerTest, AMinuteOfSealedGarbageOfEveryClassLeavesTheMatchGoing) {
  const netlib::EnvelopeCounts before = netlib::Counts(B(kHost));
  uint32_t id = 0;
  for (int frame = 0; frame < 3600; ++frame) {
    for (int k = 0; k < 8; ++k, ++id) {
      std::vector<uint8_t> bytes = Garbage(id % 256);
      if (id % 4 == 0) bytes[2] = kJoinRequestClass;
      Send(bytes);
    }
    Step();
    if (HasFatalFailure()) return;
  }
  const netlib::EnvelopeCounts after = netlib::Counts(B(kHost));
  EXPECT_GT(after.accepted - before.accepted, 3600u * 8 / 2) << "the stranger's datagrams opened";
  EXPECT_GT(after.not_admitted, before.not_admitted) << "messages from a sender it has not admitted";
  ExpectTheMatchGoesOn();
}

// Four consoles, the last on a link that loses 60 % of what it sends and of
// what is sent to it, for three minutes of their time, the clients voting
// on the peers whose links to them fail. However the loss falls (a seed a
// case), no clean console is removed or loses its host; when a vote
// against or by the lossy console comes to a dispute, the host weighs its
// own links and drops the lossy one.
class LossyLinkTest : public SystemLinkConsolesTest, public testing::WithParamInterface<uint32_t> {
 protected:
  static constexpr int kLossy = 3;
  LossyLinkTest() {
    link_upkeep_ = true;
    client_votes_ = true;
    network_seed_ = GetParam();
  }
};

TEST_P(LossyLinkTest, TheLossyConsoleIsTheOneRemovedAndTheCleanOnesNeverAre) {
  Start(4, 0);
  Host();
  for (int i = 1; i < 4; ++i) FindAndJoin(i);
  if (HasFatalFailure()) return;
  std::vector<uint32_t> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(OwnId(i));
  FramesUntil([] { return false; }, 120);
  for (int j = 0; j < kLossy; ++j) {
    network_->Impair(kLossy, j, {.loss = 0.6});
    network_->Impair(j, kLossy, {.loss = 0.6});
  }
  LogCapture log;
  int removed_at = -1;
  for (int f = 0; f < 180 * 60; ++f) {
    Step();
    ASSERT_FALSE(stopped_);
    for (int i : {1, 2}) {
      ASSERT_NE(PeerWithId(kHost, ids[i]), 0u) << "the host removed clean console " << i << " at " << f / 60.0 << " s";
      ASSERT_NE(PeerWithId(i, ids[kHost]), 0u) << "clean console " << i << " lost its host at " << f / 60.0 << " s";
      ASSERT_EQ(NetState(B(i)).mode, 4) << "console " << i;
    }
    if (removed_at < 0 && PeerWithId(kHost, ids[kLossy]) == 0) removed_at = f;
  }
  // Whatever went, went for the lossy console.
  const std::string lossy = std::to_string(ids[kLossy]);
  bool voted = false;
  for (const std::string& line : log.lines()) {
    if (line.find("TBLINK the host drops peer ") != std::string::npos) {
      voted = true;
      EXPECT_NE(line.find("TBLINK the host drops peer " + lossy + " ("), std::string::npos) << line;
    }
    if (line.find(" is removed from the game") != std::string::npos) {
      // Its address follows while it still has a connection.
      const bool named = line.find("TBLINK peer " + lossy + " is removed") != std::string::npos ||
                         line.find("TBLINK peer " + lossy + " (") != std::string::npos;
      EXPECT_TRUE(named) << line;
    }
  }
  if (removed_at < 0)
    std::printf("[ LOSSY    ] seed %u: the lossy console played on to the end\n", GetParam());
  else
    std::printf("[ LOSSY    ] seed %u: the lossy console was removed %.1f s into the loss, %s\n", GetParam(),
                removed_at / 60.0, voted ? "by a disputed vote" : "its link failing on its own");
}
INSTANTIATE_TEST_SUITE_P(Seeds, LossyLinkTest, testing::Range(1u, 31u));

// A stranger who heard the host's search answer floods it from new
// addresses while a console searches and joins: spoofed hellos tagged with
// the session key, or datagrams each sealed under the link key the host
// derives for an address after its hello. The join, started 1.25 s into the
// flood, completes within its ten seconds; the time it took is printed.
struct JoinFlood {
  const char* name;
  uint32_t hellos, sealed;  // a second
};
class FloodedJoinTest : public SystemLinkConsolesTest, public testing::WithParamInterface<JoinFlood> {};

TEST_P(FloodedJoinTest, AConsoleJoinsWithinItsTenSeconds) {
  const JoinFlood& k = GetParam();
  Start(2, 0);
  Host();
  M(1).Call(slots::FoundGamesClear);
  M(1).Call(slots::DiscoveryProbeSend);
  FramesUntil([&] { return M(1).Call(slots::FoundGamesCount).u32() > 0; });
  ASSERT_EQ(M(1).Call(slots::FoundGamesCount).u32(), 1u);
  const uint32_t entry = M(1).Call(slots::FoundGameEntry, {0}).u32();
  // What every search answer gives away: the session key and the host's public key.
  netlib::KeyId id;
  netlib::ExchangeKey key;
  rex::ReadBytes(B(1), entry + 8, id.data(), id.size());
  rex::ReadBytes(B(1), entry + 16, key.data(), key.size());
  netlib::PublicKey host_key{};
  for (const netlib::OutgoingDatagram& d : network_->sent(kHost)) {
    size_t length = 0;
    if (d.to_address == network_->address(1)) netlib::ReadTrailer(d.bytes, host_key, length);
  }
  const uint32_t host = network_->address(kHost);
  const uint16_t port = static_cast<uint16_t>(network_->port_base() + kDatagramPort);
  const netlib::TagKey session(key);
  const auto pair = netlib::KeyPair::Make();
  ASSERT_TRUE(pair);
  SpoofedSender spoof;
  ASSERT_TRUE(spoof.ok());
  uint32_t next_address = 0x7F700000;
  uint64_t due_hellos = 0, due_sealed = 0;
  const std::vector<uint8_t> junk{0, 1, 0x55};  // a count and one byte: no join request
  std::mt19937 random(9);
  screens_ = [&](PeerMachine&, int i) {
    if (i != kHost) return;
    // This frame's share, sent for the host's next read.
    due_hellos += k.hellos;
    due_sealed += k.sealed;
    for (; due_hellos >= 60; due_hellos -= 60) {
      netlib::PublicKey spoofed;
      for (uint8_t& b : spoofed) b = static_cast<uint8_t>(random());
      const uint32_t from = next_address++;
      spoof.Send(from, host, port, netlib::SealGreeting(id, session, netlib::GreetingKind::kHello, from, host, spoofed));
    }
    for (; due_sealed >= 60; due_sealed -= 60) {
      const uint32_t from = next_address++;
      spoof.Send(from, host, port,
                 netlib::SealGreeting(id, session, netlib::GreetingKind::kHello, from, host, pair->public_key()));
      netlib::LinkKey link{};
      pair->Agree(host_key, from, host, id, key, link);
      spoof.Send(from, host, port, netlib::SealEnvelope(id, netlib::TagKey(link), 1, from, host, junk));
    }
  };
  FramesUntil([] { return false; }, 75);
  const FoundGameRecord& found = View<FoundGameRecord>(B(1), entry);
  M(1).Call(slots::SessionJoinStart, {entry + 8, entry + 16, entry + 32, found.config, 1});
  const int frames = FramesUntil([&] { return NetState(B(1)).mode == 4; }, 600);
  ASSERT_EQ(NetState(B(1)).mode, 4) << "joined within ten seconds";
  EXPECT_NE(PeerWithId(kHost, OwnId(1)), 0u) << "and the host keeps the joiner";
  std::printf("[ FLOOD    ] %s: the console joined %.2f s after it started to\n", k.name, frames / 60.0);
  EXPECT_LT(frames, 120) << "the request waits for the next second's agreements at most";
}
INSTANTIATE_TEST_SUITE_P(Floods, FloodedJoinTest,
                         testing::Values(JoinFlood{"Hellos1000", 1000, 0}, JoinFlood{"Hellos10000", 10000, 0},
                                         JoinFlood{"Sealed600", 0, 600}),
                         [](const testing::TestParamInfo<JoinFlood>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace tb::test
