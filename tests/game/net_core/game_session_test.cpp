#include "game/net_transport/online_bench.h"
#include "game_pools/pools.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/session_record.h"
#include "net_core/game_session.h"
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
  CallRecorder *join_local_, *join_remote_, *leave_local_, *leave_remote_, *queued_, *registrations_;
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
  Call(slots::LobbyEnterState3);
  ASSERT_EQ(hosted.count(), 1u);
  EXPECT_EQ(hosted.last().r[0], kRec);
  EXPECT_EQ(hosted.last().r[1], 2u) << "the online slot's user";
  EXPECT_EQ(R().state, 1);
  EXPECT_EQ(R().member_count, 0);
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
  const uint32_t host = Remote(1, 1), client = Remote(2, 2);
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  R().nonce = 55;
  auto receive = [&](int32_t kind, uint64_t nonce, int32_t from) {
    return Call(slots::SessionHelloMessageReceive, {Hello(kind, nonce, from)}).u32();
  };
  // Kind 4 from a client, or of another session: nothing.
  EXPECT_EQ(receive(kHelloNotRegistered, 55, 2), 1u);
  EXPECT_EQ(receive(kHelloNotRegistered, 56, 1), 1u);
  EXPECT_EQ(State().event_flags[kNetEventNotRegistered], 0);
  EXPECT_EQ(receive(kHelloNotRegistered, 55, 1), 1u);
  EXPECT_EQ(State().event_flags[kNetEventNotRegistered], 1);
  EXPECT_EQ(State().pending, 1u);

  // A register that overtakes the session info waits; a stale one waits too.
  R().state = 1;
  EXPECT_EQ(receive(kHelloRegister, 55, 1), 0u);
  EXPECT_EQ(receive(kHelloRegister, 54, 1), 0u);
  EXPECT_EQ(receive(kHelloRegister, 55, 2), 1u) << "not from the host: done with";

  // Kind 0 with nobody signed in online is done with and changes nothing.
  Double(slots::FindOnlinePlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  auto& creates = Double(slots::SessionJoinTask);
  InstallFunctionTable();
  EXPECT_EQ(receive(kHelloSessionInfo, 99, 1), 1u);
  EXPECT_EQ(creates.count(), 0u);
  // With one signed in and the host's address known, the client's session is made for that user.
  constexpr uint32_t kSlot = 0x5ED10000, kHostAddress = 0x5ED20000;
  View<PlayerSlot>(base(), kSlot).user_index = 2;
  DoubleReturning(slots::FindOnlinePlayerSlot, kSlot);
  DoubleReturning(slots::ConnectionXnAddrGet, kHostAddress);
  InstallFunctionTable();
  ASSERT_EQ(T().state, kSessionNone);
  EXPECT_EQ(receive(kHelloSessionInfo, 99, 1), 1u);
  ASSERT_EQ(creates.count(), 1u);
  EXPECT_EQ(creates.last().r[1], 2u) << "the online slot's user";
  EXPECT_EQ(creates.last().r[4], kHostAddress);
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
