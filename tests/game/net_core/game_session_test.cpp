#include <algorithm>

#include "game/net_transport/online_bench.h"
#include "game_pools/pools.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/session_record.h"
#include "net_core/game_session.h"
#include "matchmaking/session_calls.h"
#include "net_transport/net_objects.h"
#include "net_records/net_player.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "lobby_control/session_control.h"
#include "net_records/net_object_records.h"
#include "net_core/net_core.h"
#include "net_core/peer_records.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "matchmaking/session_lifecycle.h"
#include "matchmaking/session_requests.h"

namespace tb::test {
namespace {

constexpr uint32_t kRec = kGameSessionRecord;

class GameSessionTest : public OnlineBench {
 protected:
  static constexpr uint32_t kStream = 0x5ED00000, kData = 0x5ED00100, kBlob = 0x5ED00400;
  void SetUp() override {
    OnlineBench::SetUp();
    join_local_ = &Double(slots::SessionJoinLocal);
    join_remote_ = &Double(slots::SessionJoinRemote);
    leave_local_ = &Double(slots::SessionLeaveLocal);
    leave_remote_ = &Double(slots::SessionLeaveRemote);
    Double(slots::SessionLifecycleDriver);
    queued_ = &Double(slots::NetMessageQueue);
    registrations_ = &Double(slots::SessionHostRegistrationStart);
    // The image's table of class 0x58, as far as the write reaches it.
    WriteU32(kSessionHelloClassWord + 4 * kMessageOpClassId, slots::SessionHelloMessageClassId.guest_address());
    InstallFunctionTable();
  }
  GameSessionRecord& R() { return GameSessionAt(base(), kRec); }
  SessionRecord& T() { return SessionAt(base(), kRec); }
  void Join(uint64_t id, uint8_t local, uint32_t user) { Call(slots::SessionMemberJoin, {kRec, id, local, user}); }
  void Leave(rex::GuestFunctionSlot& slot, uint64_t id) { Call(slot, {kRec, id}); }
  void Handle(uint32_t now_ms) {
    SetTime(uint64_t{now_ms} * 1000);
    Call(slots::NetClockUpdate);
    Call(slots::SessionHandle, {kRec});
  }
  // The kinds queued so far, with their connections.
  std::vector<std::pair<int32_t, int32_t>> Sent() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& c : queued_->calls)
      out.emplace_back(View<SessionHelloMessage>(base(), static_cast<uint32_t>(c.r[0])).kind, static_cast<int32_t>(c.r[1]));
    return out;
  }
  uint32_t Written(uint32_t m) {
    Call(slots::BitStreamInit, {kStream, kData, 64});
    Call(slots::SessionHelloMessageWrite, {m, kStream});
    return static_cast<uint32_t>(bitstream::BitPosition(View<BitStream>(base(), kStream)));
  }
  uint32_t Hello(int32_t kind, uint64_t nonce, int32_t connection = -1) {
    const uint32_t m = Call(slots::SessionHelloMessageCreate).u32();
    auto& h = View<SessionHelloMessage>(base(), m);
    h.kind = kind;
    h.nonce = nonce;
    h.header.connection = connection;
    return m;
  }
  // Player objects for the network object walk, which hands them out in
  // order to a walk of all owners over players only.
  static constexpr uint32_t kPlayers = 0x5EF00000;
  uint32_t Player(uint32_t i, uint64_t id, uint8_t joined, uint32_t user) {
    const uint32_t p = kPlayers + 0x1000 * i;
    View<NetRecord>(base(), p).joined = joined;
    rex::Store64(base(), p + netplayer::kUserId, id);
    WriteU32(p + netplayer::kUserWord, user);
    return p;
  }
  void Players(std::vector<uint32_t> list) {
    players_ = std::move(list);
    Double(slots::NetObjectQueryFirst, [this](PPCContext& c, uint8_t* b) {
      walk_ = c.r4.u32 == 0 && c.r6.u32 == kNetObjectTypePlayer ? 0 : players_.size();
      View<NetObjectQuery>(b, c.r3.u32).filter = 0;
      View<NetObjectQuery>(b, c.r3.u32).current = walk_ < players_.size() ? players_[walk_] : 0;
    });
    Double(slots::NetObjectQueryNext, [this](PPCContext& c, uint8_t* b) {
      ++walk_;
      View<NetObjectQuery>(b, c.r3.u32).current = walk_ < players_.size() ? players_[walk_] : 0;
    });
    InstallFunctionTable();
  }
  void ClearCalls() {
    for (CallRecorder* r : {join_local_, join_remote_, leave_local_, leave_remote_, queued_, registrations_})
      r->calls.clear();
  }
  CallRecorder *join_local_, *join_remote_, *leave_local_, *leave_remote_, *queued_, *registrations_;
  std::vector<uint32_t> players_;
  size_t walk_ = 0;
};

TEST_F(GameSessionTest, MembersAreHeldOnceUpTo64AndLeaveByUserIndexOrId) {
  Join(0xA, 0, 0);
  Join(0xA, 0, 0);
  EXPECT_EQ(R().member_count, 1);
  EXPECT_EQ(join_remote_->count(), 1u);
  EXPECT_EQ(join_remote_->last().r[1], 0xAu) << "the id in r4";
  Join(0xB, 1, 2);
  EXPECT_EQ(join_local_->last().r[1], 2u) << "a local member by its user index";
  Join(0xC, 0, 0);
  Leave(slots::SessionMemberLeave, 0xA);
  ASSERT_EQ(R().member_count, 2);
  EXPECT_EQ(R().members[0].id, 0xCu) << "the last entry moved into the gap";
  EXPECT_EQ(R().members[1].id, 0xBu);
  Leave(slots::SessionMemberLeave, 0xB);
  EXPECT_EQ(leave_local_->last().r[1], 2u);
  EXPECT_EQ(leave_remote_->count(), 1u);
  Leave(slots::SessionMemberLeave, 0xEE);
  EXPECT_EQ(leave_remote_->count() + leave_local_->count(), 2u) << "an unknown id sends nothing";

  for (uint64_t id = 100; R().member_count < 64; ++id) Join(id, 0, 0);
  const size_t joins = join_remote_->count();
  Join(999, 0, 0);
  EXPECT_EQ(R().member_count, 64);
  EXPECT_EQ(join_remote_->count(), joins) << "a 65th is not added";
}

TEST_F(GameSessionTest, ALeaveOutsideTheQuietStatesIsOnlyMarked) {
  Join(0xA, 0, 0);
  for (int32_t state : {5, 2}) {
    R().state = state;
    Leave(slots::SessionLeaveIfActive, 0xA);
  }
  EXPECT_EQ(leave_remote_->count(), 1u) << "state 5 marked, state 2 left";
  Join(0xB, 0, 0);
  R().state = 5;
  Leave(slots::SessionLeaveIfActive, 0xB);
  EXPECT_EQ(Call(slots::SessionEntryByteGet, {kRec, 0}).u32(), 1u);
  EXPECT_EQ(Call(slots::SessionEntryByteGet, {kRec, 64}).u32(), 0u) << "past the table: 0";
}

TEST_F(GameSessionTest, TheHelloTravelsByKindAndRejectsKindsAbove4) {
  struct Case {
    int32_t kind;
    uint32_t bits;
  } cases[] = {{0, 8 + 3 + 64 + 128 + 64}, {1, 8 + 3 + 64}, {2, 8 + 3 + 64 + 1}, {3, 75}, {4, 75}, {6, 11}};
  for (const auto& c : cases) {
    const uint32_t m = Hello(c.kind, 0x0102030405060708ull);
    for (uint32_t i = 0; i < 8; ++i) View<SessionHelloMessage>(base(), m).id[i] = static_cast<uint8_t>(0x10 + i);
    View<SessionHelloMessage>(base(), m).success = 1;
    EXPECT_EQ(Written(m), c.bits) << c.kind;
    Call(slots::BitStreamInit, {kStream, kData, 64});
    const uint32_t back = Call(slots::SessionHelloMessageCreate).u32();
    Call(slots::SessionHelloMessageRead, {back, kStream});
    const auto& h = View<SessionHelloMessage>(base(), back);
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(bitstream::Failed(View<BitStream>(base(), kStream)), c.kind > 4) << c.kind;
    EXPECT_EQ(h.nonce, c.kind <= 4 ? 0x0102030405060708ull : 0u) << c.kind;
    EXPECT_EQ(h.id[7], c.kind == 0 ? 0x17 : 0) << c.kind;
    EXPECT_EQ(h.success, c.kind == 2 ? 1 : 0);
  }
  EXPECT_EQ(ReadU8(kData), 0x58);
}

TEST_F(GameSessionTest, ABlobReadStopsAtTheStreamsEnd) {
  for (uint32_t i = 0; i < 8; ++i) WriteU8(kData + i, static_cast<uint8_t>(i + 1));
  WriteU8(kBlob + 5, 0xEE);
  Call(slots::BitStreamInit, {kStream, kData, 4});
  Call(slots::NetBlobRead, {kStream, kBlob, 4, kBlob + 100});
  EXPECT_EQ(ReadU8(kBlob + 100), 1);
  EXPECT_EQ(ReadU8(kBlob + 3), 4);
  Call(slots::BitStreamInit, {kStream, kData, 4});
  Call(slots::NetBlobRead, {kStream, kBlob, 6, kBlob + 100});
  EXPECT_EQ(ReadU8(kBlob + 100), 0) << "6 bytes asked of 4";
  EXPECT_EQ(ReadU8(kBlob + 3), 4);
  EXPECT_EQ(ReadU8(kBlob + 5), 0) << "nothing read past the end";
  EXPECT_TRUE(bitstream::Failed(View<BitStream>(base(), kStream)));
}

TEST_F(GameSessionTest, ALoneHostPassesGatheringAndTheWaitAtOnce) {
  registrations_ = &Double(slots::SessionHostRegistrationStart, [](PPCContext& c, uint8_t* b) {
    GameSessionAt(b, c.r3.u32).state = 7;
  });
  InstallFunctionTable();
  T().state = kSessionHosting;
  R().state = 2;
  R().gather = 1;
  Handle(1000);
  EXPECT_EQ(R().state, 3);
  Handle(1016);
  EXPECT_EQ(R().state, 6) << "no remote peer to wait for";
  Handle(1032);
  EXPECT_EQ(registrations_->count(), 1u) << "no acknowledgement to wait for";
}

// Gathering ends only when every remote peer has joined and every player
// object is marked joined.
TEST_F(GameSessionTest, GatheringWaitsForEveryPeerAndEveryPlayerObject) {
  const uint32_t a = Remote(1, 1), b = Remote(2, 2);
  const uint32_t first = Player(0, 0xA1, 1, 3), second = Player(1, 0xB2, 1, 7);
  Players({first, second});
  struct Case {
    uint8_t peer_a, peer_b, player_first, player_second;
    bool passes;
  } cases[] = {{1, 1, 1, 1, true},  {0, 1, 1, 1, false}, {1, 0, 1, 1, false},
               {1, 1, 0, 1, false}, {1, 1, 1, 0, false}};
  for (const auto& c : cases) {
    Peer(base(), a).flag_a = c.peer_a;
    Peer(base(), b).flag_a = c.peer_b;
    View<NetRecord>(base(), first).joined = c.player_first;
    View<NetRecord>(base(), second).joined = c.player_second;
    R().state = 3;
    Handle(1000);
    EXPECT_EQ(R().state, c.passes ? 6 : 3)
        << int{c.peer_a} << int{c.peer_b} << " " << int{c.player_first} << int{c.player_second};
  }
}

TEST_F(GameSessionTest, TheEndOfAMatchWaitsForTheSessionControlsOutstandingWork) {
  auto& control = SessionControlAt(base(), kSessionControl);
  control.zero_ids[2] = 0x0009000000000042ull;
  R().state = 13;
  Handle(1000);
  EXPECT_EQ(R().state, 13) << "a member still owed its zero write";
  control.zero_ids[2] = 0;
  Handle(1016);
  EXPECT_EQ(R().state, 14);
}

TEST_F(GameSessionTest, TheOnlineHostsMatchStartCreatesItsSessionForTheOnlineSlotsUser) {
  constexpr uint32_t kSlot = 0x5ED10000;
  View<PlayerSlot>(base(), kSlot).user_index = 2;
  Double(slots::LobbyStateSet);
  DoubleReturning(slots::NetSessionActiveGet, 1);
  DoubleReturning(slots::NetSystemLinkGet, 0);
  DoubleReturning(slots::NetMultiplayerFlagGet, 2);
  DoubleReturning(slots::FindOnlinePlayerSlot, kSlot);
  auto& hosted = Double(slots::SessionHostTask);
  Bind(Lobby(kSessionStartProperty));
  value_[Lobby(kSessionStartProperty)] = 1;
  InstallFunctionTable();
  R().state = 0;
  R().gather = 0;
  R().member_count = 5;
  R().removal_count = 3;
  R().request_pending = 1;
  R().request_succeeded = 1;
  Call(slots::LobbyEnterState3);
  ASSERT_EQ(hosted.count(), 1u);
  EXPECT_EQ(hosted.last().r[0], kRec);
  EXPECT_EQ(hosted.last().r[1], 2u) << "the online slot's user";
  // The session's setting bytes in the record's order, the first six in registers.
  const uint32_t settings[] = {0, 1, 0, 1, 1, 0};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(hosted.last().r[2 + i], settings[i]) << i;
  EXPECT_EQ(R().state, 1);
  EXPECT_EQ(R().member_count, 0);
  EXPECT_EQ(R().removal_count, 0);
  EXPECT_EQ(R().request_succeeded, 0);
  EXPECT_EQ(R().request_pending, 1) << "a request still out is read when it ends";
  EXPECT_EQ(R().gather, 1);
}

TEST_F(GameSessionTest, TheAcknowledgementWaitIs30000msAcrossTheClocksWrap) {
  const uint32_t a = Remote(1, 1);
  Peer(base(), a).flag_a = 1;
  struct Case {
    uint32_t start, now;
    bool waits;
  } cases[] = {{1000, 31000, true}, {1000, 31001, false}, {0xFFFFF000u, 0xFFFFF000u + 30000, true},
               {0xFFFFF000u, 0xFFFFF000u + 30001, false}};
  for (const auto& c : cases) {
    R().state = 6;
    R().wait_start = c.start;
    Double(slots::NetTimeElapsedMs, [now = c.now](PPCContext& x, uint8_t*) { x.r3.u64 = now; });
    const size_t before = registrations_->count();
    Call(slots::SessionHandle, {kRec});
    EXPECT_EQ(registrations_->count() == before, c.waits) << c.start << " " << c.now;
  }
  Peer(base(), a).registration_acked = 1;
  const size_t before = registrations_->count();
  R().wait_start = 1000;
  Double(slots::NetTimeElapsedMs, [](PPCContext& x, uint8_t*) { x.r3.u64 = 1001; });
  Call(slots::SessionHandle, {kRec});
  EXPECT_EQ(registrations_->count(), before + 1) << "every ready peer acknowledged";
}

TEST_F(GameSessionTest, AnUnregisteredPeerIsToldDroppedAndWaitedFor) {
  const uint32_t a = Remote(1, 1), b = Remote(2, 2);
  for (uint32_t p : {a, b}) Peer(base(), p).registration_acked = 1;
  Double(slots::PeerRegisteredTest, [a](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == a ? 1 : 0; });
  InstallFunctionTable();
  R().state = 8;
  Handle(100);
  EXPECT_EQ(R().state, 9);
  ASSERT_EQ(R().removal_count, 1);
  EXPECT_EQ(R().removals[0], 2u);
  EXPECT_EQ(Sent(), (std::vector<std::pair<int32_t, int32_t>>{{kHelloNotRegistered, 2}}));
  EXPECT_EQ(value_[PeerProp(b, kPeerDropProperty)], 1u);
  EXPECT_EQ(value_[PeerProp(a, kPeerDropProperty)], 0u);
  Handle(200);
  EXPECT_EQ(R().state, 9) << "until the id is released";
  R().removal_count = 0;  // the id released (the bench doubles the release)
  Handle(300);
  EXPECT_EQ(R().state, 10);
  Handle(400);
  EXPECT_EQ(R().state, 11);
  Handle(500);
  EXPECT_EQ(R().state, 12);
  EXPECT_EQ(T().start_wanted, 1);
}

TEST_F(GameSessionTest, PeerIdInvalidNeverEntersTheRemovalList) {
  const uint32_t a = Remote(1, 1);
  Peer(base(), a).id_entry.key = kPeerIdInvalid;
  Double(slots::PeerRegisteredTest, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  InstallFunctionTable();
  R().state = 8;
  Handle(100);
  EXPECT_EQ(R().removal_count, 0);
  EXPECT_EQ(queued_->count(), 1u) << "still told";
}

TEST_F(GameSessionTest, RegistrationResultsAreReadOnlyInsideTheirBuffer) {
  const uint32_t buffer = Call(slots::PoolAllocRaw, {kRegistrationBufferSize, 0}).u32();
  ASSERT_NE(buffer, 0u);
  R().registration = buffer;
  const uint32_t object = 0x5EE00000;
  rex::Store64(base(), object + netplayer::kUserId, 0x77);
  auto fill = [&](uint32_t count, uint32_t registrants, int32_t users, uint32_t ids) {
    WriteU32(buffer, count);
    WriteU32(buffer + 4, registrants);
    WriteU32(buffer + 8 + 12, static_cast<uint32_t>(users));
    WriteU32(buffer + 8 + 16, ids);
    rex::Store64(base(), buffer + 64, 0x77);
  };
  struct Case {
    uint32_t count, registrants;
    int32_t users;
    uint32_t ids;
    uint32_t found;
  } cases[] = {{1, buffer + 8, 1, buffer + 64, 1},
               {0, buffer + 8, 1, buffer + 64, 0},
               {1, buffer + 8, 1, buffer + 72, 0},                  // another user
               {200, buffer + 8, 1, buffer + 64, 0},                // registrants past the buffer
               {1, buffer + 8, 0x10000000, buffer + 64, 0},         // users past the buffer
               {1, 0x5E000000, 1, buffer + 64, 0},                  // registrants outside it
               {1, buffer + 8, 1, buffer + kRegistrationBufferSize - 4, 0}};
  for (const auto& c : cases) {
    fill(c.count, c.registrants, c.users, c.ids);
    EXPECT_EQ(Call(slots::RegistrationResultsHasUser, {kRec, object}).u32(), c.found) << c.count << " " << c.users;
  }
}

TEST_F(GameSessionTest, OnlyTheHostsKindsFromTheHostAreApplied) {
  const uint32_t host = Remote(0, 1), client = Remote(2, 2);  // the host on the first connection
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  R().nonce = 55;
  auto receive = [&](int32_t kind, uint64_t nonce, int32_t from) {
    return Call(slots::SessionHelloMessageReceive, {Hello(kind, nonce, from)}).u32();
  };
  // Kind 4 from a client, or of another session: nothing.
  EXPECT_EQ(receive(kHelloNotRegistered, 55, 2), 1u);
  EXPECT_EQ(receive(kHelloNotRegistered, 56, 0), 1u);
  EXPECT_EQ(State().event_flags[kNetEventNotRegistered], 0);
  EXPECT_EQ(receive(kHelloNotRegistered, 55, 0), 1u);
  EXPECT_EQ(State().event_flags[kNetEventNotRegistered], 1);
  EXPECT_EQ(State().pending, 1u);

  // A register that overtakes the session info waits; a stale one waits too.
  R().state = 1;
  EXPECT_EQ(receive(kHelloRegister, 55, 0), 0u);
  EXPECT_EQ(receive(kHelloRegister, 54, 0), 0u);
  EXPECT_EQ(receive(kHelloRegister, 55, 2), 1u) << "not from the host: done with";

  // Kind 0 with nobody signed in online is done with and changes nothing.
  Double(slots::FindOnlinePlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  auto& creates = Double(slots::SessionJoinTask);
  InstallFunctionTable();
  EXPECT_EQ(receive(kHelloSessionInfo, 99, 0), 1u);
  EXPECT_EQ(creates.count(), 0u);
  // With one signed in and the host's address known, the client's session is made for that user.
  constexpr uint32_t kSlot = 0x5ED10000, kHostAddress = 0x5ED20000;
  View<PlayerSlot>(base(), kSlot).user_index = 2;
  DoubleReturning(slots::FindOnlinePlayerSlot, kSlot);
  DoubleReturning(slots::ConnectionXnAddrGet, kHostAddress);
  InstallFunctionTable();
  ASSERT_EQ(T().state, kSessionNone);
  EXPECT_EQ(receive(kHelloSessionInfo, 99, 0), 1u);
  ASSERT_EQ(creates.count(), 1u);
  EXPECT_EQ(creates.last().r[1], 2u) << "the online slot's user";
  EXPECT_EQ(creates.last().r[4], kHostAddress);
  EXPECT_EQ(creates.last().r[5], 0u);
  EXPECT_EQ(creates.last().r[6], 1u) << "the same setting bytes as the host's";
  EXPECT_EQ(creates.last().r[7], 0u);
  EXPECT_EQ(static_cast<uint64_t>(R().nonce), 99u);
  (void)client;
}

TEST_F(GameSessionTest, TheRegistrationResultReachesOnlyAWaitingHost) {
  const uint32_t client = Remote(2, 2);
  R().nonce = 55;
  const uint32_t m = Hello(kHelloRegistrationResult, 55, 2);
  View<SessionHelloMessage>(base(), m).success = 1;
  R().state = 5;
  Call(slots::SessionHelloMessageReceive, {m});
  EXPECT_EQ(Peer(base(), client).registration_acked, 0) << "not in state 6";
  R().state = 6;
  Call(slots::SessionHelloMessageReceive, {m});
  EXPECT_EQ(Peer(base(), client).registration_acked, 1);
  View<SessionHelloMessage>(base(), m).success = 0;
  Call(slots::SessionHelloMessageReceive, {m});
  EXPECT_EQ(Peer(base(), client).registration_acked, 0) << "a failed registration keeps the host waiting";
}

TEST_F(GameSessionTest, AClientReportsItsRegistrationToTheHost) {
  const uint32_t host = Remote(1, 1);
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  R().state = 4;
  R().request_pending = 0;
  R().request_succeeded = 1;
  Handle(100);
  EXPECT_EQ(R().state, 5);
  ASSERT_EQ(queued_->count(), 1u);
  const auto& sent = View<SessionHelloMessage>(base(), static_cast<uint32_t>(queued_->last().r[0]));
  EXPECT_EQ(sent.kind, kHelloRegistrationResult);
  EXPECT_EQ(sent.success, 1);
  EXPECT_EQ(queued_->last().r[1], 1u) << "to the host's connection";
}

TEST_F(GameSessionTest, TheFirstStepWaitsForTheSystemSessionThenJoinsTheJoinedPlayers) {
  const uint32_t ready = Remote(1, 1), idle = Remote(2, 2);
  Peer(base(), ready).flag_a = 1;
  Peer(base(), idle).flag_a = 0;
  const uint32_t mine = Player(0, 0xA1, 1, 3);
  Players({mine, Player(1, 0xB2, 1, 7), Player(2, 0xC3, 0, 5)});
  // Only the low byte of the answer says local.
  Double(slots::NetObjectIsLocal, [mine](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == mine ? 0x101 : 0x100; });
  InstallFunctionTable();
  for (uint32_t i = 0; i < 8; ++i) T().info.id[i] = static_cast<uint8_t>(0x20 + i);
  for (uint32_t i = 0; i < 16; ++i) T().info.key[i] = static_cast<uint8_t>(0x40 + i);
  T().nonce = 0x1122334455667788ull;
  struct Case {
    uint32_t task;
    int32_t state;
    bool told;
  } cases[] = {{kSessionNone, 1, false},
               {kSessionCreating, 1, false},
               {kSessionJoining, 1, false},
               {kSessionDeleting, 1, false},
               {kSessionJoined, 2, false},
               {kSessionHosting, 2, true}};
  for (const auto& c : cases) {
    ClearCalls();
    R().state = 1;
    R().nonce = 5;
    R().member_count = 0;
    T().state = c.task;
    Handle(100);
    EXPECT_EQ(R().state, c.state) << c.task;
    EXPECT_EQ(static_cast<uint64_t>(R().nonce), c.told ? 0x1122334455667788ull : 5u) << c.task;
    EXPECT_EQ(Sent(), (c.told ? std::vector<std::pair<int32_t, int32_t>>{{kHelloSessionInfo, 1}}
                              : std::vector<std::pair<int32_t, int32_t>>{}))
        << c.task;
    if (c.state == 1) {
      EXPECT_EQ(R().member_count, 0) << c.task;
      continue;
    }
    ASSERT_EQ(R().member_count, 2) << "the joined players only";
    EXPECT_EQ(R().members[0].id, 0xA1u);
    EXPECT_EQ(R().members[0].local, 1);
    EXPECT_EQ(R().members[0].user, 3u);
    EXPECT_EQ(R().members[1].id, 0xB2u);
    EXPECT_EQ(R().members[1].local, 0);
    EXPECT_EQ(R().members[1].user, 7u);
    ASSERT_EQ(join_local_->count(), 1u);
    EXPECT_EQ(join_local_->last().r[1], 3u);
    ASSERT_EQ(join_remote_->count(), 1u);
    EXPECT_EQ(join_remote_->last().r[1], 0xB2u);
  }
  // The session info carries the system session's id, key and nonce.
  const auto& h = View<SessionHelloMessage>(base(), static_cast<uint32_t>(queued_->last().r[0]));
  EXPECT_EQ(h.id[0], 0x20);
  EXPECT_EQ(h.id[7], 0x27);
  EXPECT_EQ(h.key[0], 0x40);
  EXPECT_EQ(h.key[15], 0x4F);
  EXPECT_EQ(static_cast<uint64_t>(h.nonce), 0x1122334455667788ull);
  EXPECT_EQ(h.success, 0);
}

TEST_F(GameSessionTest, TheHelloGoesOutEvery300msUntilDeliveredWithIdAndKeyOnlyInTheSessionInfo) {
  const uint32_t peer = Remote(3, 1);
  Peer(base(), peer).flag_a = 1;
  auto& delivery = Double(slots::NetMessageSetDelivery);
  InstallFunctionTable();
  for (uint32_t i = 0; i < 8; ++i) T().info.id[i] = static_cast<uint8_t>(0x20 + i);
  for (uint32_t i = 0; i < 16; ++i) T().info.key[i] = static_cast<uint8_t>(0x40 + i);
  R().nonce = 77;
  R().state = 3;
  Handle(100);
  ASSERT_EQ(Sent(), (std::vector<std::pair<int32_t, int32_t>>{{kHelloRegister, 3}}));
  EXPECT_EQ(Peer(base(), peer).registration_acked, 0);
  const auto& h = View<SessionHelloMessage>(base(), static_cast<uint32_t>(queued_->last().r[0]));
  EXPECT_EQ(h.id[7], 0);
  EXPECT_EQ(h.key[0], 0);
  EXPECT_EQ(h.key[15], 0);
  EXPECT_EQ(static_cast<uint64_t>(h.nonce), 77u);
  ASSERT_EQ(delivery.count(), 1u);
  EXPECT_EQ(delivery.last().r[0], queued_->last().r[0]);
  EXPECT_EQ(delivery.last().r[1], 300u);
  EXPECT_EQ(static_cast<uint32_t>(delivery.last().r[2]), 0xFFFFFFFFu);
  // Kind 0 to a newly introduced peer, only while hosting in states 2 and 3.
  T().state = kSessionHosting;
  struct Case {
    int32_t state;
    uint32_t task;
    uint8_t flag_a, local;
    bool sent;
  } cases[] = {{2, kSessionHosting, 1, 0, true},  {3, kSessionHosting, 1, 0, true},  {1, kSessionHosting, 1, 0, false},
               {4, kSessionHosting, 1, 0, false}, {2, kSessionJoined, 1, 0, false},  {2, kSessionHosting, 0, 0, false},
               {2, kSessionHosting, 1, 1, false}};
  for (const auto& c : cases) {
    ClearCalls();
    R().state = c.state;
    T().state = c.task;
    Peer(base(), peer).flag_a = c.flag_a;
    Peer(base(), peer).local = c.local;
    Call(slots::PeerHelloSend, {kRec, peer});
    EXPECT_EQ(Sent(), (c.sent ? std::vector<std::pair<int32_t, int32_t>>{{kHelloSessionInfo, 3}}
                              : std::vector<std::pair<int32_t, int32_t>>{}))
        << c.state << " " << c.task << " " << int{c.flag_a} << int{c.local};
    if (c.sent) {
      EXPECT_EQ(View<SessionHelloMessage>(base(), static_cast<uint32_t>(queued_->last().r[0])).key[15], 0x4F);
    }
  }
}

TEST_F(GameSessionTest, AFailedHostRegistrationOrTheEndOfAMatchLeavesEveryMemberAndDeletesTheSession) {
  auto& freed = Double(slots::PoolFree);
  auto& deletes = Double(slots::SessionDeleteRequest);
  InstallFunctionTable();
  constexpr uint32_t kBuffer = 0x5EE10000;
  // State 7: the host's registration request.
  R().state = 7;
  R().registration = kBuffer;
  R().request_pending = 1;
  R().request.status = kSysPending;
  Handle(100);
  EXPECT_EQ(R().state, 7) << "still running";
  R().request_pending = 0;
  R().request_succeeded = 1;
  Handle(116);
  EXPECT_EQ(R().state, 8);
  EXPECT_EQ(R().registration, kBuffer) << "kept for the registrants";
  EXPECT_EQ(freed.count(), 0u);
  R().state = 7;
  R().request_succeeded = 0;
  T().start_wanted = 1;
  Handle(132);
  EXPECT_EQ(R().state, 15);
  EXPECT_EQ(R().registration, 0u);
  ASSERT_EQ(freed.count(), 1u);
  EXPECT_EQ(freed.last().r[0], kBuffer);
  EXPECT_EQ(freed.last().r[1], 0u);
  EXPECT_EQ(T().start_wanted, 0);
  // State 14: the end waits for its request.
  R().state = 14;
  R().request_pending = 1;
  T().start_wanted = 1;
  Handle(148);
  EXPECT_EQ(R().state, 14);
  EXPECT_EQ(T().start_wanted, 1);
  R().request_pending = 0;
  Handle(164);
  EXPECT_EQ(R().state, 15);
  EXPECT_EQ(T().start_wanted, 0);
  // State 15: once play has ended, every member leaves and the session goes.
  Join(0xA, 0, 0);
  Join(0xB, 1, 2);
  Join(0xC, 0, 0);
  T().play_step = 3;
  Handle(180);
  EXPECT_EQ(R().state, 15);
  EXPECT_EQ(R().member_count, 3);
  EXPECT_EQ(deletes.count(), 0u);
  T().play_step = 0;
  Handle(196);
  EXPECT_EQ(R().state, 16);
  EXPECT_EQ(R().member_count, 0);
  EXPECT_EQ(leave_remote_->count(), 2u);
  ASSERT_EQ(leave_local_->count(), 1u);
  EXPECT_EQ(leave_local_->last().r[1], 2u);
  ASSERT_EQ(deletes.count(), 1u);
  EXPECT_EQ(deletes.last().r[0], kRec);
  // State 16: back to 0 once the system session is gone.
  for (uint32_t task : {kSessionHosting, kSessionDeleting}) {
    T().state = task;
    Handle(212);
    EXPECT_EQ(R().state, 16) << task;
  }
  T().state = kSessionNone;
  Handle(228);
  EXPECT_EQ(R().state, 0);
  EXPECT_EQ(deletes.count(), 1u);
}

TEST_F(GameSessionTest, AFinishedRequestIsReadOnceAndSucceedsOnlyOnAZeroResult) {
  auto& result = DoubleReturning(slots::__imp__XGetOverlappedResult, 0);
  InstallFunctionTable();
  R().state = 7;
  R().request_pending = 1;
  R().request.status = kSysPending;
  Handle(100);
  EXPECT_EQ(result.count(), 0u) << "still running";
  EXPECT_EQ(R().request_pending, 1);
  R().request.status = 0;
  Handle(116);
  ASSERT_EQ(result.count(), 1u);
  EXPECT_EQ(result.last().r[0], kRec + offsetof(GameSessionRecord, request));
  EXPECT_EQ(R().request_pending, 0);
  EXPECT_EQ(R().request_succeeded, 1);
  EXPECT_EQ(R().state, 8);
  Handle(132);
  EXPECT_EQ(result.count(), 1u) << "read once";
  DoubleReturning(slots::__imp__XGetOverlappedResult, 1627);
  InstallFunctionTable();
  R().state = 7;
  R().request_pending = 1;
  R().request_succeeded = 0;
  Handle(148);
  EXPECT_EQ(R().request_pending, 0);
  EXPECT_EQ(R().request_succeeded, 0);
  EXPECT_EQ(R().state, 15);
}

TEST_F(GameSessionTest, APeerIsRegisteredWhenItAcknowledgedAndEveryOneOfItsPlayersIsListed) {
  const uint32_t peer = Remote(1, 1);
  constexpr uint32_t kA = 0x5EE20000, kB = 0x5EE21000;
  std::vector<uint32_t> children;
  size_t next = 0;
  auto& begins = Double(slots::ListIterBegin, [&](PPCContext& c, uint8_t*) {
    next = 0;
    c.r3.u64 = children.empty() ? 0 : children[0];
  });
  Double(slots::ListIterNext, [&](PPCContext& c, uint8_t*) {
    ++next;
    c.r3.u64 = next < children.size() ? children[next] : 0;
  });
  std::vector<uint32_t> listed;
  auto& asked = Double(slots::RegistrationResultsHasUser, [&](PPCContext& c, uint8_t*) {
    c.r3.u64 = std::count(listed.begin(), listed.end(), c.r4.u32) != 0 ? 1 : 0;
  });
  InstallFunctionTable();
  struct Case {
    uint8_t acked;
    std::vector<uint32_t> children, listed;
    uint32_t registered;
    size_t asks;
  } cases[] = {{0, {kA}, {kA}, 0, 0},
               {1, {}, {}, 0, 0},
               {1, {kA}, {kA}, 1, 1},
               {1, {kA, kB}, {kA, kB}, 1, 2},
               {1, {kA, kB}, {kB}, 0, 1},
               {1, {kA, kB}, {kA}, 0, 2}};
  for (const auto& c : cases) {
    asked.calls.clear();
    begins.calls.clear();
    Peer(base(), peer).registration_acked = c.acked;
    children = c.children;
    listed = c.listed;
    EXPECT_EQ(Call(slots::PeerRegisteredTest, {kRec, peer}).u32(), c.registered) << children.size() << listed.size();
    EXPECT_EQ(asked.count(), c.asks) << children.size() << listed.size();
    if (c.acked == 0) continue;
    ASSERT_EQ(begins.count(), 1u);
    EXPECT_EQ(begins.last().r[1], peer);
    if (c.asks != 0) {
      EXPECT_EQ(asked.last().r[0], kRec);
    }
  }
}

TEST_F(GameSessionTest, TheSessionInfoOfAnotherSessionLeavesTheJoinedOne) {
  const uint32_t host = Remote(1, 1);
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  constexpr uint32_t kSlot = 0x5ED10000, kHostAddress = 0x5ED20000;
  DoubleReturning(slots::FindOnlinePlayerSlot, kSlot);
  DoubleReturning(slots::ConnectionXnAddrGet, kHostAddress);
  auto& creates = Double(slots::SessionJoinTask);
  auto& deletes = Double(slots::SessionDeleteRequest);
  InstallFunctionTable();
  for (uint32_t i = 0; i < kXnAddrSize; ++i) {
    WriteU8(kHostAddress + i, static_cast<uint8_t>(0x60 + i));
    T().info.host[i] = static_cast<uint8_t>(0x60 + i);
  }
  R().nonce = 55;
  struct Case {
    uint32_t task;
    uint64_t nonce;
    int last_byte;  // the host address's last byte, changed when not -1
    uint32_t answer;
    bool deleted;
  } cases[] = {{kSessionJoined, 55, -1, 1, false},  {kSessionHosting, 55, -1, 1, false},
               {kSessionJoined, 56, -1, 0, true},   {kSessionJoined, 55, 0x11, 0, true},
               {kSessionHosting, 56, -1, 0, false}, {kSessionJoining, 55, 0x11, 0, false}};
  for (const auto& c : cases) {
    deletes.calls.clear();
    T().state = c.task;
    T().info.host[kXnAddrSize - 1] = static_cast<uint8_t>(c.last_byte < 0 ? 0x60 + kXnAddrSize - 1 : c.last_byte);
    EXPECT_EQ(Call(slots::SessionHelloMessageReceive, {Hello(kHelloSessionInfo, c.nonce, 1)}).u32(), c.answer)
        << c.task << " " << c.nonce << " " << c.last_byte;
    EXPECT_EQ(deletes.count(), c.deleted ? 1u : 0u) << c.task << " " << c.nonce << " " << c.last_byte;
    if (c.deleted) {
      EXPECT_EQ(deletes.last().r[0], kRec);
    }
  }
  EXPECT_EQ(creates.count(), 0u) << "a session is made only from none";
  EXPECT_EQ(static_cast<uint64_t>(R().nonce), 55u);
}

TEST_F(GameSessionTest, TheHostsRegisterAndStartAreAppliedInTheirStates) {
  const uint32_t host = Remote(1, 1), client = Remote(2, 2);
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  auto& starts = Double(slots::SessionRegistrationStart);
  InstallFunctionTable();
  R().nonce = 55;
  auto receive = [&](int32_t kind, uint64_t nonce, int32_t from) {
    return Call(slots::SessionHelloMessageReceive, {Hello(kind, nonce, from)}).u32();
  };
  struct Register {
    int32_t state;
    uint32_t answer;
    size_t starts;
  } registers[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 1}, {3, 1, 0}, {4, 1, 0}};
  for (const auto& c : registers) {
    starts.calls.clear();
    R().state = c.state;
    EXPECT_EQ(receive(kHelloRegister, 55, 1), c.answer) << c.state;
    EXPECT_EQ(starts.count(), c.starts) << c.state;
    if (c.starts != 0) {
      EXPECT_EQ(starts.last().r[0], kRec);
    }
  }
  struct Start {
    int32_t state;
    uint64_t nonce;
    int32_t from;
    uint8_t wanted;
  } start_cases[] = {{5, 55, 1, 1}, {4, 55, 1, 0}, {6, 55, 1, 0}, {5, 54, 1, 0}, {5, 55, 2, 0}, {5, 55, -1, 0}};
  for (const auto& c : start_cases) {
    T().start_wanted = 0;
    R().state = c.state;
    EXPECT_EQ(receive(kHelloStart, c.nonce, c.from), 1u);
    EXPECT_EQ(T().start_wanted, c.wanted) << c.state << " " << c.nonce << " " << c.from;
  }
  EXPECT_EQ(receive(7, 55, 1), 1u) << "an unknown kind is done with";
  // A registration result while this console is not in a network session is ignored.
  R().state = 6;
  const uint32_t m = Hello(kHelloRegistrationResult, 55, 2);
  View<SessionHelloMessage>(base(), m).success = 1;
  DoubleReturning(slots::NetSessionActiveGet, 0);
  InstallFunctionTable();
  EXPECT_EQ(Call(slots::SessionHelloMessageReceive, {m}).u32(), 1u);
  EXPECT_EQ(Peer(base(), client).registration_acked, 0);
  DoubleReturning(slots::NetSessionActiveGet, 1);
  InstallFunctionTable();
  Call(slots::SessionHelloMessageReceive, {m});
  EXPECT_EQ(Peer(base(), client).registration_acked, 1);
}

TEST_F(GameSessionTest, TheRecordsSmallAccessorsAnswerWithinTheTable) {
  Join(0xA, 0, 0);
  Join(0xB, 0, 0);
  EXPECT_EQ(Call(slots::SessionMemberCountGet, {kRec}).u32(), 2u);
  R().members[63].id = 0x0102030405060708ull;
  EXPECT_EQ(Call(slots::SessionEntryIdGet, {kRec, 1}).r3, 0xBu);
  EXPECT_EQ(Call(slots::SessionEntryIdGet, {kRec, 63}).r3, 0x0102030405060708ull);
  EXPECT_EQ(Call(slots::SessionEntryIdGet, {kRec, 64}).r3, 0u) << "past the table: 0";
  struct Case {
    int32_t state, closed;
    uint32_t below3;
  } cases[] = {{-1, 13, 0}, {0, 0, 1}, {1, 13, 1}, {2, 13, 1}, {3, 13, 0}, {12, 13, 0}};
  for (const auto& c : cases) {
    R().state = c.state;
    EXPECT_EQ(Call(slots::SessionStateBelow3Test, {kRec}).u32(), c.below3) << c.state;
    Call(slots::SessionStateSetClosing, {kRec});
    EXPECT_EQ(R().state, c.closed) << c.state;
  }
  // A player joins through the network players' call only while the session gathers.
  for (int32_t state : {1, 3, 2}) {
    R().state = state;
    Call(slots::SessionJoinIfActive, {kRec, 0xC, 0, 0});
    EXPECT_EQ(R().member_count, state == 2 ? 3 : 2) << state;
  }
  EXPECT_EQ(R().members[2].id, 0xCu);
}

// Over a record filled with a pattern, construction clears each of its own
// fields and leaves the member table, the request block and the removal list
// for their users to fill.
TEST_F(GameSessionTest, ConstructionClearsEachCounterAndFlagOfTheRecord) {
  rex::FillBytes(base(), kRec, 0xA5, sizeof(GameSessionRecord));
  Call(slots::GameSessionRecordConstruct, {kRec});
  EXPECT_EQ(T().class_word, kGameSessionRecordClass);
  EXPECT_EQ(T().host_user, -1) << "the base's own setup ran first";
  const GameSessionRecord& r = R();
  EXPECT_EQ(r.member_count, 0);
  EXPECT_EQ(r.registration, 0u);
  EXPECT_EQ(r.request_pending, 0);
  EXPECT_EQ(r.request_succeeded, 0);
  EXPECT_EQ(r.nonce, 0u);
  EXPECT_EQ(r.state, 0);
  EXPECT_EQ(r.gather, 0);
  EXPECT_EQ(r.wait_start, 0u);
  EXPECT_EQ(r.removal_count, 0);
  EXPECT_EQ(r.pad1890[0], 0xA5);
  EXPECT_EQ(r.pad1909[0], 0xA5);
  EXPECT_EQ(ReadU32(kRec + offsetof(GameSessionRecord, members)), 0xA5A5A5A5u);
  EXPECT_EQ(ReadU32(kRec + offsetof(GameSessionRecord, request)), 0xA5A5A5A5u);
  EXPECT_EQ(r.removals[0], 0xA5A5A5A5u);
}

TEST_F(GameSessionTest, DeletesFreeTheRecordOnlyWithBitZeroOfTheFlags) {
  auto& freed = Double(slots::GameFree);
  auto& released = Double(slots::NetMessageRelease);
  InstallFunctionTable();
  for (uint32_t flags : {0u, 2u, 1u, 3u}) {
    freed.calls.clear();
    T().class_word = kGameSessionRecordClass;
    EXPECT_EQ(Call(slots::GameSessionRecordDelete, {kRec, flags}).u32(), kRec);
    EXPECT_EQ(T().class_word, kSessionBaseClass);
    EXPECT_EQ(freed.count(), flags & 1) << flags;
    if (flags & 1) {
      EXPECT_EQ(freed.last().r[0], kRec);
    }
  }
  T().class_word = kGameSessionRecordClass;
  Call(slots::GameSessionRecordDestroy, {kRec});
  EXPECT_EQ(T().class_word, kSessionBaseClass);
  const uint32_t m = Hello(kHelloStart, 1);
  for (uint32_t flags : {0u, 2u, 1u}) {
    freed.calls.clear();
    released.calls.clear();
    EXPECT_EQ(Call(slots::SessionHelloMessageDelete, {m, flags}).u32(), m);
    ASSERT_EQ(released.count(), 1u);
    EXPECT_EQ(released.last().r[0], m);
    EXPECT_EQ(freed.count(), flags & 1) << flags;
    if (flags & 1) {
      EXPECT_EQ(freed.last().r[0], m);
    }
  }
}

// The registration request, client and host, against the platform's answers.
class SessionRegistrationStartTest : public OnlineBench {
 protected:
  static constexpr uint32_t kObject = 0x5EE30000, kHandle = 0x1234;
  void SetUp() override {
    OnlineBench::SetUp();
    refs_ = &Double(slots::__imp__XamSessionRefObjByHandle, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r4.u32, kObject);
      c.r3.u64 = 0;
    });
    requests_ = &Double(slots::__imp__XMsgStartIORequest, [this](PPCContext& c, uint8_t* b) {
      const uint32_t block = c.r6.u32;
      blocks_.push_back({Load32(b, block), Load32(b, block + 4), static_cast<uint32_t>(Load64(b, block + 8)),
                         Load32(b, block + 16), Load32(b, block + 20)});
      if (c.r5.u32 == 0) {
        Store32(b, Load32(b, block + 16), size_);
        c.r3.u64 = first_;
      } else {
        c.r3.u64 = second_;
      }
    });
    derefs_ = &Double(slots::__imp__ObDereferenceObject);
    freed_ = &Double(slots::PoolFree);
    InstallFunctionTable();
    T().handle = kHandle;
    R().nonce = 0xABCD;
  }
  GameSessionRecord& R() { return GameSessionAt(base(), kRec); }
  SessionRecord& T() { return SessionAt(base(), kRec); }
  uint32_t first_ = kSysBufferTooSmall, size_ = kRegistrationBufferSize, second_ = kSysPending;
  std::vector<std::vector<uint32_t>> blocks_;
  CallRecorder *refs_, *requests_, *derefs_, *freed_;
};

TEST_F(SessionRegistrationStartTest, TheSizeIsAskedFirstThenTheBufferIsFilledAsTheRequestRuns) {
  constexpr uint32_t kOld = 0x5EE40000;
  const uint32_t request = kRec + static_cast<uint32_t>(offsetof(GameSessionRecord, request));
  struct Case {
    bool host;
    uint32_t second;
    int32_t state;
    uint8_t pending;
  } cases[] = {{false, kSysPending, 4, 1}, {true, kSysPending, 7, 1}, {false, 0, 2, 0}, {true, 0, 7, 0}};
  for (const auto& c : cases) {
    requests_->calls.clear();
    freed_->calls.clear();
    blocks_.clear();
    second_ = c.second;
    R().state = c.host ? 6 : 2;
    R().registration = kOld;
    R().request_succeeded = 1;
    R().request_pending = c.host ? 1 : 0;
    rex::FillBytes(base(), request, 0xCD, sizeof(OverlappedRecord));
    Call(c.host ? slots::SessionHostRegistrationStart : slots::SessionRegistrationStart, {kRec});
    EXPECT_EQ(R().state, c.state) << c.host << " " << c.second;
    EXPECT_EQ(R().request_pending, c.pending) << c.host << " " << c.second;
    EXPECT_EQ(R().request_succeeded, 0);
    ASSERT_EQ(requests_->count(), 2u);
    for (const auto& call : requests_->calls) {
      EXPECT_EQ(call.r[0], kSessionServiceId);
      EXPECT_EQ(call.r[1], kMsgRegistration);
      EXPECT_EQ(call.r[4], kRegistrationBlock);
    }
    EXPECT_EQ(requests_->calls[0].r[2], 0u) << "the size asked without a request";
    EXPECT_EQ(requests_->calls[1].r[2], request);
    // Object, flags, nonce, the size word and the buffer.
    const uint32_t size_word = blocks_[0][3];
    EXPECT_EQ(blocks_[0], (std::vector<uint32_t>{kObject, 0, 0xABCD, size_word, 0}));
    EXPECT_EQ(blocks_[1][0], kObject);
    EXPECT_EQ(blocks_[1][1], 0u);
    EXPECT_EQ(blocks_[1][2], 0xABCDu);
    EXPECT_EQ(blocks_[1][3], size_word);
    const uint32_t buffer = blocks_[1][4];
    EXPECT_NE(buffer, 0u);
    EXPECT_EQ(ReadU32(size_word), kRegistrationBufferSize);
    for (uint32_t i = 0; i < sizeof(OverlappedRecord); ++i) EXPECT_EQ(ReadU8(request + i), 0) << i;
    ASSERT_GE(freed_->count(), 1u);
    EXPECT_EQ(freed_->calls[0].r[0], kOld) << "the last results freed first";
    if (c.pending) {
      EXPECT_EQ(R().registration, buffer);
      EXPECT_EQ(freed_->count(), 1u);
    } else {
      EXPECT_EQ(R().registration, 0u) << "a request that did not start keeps no buffer";
      ASSERT_EQ(freed_->count(), 2u);
      EXPECT_EQ(freed_->last().r[0], buffer);
    }
  }
  EXPECT_EQ(refs_->last().r[0], kHandle);
  EXPECT_EQ(derefs_->last().r[0], kObject);
}

TEST_F(SessionRegistrationStartTest, ASizeOfNoneOrPastTheBufferStopsBeforeTheRequest) {
  struct Case {
    uint32_t first, size;
    size_t requests;
  } cases[] = {{0, kRegistrationBufferSize, 1},
               {kSysPending, kRegistrationBufferSize, 1},
               {kSysBufferTooSmall, 0, 1},
               {kSysBufferTooSmall, kRegistrationBufferSize + 1, 1},
               {kSysBufferTooSmall, 1, 2},
               {kSysBufferTooSmall, kRegistrationBufferSize, 2}};
  for (const auto& c : cases) {
    requests_->calls.clear();
    first_ = c.first;
    size_ = c.size;
    R().state = 2;
    R().registration = 0;
    R().request_pending = 0;
    Call(slots::SessionRegistrationStart, {kRec});
    EXPECT_EQ(requests_->count(), c.requests) << c.first << " " << c.size;
    EXPECT_EQ(R().state, c.requests == 1 ? 2 : 4) << c.first << " " << c.size;
    EXPECT_EQ(R().registration != 0, c.requests == 2) << c.first << " " << c.size;
  }
}

// The removal list on its own, without the peer bench's double of it.
class SessionIdListTest : public GuestBench {};

TEST_F(SessionIdListTest, AReleasedIdLeavesTheListAndTheLastTakesItsPlace) {
  auto& r = GameSessionAt(base(), kRec);
  r.removal_count = 3;
  r.removals[0] = 4;
  r.removals[1] = 9;
  r.removals[2] = 7;
  Call(slots::SessionIdListRemove, {kRec, 4});
  EXPECT_EQ(r.removal_count, 2);
  EXPECT_EQ(r.removals[0], 7u);
  Call(slots::SessionIdListRemove, {kRec, 5});
  EXPECT_EQ(r.removal_count, 2) << "an id not on the list changes nothing";
}

}  // namespace
}  // namespace tb::test
