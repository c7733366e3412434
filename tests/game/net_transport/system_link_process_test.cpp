// Four system-link consoles over the loopback link, the last of them in a
// process of its own: this test program again, on the second test below,
// given the network place and session key through its environment. It
// finds the host, joins, is introduced to the others, is admitted and heard,
// stays linked past the links' time-out and leaves, and answers through its
// exit status and a report file.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "game/net_core/lobby_consoles.h"
#include "game/net_core/lobby_tables.h"
#include "game/net_replication/shared_object_bench.h"
#include "front_end_setup/front_end_setup.h"
#include "tb_pch.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "players/player_slots.h"
#include "net_records/session_record.h"
#include "matchmaking/session_search.h"
#include "net_core/game_session.h"
#include "net_core/link_upkeep.h"
#include "net_records/peer_table.h"
#include "net_core/peer_status_messages.h"
#include "net_replication/player_motion.h"
#include "net_session/discovery.h"
#include "net_transport/net_state.h"
#include "net_session/online_state.h"
#include "net_session/hosting.h"
#include "net_session/online_state_machine.h"
#include "net_session/system_link_discovery.h"
#include "net_records/peer_slots.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "net_transport/property_send.h"
#include "support/scratch_folder.h"
#include "net_session/leaving.h"

namespace tb::test {
namespace {

constexpr int kConsoles = 4, kOwnProcess = 3;
// 15 s of frames, past the 14 s a silent link lasts (and short of the 30 s
// the host lets a peer idle un-admitted); the other process holds on until
// this one is through them, however slowly this one's frames run.
constexpr int kHeldFrames = 900, kFarHeldFrames = 5000;
// A peer property of the other process's console and the value it sets.
constexpr uint32_t kPlayProperty = 14, kPlayValue = 9;
constexpr const char* kChildTest = "SystemLinkProcessTest.AConsoleInAProcessOfItsOwn";

class SystemLinkProcessTest : public LobbyConsolesTest {
 protected:
  static constexpr uint32_t kSlot = 0x5D000000;

  SystemLinkProcessTest() {
    net_players_ = true;
    own_ids_ = false;
    link_upkeep_ = true;
  }
  void BeforeNetwork(int i) override { SystemLinkConsoleSetUp(B(i), kSlot); }

  // One frame of this process's consoles: receive, the host's online frame
  // (the others' supervision), each remote peer's link upkeep and property
  // send, send. Frames keep to 2 ms of wall time so the two processes'
  // clocks run alike.
  void Step() {
    netconsoles::Frame(*network_, now_us_, [&](PeerMachine& m, int i) {
      // The host's online frame supervises its peers and keeps their links itself.
      m.Call(i == kHost ? slots::OnlineStateUpdate : slots::PeerSupervise);
      for (uint32_t r : Remote(i)) {
        if (m.Call(slots::PeerFindById, {Peer(m.base(), r).id_entry.key}).u32() != r) continue;
        if (i != kHost) m.Call(slots::PeerLinkUpkeep, {r});
        m.Call(slots::LobbyPropertyTick, {r});
      }
    });
    pace_ += std::chrono::milliseconds(2);
    std::this_thread::sleep_until(pace_);
  }
  int FramesUntil(const std::function<bool()>& done, int limit) {
    int f = 0;
    for (; f < limit && !done(); ++f) Step();
    return f;
  }
  std::vector<uint32_t> Remote(int i) {
    std::vector<uint32_t> out;
    for (uint32_t r = PeerList(B(i)).oldest; r != 0; r = Peer(B(i), r).next)
      if (Peer(B(i), r).local == 0) out.push_back(r);
    return out;
  }
  void Host() {
    M(kHost).Call(slots::__imp__XNetGetTitleXnAddr, {kNetStateBlock + uint32_t{offsetof(NetStateBlock, title_address)}});
    NetState(B(kHost)).title_address_known = 1;
    M(kHost).Call(slots::LobbyHostStart, {1, 0});
    ASSERT_EQ(NetState(B(kHost)).mode, 1);
    Step();
    ASSERT_EQ(NetState(B(kHost)).mode, 4) << "the host's online frame sees its session up";
    M(kHost).Call(slots::PropertySetUInt8, {Lobby(kHost) + kMatchPlayerLimitProperty, 8});
  }
  // Console i searches until it finds the host, then joins it.
  void FindAndJoin(int i, int limit) {
    M(i).Call(slots::FoundGamesClear);
    const int found = FramesUntil([&] {
      if (M(i).Call(slots::FoundGamesCount).u32() > 0) return true;
      if (network_->frame() % 30 == 0) M(i).Call(slots::DiscoveryProbeSend);
      return false;
    }, limit);
    ASSERT_LT(found, limit) << "console " << i << " finds the host";
    ASSERT_EQ(M(i).Call(slots::FoundGamesCount).u32(), 1u) << "console " << i;
    const uint32_t entry = M(i).Call(slots::FoundGameEntry, {0}).u32();
    const FoundGameRecord& game = View<FoundGameRecord>(B(i), entry);
    M(i).Call(slots::SessionJoinStart, {entry + 8, entry + 16, entry + 32, game.config, 1});
    FramesUntil([&] { return NetState(B(i)).mode == 4; }, limit);
    ASSERT_EQ(NetState(B(i)).mode, 4) << "console " << i << " joins";
  }
  // A link heard within the last heartbeat or so, never retried.
  void ExpectHeard(int i, uint32_t record) {
    const PeerRecord& p = Peer(B(i), record);
    const uint32_t now = M(i).Call(slots::NetTimeCachedGet).u32();
    EXPECT_GE(p.connection, 0) << "console " << i << ", peer " << p.id_entry.key;
    EXPECT_LT(now - p.seen_time, 1500u) << "console " << i << ", peer " << p.id_entry.key;
    EXPECT_EQ(p.connect_retries, 0) << "console " << i << ", peer " << p.id_entry.key;
    EXPECT_EQ(p.retry_started, 0) << "console " << i << ", peer " << p.id_entry.key;
  }
  uint32_t OwnRecord(int i) { return M(i).Call(slots::NetSessionObjectGet).u32(); }
  uint32_t OwnId(int i) { return Peer(B(i), OwnRecord(i)).id_entry.key; }
  uint32_t PeerWithId(int i, uint32_t id) { return M(i).Call(slots::PeerFindById, {id}).u32(); }

  std::chrono::steady_clock::time_point pace_ = std::chrono::steady_clock::now();
};

TEST_F(SystemLinkProcessTest, FourConsolesOneInItsOwnProcessJoinStayLinkedAndLeave) {
  elsewhere_ = {kOwnProcess};
  Start(kConsoles, 0);
  Host();
  ScratchFolder scratch;
  const std::string report = (scratch / "report").string();
  const NetworkPlace place = network_->place();
  const pid_t child = SpawnPeerProcess(kChildTest, {{"TB_SYSLINK_KEY", netconsoles::KeyText(netconsoles::SessionKey(*network_))},
                                                    {"TB_SYSLINK_ADDRESS", std::to_string(place.first_address)},
                                                    {"TB_SYSLINK_PORT_BASE", std::to_string(place.port_base)},
                                                    {"TB_SYSLINK_REPORT", report}});
  ASSERT_GT(child, 0);
  // Whatever happens below, the other process is waited for.
  struct Reap {
    pid_t pid;
    int status = -2;
    int Wait() { return status == -2 ? (status = WaitPeerProcess(pid)) : status; }
    ~Reap() { Wait(); }
  } reap{child};

  for (int i = 1; i < kOwnProcess; ++i) FindAndJoin(i, 600);
  // The other process's console joins by itself: the host's remote peer
  // with an id that no console here has is it.
  uint32_t far_id = kPeerIdInvalid;
  FramesUntil([&] {
    for (uint32_t r : Remote(kHost)) {
      const uint32_t id = Peer(B(kHost), r).id_entry.key;
      if (id != kPeerIdInvalid && id != OwnId(1) && id != OwnId(2)) far_id = id;
    }
    return far_id != kPeerIdInvalid;
  }, 3000);
  ASSERT_NE(far_id, kPeerIdInvalid) << "the console of the other process joined";
  EXPECT_EQ(Remote(kHost).size(), 3u);
  // The host introduces it to the clients here.
  FramesUntil([&] { return PeerWithId(1, far_id) != 0 && PeerWithId(2, far_id) != 0; }, 600);
  for (int i : {1, 2}) ASSERT_NE(PeerWithId(i, far_id), 0u) << "console " << i << " knows the other process's console";

  // Past the links' time-out every console here still lists the one of the
  // other process: the link upkeep's messages crossed both ways meanwhile.
  bool listed = true;
  for (int f = 0; f < kHeldFrames && listed; ++f) {
    Step();
    for (int i = 0; i < kOwnProcess; ++i) listed = listed && PeerWithId(i, far_id) != 0;
  }
  EXPECT_TRUE(listed) << "the other process's console stays listed past the links' time-out";
  std::ofstream(report + ".go") << "1\n";
  for (int i = 0; i < kOwnProcess; ++i)
    if (const uint32_t r = PeerWithId(i, far_id)) {
      ExpectHeard(i, r);
      // The host admitted it and every console here holds it so; the value
      // it gave its own peer property came across.
      EXPECT_EQ(Peer(B(i), r).flag_a, 1) << "console " << i;
      rex::SetCurrentGuestBase(B(i));
      EXPECT_EQ(CallVirtual(M(i).ctx(), B(i), PeerProperty(r, kPlayProperty), kPropertyValueSlot) & 0xFF, kPlayValue)
          << "console " << i;
    }

  // It leaves; the host and the others drop it.
  auto gone = [&] {
    for (int i = 0; i < kOwnProcess; ++i)
      if (PeerWithId(i, far_id) != 0) return false;
    return true;
  };
  const int left = FramesUntil([&] { return gone() && std::ifstream(report).good(); }, 3000);
  EXPECT_TRUE(gone()) << "every console here dropped the one that left";
  EXPECT_LT(left, 480) << "on its leave, well before its silent link would fail";
  // Frames go on until the other process is done with them.
  FramesUntil([&] { return std::ifstream(report).good(); }, 1500);
  EXPECT_EQ(reap.Wait(), 0) << "the other process's checks";
  std::ifstream in(report);
  uint32_t reported_id = 0, reported_mode = 0;
  in >> reported_id >> reported_mode;
  EXPECT_EQ(reported_id, far_id) << "it was joined under the id the host gave";
  EXPECT_EQ(reported_mode, 5u) << "it was leaving";
  for (int i : {1, 2}) EXPECT_EQ(NetState(B(i)).mode, 4) << "console " << i << " stays";
}

// Console 3 of the test above, run by it in a process of its own.
TEST_F(SystemLinkProcessTest, AConsoleInAProcessOfItsOwn) {
  const char* key = std::getenv("TB_SYSLINK_KEY");
  if (!key) {
    GuestBench::SetUp();
    GTEST_SKIP() << "run by SystemLinkProcessTest.FourConsolesOneInItsOwnProcessJoinStayLinkedAndLeave";
  }
  elsewhere_ = {0, 1, 2};
  place_ = NetworkPlace{static_cast<uint32_t>(std::strtoul(std::getenv("TB_SYSLINK_ADDRESS"), nullptr, 10)),
                        static_cast<uint16_t>(std::strtoul(std::getenv("TB_SYSLINK_PORT_BASE"), nullptr, 10))};
  session_key_ = netconsoles::KeyFromText(key);
  const std::string report = std::getenv("TB_SYSLINK_REPORT");
  const int me = kOwnProcess;
  Start(kConsoles, 0);
  FindAndJoin(me, 1500);
  const uint32_t id = OwnId(me);
  ASSERT_NE(id, kPeerIdInvalid);
  const uint32_t host = M(me).Call(slots::LobbyManagerGet).u32();
  ASSERT_NE(host, 0u);
  EXPECT_EQ(Peer(B(me), host).id_entry.key, 0u) << "the host took the first id";
  // The host introduces the two consoles already in.
  FramesUntil([&] { return Remote(me).size() == 3; }, 1500);
  ASSERT_EQ(Remote(me).size(), 3u) << "the host and the two others";
  // A value of its own for the others to hear once it is admitted.
  M(me).Call(slots::PropertySetUInt8, {PeerProperty(OwnRecord(me), kPlayProperty), kPlayValue});
  // It holds on past the links' time-out, and until the other process has
  // seen as much.
  bool listed = true, go = false;
  for (int f = 0; f < kFarHeldFrames && listed && !go; ++f) {
    Step();
    listed = Remote(me).size() == 3;
    go = f >= kHeldFrames && std::ifstream(report + ".go").good();
  }
  ASSERT_TRUE(listed) << "every link stays up while the upkeep's messages pass";
  ASSERT_TRUE(go) << "the other process's consoles held on too";
  for (uint32_t r : Remote(me)) ExpectHeard(me, r);
  M(me).Call(slots::NetLeaveAnnounce);
  EXPECT_EQ(NetState(B(me)).mode, 5);
  FramesUntil([&] { return NetState(B(me)).pending != 0; }, 600);
  EXPECT_NE(NetState(B(me)).pending, 0u) << "the host's echo of the leave";
  std::ofstream(report + ".part") << id << " " << static_cast<uint32_t>(NetState(B(me)).mode) << "\n";
  std::rename((report + ".part").c_str(), report.c_str());
}

}  // namespace
}  // namespace tb::test
