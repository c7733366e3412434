/*
 * Runs host starts, join starts, the change to host and the acceptance of a player against doubled
 * services, then reads the outcome from simulated guest memory. The base fixture puts a session
 * record at a fixed address and makes it current; the doubles return a player slot and write the
 * record state on which the code under test branches. A test first sets the shared net state, the
 * record or a fixture field, makes the call, and then checks mode, event flags, peer fields and
 * the recorded calls. The doubles with lambdas read the fixture's fields when they are called, so
 * a test can change a result after SetUp. The second fixture adds the conditions under which a
 * host admits or refuses a player.
 */
#include <cstring>

#include "net_replication/ordered_messages.h"
#include "net_replication/peer_flag_notify.h"
#include "consolelib/net_library.h"
#include "game/net_transport/system_link_bench.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/session_lifecycle.h"
#include "matchmaking/session_members.h"
#include "matchmaking/session_requests.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "net_records/net_player.h"
#include "net_records/net_object_records.h"
#include "lobby_control/lobby_cycle.h"
#include "net_transport/lobby_handlers.h"
#include "net_core/game_session.h"
#include "net_session/online_state.h"
#include "net_session/discovery.h"
#include "net_session/join_exchange.h"
#include "net_session/session_start.h"
#include "net_session/transport_classes.h"
#include "net_session/hosting.h"
#include "net_session/join_messages.h"
#include "net_transport/property_core.h"

namespace tb::test {
namespace {

class HostingTest : public SystemLinkBench {
 protected:
  static constexpr uint32_t kSlot = 0x5E900000, kRecord = 0x5E910000;
  void SetUp() override {
    SystemLinkBench::SetUp();
    // The double does the one effect of a teardown that the tests look at: it puts the mode back
    // to 0. A join that fails after its mode was set would otherwise still show that mode.
    teardowns_ = &Double(slots::NetSessionReset, [](PPCContext&, uint8_t* b) { NetState(b).mode = 0; });
    // The slot is read at the call, not at set-up, so a test that sets slot_ to 0 gets a lookup
    // that finds nobody.
    Double(slots::FindPlayerSlot, [this](PPCContext& c, uint8_t*) { c.r3.u64 = slot_; });
    DoubleReturning(slots::PrimaryPlayerSlot, kSlot);
    DoubleReturning(slots::PlayerSlotField1276, kSlot + 1276);
    DoubleReturning(slots::PlayerSlotUserId, 0x1234);
    DoubleReturning(slots::IsPlayerSlotOnline, 0);
    DoubleReturning(slots::NarrowNameCopy, 1);
    numbered_ = &DoubleReturning(slots::NetPlayerNumberAssign, 0);
    // These calls need no result here. The join link task and the join request are doubled again
    // below, the first to write a record state and the second to keep its recorder.
    for (rex::GuestFunctionSlot* s : SlotList{&slots::LocalUsersJoinCheck, &slots::LobbyModeEnter,
                                      &slots::PeerFlagSetAndNotify, &slots::SessionCreateForHost, &slots::OpenDatagramSocket,
                                      &slots::OpenBroadcastSocket, &slots::SessionJoinLinkTask, &slots::JoinRequestSend,
                                      &slots::LobbyHandlersNotify, &slots::LobbyHandlersRun, &slots::PropertySetBool})
      Double(*s);
    // Stands for the session work of a system link join: it leaves record_state_ in the word at
    // offset 8 of the record, which decides how the join goes on. With 4 the request goes out at
    // once, with 3 the join waits, and with 0 it is torn down.
    session_task_ = &Double(slots::SessionJoinLinkTask, [this](PPCContext&, uint8_t* b) { Store32(b, kRecord + 8, record_state_); });
    join_request_ = &Double(slots::JoinRequestSend);
    InstallFunctionTable();
    WriteU32(kCurrentSessionRecordPtr, kRecord);
    // The configuration a joiner passes is compared with this one, so JoinStart(kNetConfigValue)
    // counts as the same version.
    State().config = kNetConfigValue;
  }
  // The last argument, 1, picks system link; the online join test makes the same call with 0. The
  // first address comes back as the second argument of the session task.
  void JoinStart(uint32_t config) {
    Call(slots::SessionJoinStart, {0x5EA00000, 0x5EA00010, 0x5EA00020, config, 1});
  }
  // The defaults let a start succeed: a slot is found and the join link task reports a joined
  // session.
  uint32_t slot_ = kSlot, record_state_ = 4;
  CallRecorder *teardowns_ = nullptr, *numbered_ = nullptr, *session_task_ = nullptr, *join_request_ = nullptr;
};

// Mode 4 stands for the running game. The nonce is compared twice, against the planted 77 and
// against the first start's own value, so a fixed replacement would fail the second check.
TEST_F(HostingTest, AHostStartOverARunningGameTearsItDownFirstWithANewNonce) {
  State().mode = 4;
  State().join_nonce = 77;
  Call(slots::LobbyHostStart, {1, 0});
  EXPECT_EQ(teardowns_->count(), 1u);
  EXPECT_EQ(State().mode, 1);
  EXPECT_EQ(State().system_link, 1u);
  EXPECT_NE(State().join_nonce.get(), 77u);
  EXPECT_EQ(State().connect, kRecord);
  EXPECT_NE(Peer(base(), Own()).id_entry.key, kPeerIdInvalid) << "the host takes the first free id";
  EXPECT_EQ(Peer(base(), Own()).flag_b, 1);
  EXPECT_EQ(ReadU32(kLobbyManagerPtr), Own());
  const uint64_t first = State().join_nonce;
  // This start begins from mode 1, left by the first one, and must draw another nonce all the
  // same.
  Call(slots::LobbyHostStart, {1, 0});
  EXPECT_NE(State().join_nonce.get(), first);
}

// A match starts from the start values: the first two respawn values alike,
// the third its own, the respawn flag, word and per-life flags clear; on the
// host the player is admitted (2), on a joiner it waits for the host (0).
TEST_F(HostingTest, HostingAndJoiningPutEachLocalPlayersMatchFieldsBack) {
  constexpr uint32_t kPlayer = 0x5E920000, kClass = 0x5E930000;
  // The two defaults differ so that a swap shows: D2 (100) belongs in the first two respawn values
  // and D1 (0.25) in the third.
  WriteF32(kRecordDefaultD1, 0.25f);
  WriteF32(kRecordDefaultD2, 100.0f);
  // Class table entries are 4-byte guest addresses, so slot n lies at kClass + 4 * n. Both entries
  // need a callable function, because starting the match calls through the player's class.
  for (uint32_t slot : {kNetObjectFlagSlot, kNetObjectIdSetterSlot}) WriteU32(kClass + 4 * slot, StandIn([](PPCContext&, uint8_t*) {}));
  Double(slots::NetObjectAssignId);
  InstallFunctionTable();
  // Both passes use the same player, so each one dirties the fields again before its start;
  // otherwise the joiner pass could succeed on what the host pass had cleaned.
  for (const bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "joiner");
    rex::FillBytes(base(), kPlayer, 0, kNetPlayerSize);
    WriteU32(kPlayer, kClass);
    WriteU32(kPlayer + netplayer::kRecordId, 3);
    auto& r = NetRecordAt(base(), kPlayer);
    // Gives 1, 2 and 3, none of which equals an expected value, so a respawn value left alone is
    // noticed.
    for (uint32_t k = 0; k < 3; ++k) r.respawn[k] = 1.0f + static_cast<float>(k);
    r.respawn_flag = 1;
    WriteU32(kPlayer + netplayer::kRespawnWord, 9);
    for (uint32_t at : {netplayer::kUserGone, netplayer::kSpawnPending, netplayer::kSpawnPending + 1}) WriteU8(kPlayer + at, 1);
    // The host pass leaves mode 1 behind. Without this reset the joiner pass would begin over a
    // running session.
    State().mode = 0;
    Call(slots::ChildListAppend, {Own(), kPlayer});
    if (host) Call(slots::LobbyHostStart, {1, 0});
    else JoinStart(kNetConfigValue);
    EXPECT_EQ(r.respawn[0], 100.0f);
    EXPECT_EQ(r.respawn[1], 100.0f);
    EXPECT_EQ(r.respawn[2], 0.25f);
    EXPECT_EQ(r.respawn_flag, 0);
    EXPECT_EQ(ReadU32(kPlayer + netplayer::kRespawnWord), 0u);
    for (uint32_t at : {netplayer::kUserGone, netplayer::kSpawnPending, netplayer::kSpawnPending + 1})
      EXPECT_EQ(ReadU8(kPlayer + at), 0) << at;
    EXPECT_EQ(ReadU32(kPlayer + kNetObjectStateWord), host ? 2u : 0u);
    // Takes the player off the list again, so that the next pass does not append a child that is
    // already linked.
    Call(slots::ChildListRemove, {Own(), kPlayer});
  }
}

// The counter is dirtied before each start, with 5 and then 9; without the second write the join
// would pass on the zero the host start left.
TEST_F(HostingTest, HostingAndJoiningEachStartAFreshOrderedStream) {
  WriteU32(kOrderNext, 5);
  Call(slots::LobbyHostStart, {1, 0});
  EXPECT_EQ(ReadU32(kOrderNext), 0u);
  WriteU32(kOrderNext, 9);
  JoinStart(kNetConfigValue);
  EXPECT_EQ(ReadU32(kOrderNext), 0u);
}

// With no slot the start raises event flag 2 and marks it pending. The mode stays 0 and no player
// number is assigned, so the failure comes before any player is made.
TEST_F(HostingTest, AHostStartWithoutAPlayerSlotStopsWithEventTwo) {
  slot_ = 0;
  Call(slots::LobbyHostStart, {1, 3});
  EXPECT_EQ(State().mode, 0);
  EXPECT_EQ(State().event_flags[2], 1);
  EXPECT_EQ(State().pending, 1u);
  EXPECT_EQ(numbered_->count(), 0u);
}

TEST_F(HostingTest, AJoinToAnotherVersionRaisesElevenOrTwelveAndLeavesModeZero) {
  // A configuration one below this console's raises 11, one above it raises 12.
  for (const auto& [config, flag] : {std::pair{kNetConfigValue - 1, 11}, std::pair{kNetConfigValue + 1, 12}}) {
    State().event_flags[11] = State().event_flags[12] = 0;
    JoinStart(config);
    EXPECT_EQ(State().event_flags[flag], 1) << flag;
    // The two flags add up to 23, so 23 - flag is the other one: 12 when 11 is expected, 11 when
    // 12 is.
    EXPECT_EQ(State().event_flags[23 - flag], 0) << flag;
    EXPECT_EQ(State().mode, 0);
  }
  // The version is checked before any session work, so neither attempt reaches the join link task.
  EXPECT_EQ(session_task_->count(), 0u);
}

// Uses the default record state 4, the case in which the join request is sent within the start
// itself.
TEST_F(HostingTest, ASystemLinkJoinOpensTheHostsConnectionAndAsksAtOnceWhenTheSessionIsJoined) {
  JoinStart(kNetConfigValue);
  EXPECT_EQ(State().mode, 2);
  const uint32_t host = ReadU32(kLobbyManagerPtr);
  ASSERT_NE(host, 0u);
  EXPECT_NE(host, Own());
  // Connection 0 is a valid connection and -1 means none, hence the comparison with zero and not a
  // test for non-zero.
  EXPECT_GE(Peer(base(), host).connection, 0);
  EXPECT_EQ(Peer(base(), Own()).lobby_owner, 0);
  EXPECT_EQ(join_request_->count(), 1u);
  EXPECT_EQ(session_task_->last().r[1], 0x5EA00000u);
}

// State 0 after the join link task means failure, so the join is undone. State 3 is still in
// progress: the mode stays 2 and no request goes out yet. The second join starts from mode 0,
// which the teardown double left.
TEST_F(HostingTest, AJoinWhoseSessionIsNotReadyTearsDownAndOneStillCreatingWaits) {
  record_state_ = 0;
  JoinStart(kNetConfigValue);
  EXPECT_EQ(teardowns_->count(), 1u);
  EXPECT_EQ(State().mode, 0);
  record_state_ = 3;
  JoinStart(kNetConfigValue);
  EXPECT_EQ(State().mode, 2);
  EXPECT_EQ(join_request_->count(), 0u) << "the online state machine sends it once the session is ready";
}

TEST_F(HostingTest, AJoinWithoutAFreePeerRecordStopsWithEventTwo) {
  // Takes peer records until none is left; Take returns 0 when the pool is empty, so the loop
  // needs no body.
  while (Take(0, -1) != 0) {
  }
  JoinStart(kNetConfigValue);
  EXPECT_EQ(State().event_flags[2], 1);
  EXPECT_EQ(State().pending, 1u);
  EXPECT_EQ(join_request_->count(), 0u);
}

// The first call has no title address, so nothing is created, yet the old host user id is already
// cleared. The second call differs in that one flag and creates the session on the current record.
TEST_F(HostingTest, ASystemLinkHostCreatesItsSessionOnlyWithItsAddressKnown) {
  auto& created = Double(slots::SessionCreateForHost);
  InstallFunctionTable();
  State().host_user_id = 9;
  Call(slots::HostSessionSetup, {1, 1});
  EXPECT_EQ(created.count(), 0u);
  EXPECT_EQ(State().host_user_id, 0u);
  State().title_address_known = 1;
  Call(slots::HostSessionSetup, {1, 1});
  ASSERT_EQ(created.count(), 1u);
  EXPECT_EQ(created.last().r[0], kRecord);
  EXPECT_EQ(created.last().r[2], kNetStateBlock + 8);
}

// Three calls with one condition changed at a time: already host, then a record in state 0, then
// the same record in state 4 while the connections use it.
TEST_F(HostingTest, BecomingHostSwitchesToTheOtherRecordOnlyWhenTheOldOneServesTheConnections) {
  Double(slots::LobbyHandlersCallA);
  Double(slots::LobbyHandlersCallB);
  InstallFunctionTable();
  State().system_link = 1;
  Call(slots::BecomeHost);
  EXPECT_EQ(State().online_phase, 0u) << "a host does nothing, not even the phase";
  // Clears the owner flag, since a console that owns its lobby returns from BecomeHost without
  // doing anything.
  Peer(base(), Own()).lobby_owner = 0;
  WriteU32(kCurrentSessionRecordPtr, kSessionRecordA);
  State().connect = kSessionRecordA;
  WriteU32(kSessionRecordA + 8, 0);
  Call(slots::BecomeHost);
  EXPECT_EQ(ReadU32(kCurrentSessionRecordPtr), kSessionRecordA) << "an idle record is reused";
  EXPECT_EQ(State().online_phase, 1u);
  EXPECT_EQ(ReadU32(kLobbyManagerPtr), Own());
  // The call before made this console the host, so the flag has to be cleared again for the next
  // call to do any work.
  Peer(base(), Own()).lobby_owner = 0;
  WriteU32(kSessionRecordA + 8, 4);
  Call(slots::BecomeHost);
  EXPECT_EQ(ReadU32(kCurrentSessionRecordPtr), kSessionRecordB);
}

// The record the new session takes may still hold a session: that session
// is given up, and the record keeps its class (its deleting destructor
// would have left it the base class's operations).
TEST_F(HostingTest, BecomingHostGivesUpTheSessionLeftInTheRecordItTakes) {
  Double(slots::LobbyHandlersCallA);
  Double(slots::LobbyHandlersCallB);
  InstallFunctionTable();
  auto& deleted = Double(slots::SessionDeleteRequest);
  State().system_link = 1;
  Peer(base(), Own()).lobby_owner = 0;
  // Record A is in state 4 and serves the connections, which forces the switch to record B.
  WriteU32(kCurrentSessionRecordPtr, kSessionRecordA);
  State().connect = kSessionRecordA;
  WriteU32(kSessionRecordA + 8, 4);
  WriteU32(kSessionRecordB, kSessionRecordClass);
  // A non-zero state marks B as still holding a session, the one that has to be given up before B
  // is used.
  WriteU32(kSessionRecordB + 8, 2);
  Call(slots::BecomeHost);
  ASSERT_EQ(ReadU32(kCurrentSessionRecordPtr), kSessionRecordB);
  ASSERT_EQ(deleted.count(), 1u);
  EXPECT_EQ(deleted.last().r[0], kSessionRecordB);
  EXPECT_EQ(ReadU32(kSessionRecordB), kSessionRecordClass);
}

// Covers both reasons to hold back: first a record in state 0, then one in state 2 whose byte at
// offset 16 is still zero. Neither may reach the slot configuration call.
TEST_F(HostingTest, OptionsAreNotRefreshedBeforeASessionHasItsKey) {
  auto& config = Double(slots::SessionSlotConfigSet);
  InstallFunctionTable();
  WriteU32(kRecord + 8, 0);
  Call(slots::SessionOptionsRefresh);
  WriteU32(kRecord + 8, 2);
  WriteU8(kRecord + 16, 0);
  Call(slots::SessionOptionsRefresh);
  EXPECT_EQ(config.count(), 0u);
}

TEST_F(HostingTest, AnOnlineJoinPassesTheSessionSettingsInTheirPositions) {
  constexpr uint32_t kRecordTable = 0x5E920000;
  WriteU32(kRecord, kRecordTable);
  auto& contexts = Double(slots::SessionUsersContextSet);
  const uint32_t context_op = StandIn([](PPCContext&, uint8_t*) {});
  WriteU32(kRecordTable + 4 * kSlotUserContext, context_op);
  WriteU32(kLobby + 1044, kLimitTable);  // the ranked option reads non-zero
  WriteU32(kSlot + offsetof(PlayerSlot, user_index), 2);
  DoubleReturning(slots::FindOnlinePlayerSlot, kSlot);
  std::vector<uint32_t> stacked;
  // The first eight integer arguments travel in r3 to r10 and the rest on the caller's stack.
  // Those from the ninth on are therefore collected during the call, while that frame still
  // exists. The double then sets state 3 so that the join goes on.
  auto& settings = Double(slots::SessionSettingsApply, [&](PPCContext& c, uint8_t* b) {
    for (unsigned p = 9; p <= 15; ++p) stacked.push_back(StackArgument(b, c, p));
    Store32(b, kRecord + 8, 3);
  });
  auto& opened = Double(slots::SessionSetOpen);
  InstallFunctionTable();
  Call(slots::SessionJoinStart, {0x5EA00000, 0x5EA00010, 0x5EA00020, kNetConfigValue, 0});
  ASSERT_EQ(settings.count(), 1u);
  const RecordedCall& r = settings.last();
  // r[0] is r3, so r[1] is the second argument: here the slot's user index, 2.
  EXPECT_EQ(r.r[1], 2u);
  EXPECT_EQ(r.r[2], 0x5EA00000u);
  EXPECT_EQ(r.r[5], 1u);
  EXPECT_EQ(r.r[7], 1u);
  // The values are arguments 9 to 15 in order, so the 64 is the fourteenth. Comparing the whole
  // list catches an argument that has moved by one place.
  EXPECT_EQ(stacked, (std::vector<uint32_t>{1, 1, 0, 0, 0, 64, 0}));
  EXPECT_EQ(contexts.count(), 1u);
  EXPECT_EQ(opened.last().r[1], 1u);
  EXPECT_EQ(State().mode, 2);
  EXPECT_EQ(State().system_link, 0u);
}

// An online host gives its session the name the copy left, as the record's
// four name properties (0x10000002 on) take it, each word's bytes lowest first.
TEST_F(HostingTest, AnOnlineHostGivesItsSessionThePlayersName) {
  constexpr uint32_t kRecordTable = 0x5E920000;
  WriteU32(kRecord, kRecordTable);
  Double(slots::SessionUsersContextSet);
  WriteU32(kRecordTable + 4 * kSlotUserContext, StandIn([](PPCContext&, uint8_t*) {}));
  // Filled with dashes, so a property that is never set shows up as dashes and not as the zero
  // padding expected after the name.
  std::string named(16, '-');
  WriteU32(kRecordTable + 4 * kSlotUserProperty, StandIn([&](PPCContext& c, uint8_t* b) {
    // The subtraction is unsigned: an id below 0x10000002 wraps to a huge number and is dropped by
    // the k >= 4 test, just like an id above the four name properties.
    const uint32_t k = c.r5.u32 - 0x10000002u;
    if (c.r3.u32 != kRecord || c.r4.u32 != 2 || c.r6.u32 != 4 || k >= 4) return;
    // Takes the lowest byte first. For "Kay" the first word is 0x0079614B, which gives 4B, 61, 79
    // and 00, the letters K, a, y and the terminator.
    for (uint32_t i = 0; i < 4; ++i) named[4 * k + i] = static_cast<char>(Load32(b, c.r7.u32) >> (8 * i));
  }));
  WriteU32(kSlot + offsetof(PlayerSlot, user_index), 2);
  DoubleReturning(slots::FindOnlinePlayerSlot, kSlot);
  auto& copies = Double(slots::NarrowNameCopy, [](PPCContext& c, uint8_t* b) {
    // The initialiser zeroes the rest of the array, so the copy leaves clean padding behind the
    // name.
    char name[kNetPlayerNameBytes] = "Kay";
    std::memcpy(rex::GuestToHost(b, c.r4.u32), name, sizeof(name));
    c.r3.u64 = 1;
  });
  Double(slots::SessionSetOpen);
  InstallFunctionTable();
  Call(slots::HostSessionSetup, {0, 1});
  ASSERT_EQ(copies.count(), 1u);
  EXPECT_EQ(copies.last().r[0], kSlot + 1276);
  EXPECT_EQ(copies.last().r[2], kNetPlayerNameBytes);
  // Three letters and thirteen zeros make up the sixteen bytes of the four properties.
  EXPECT_EQ(named, std::string("Kay") + std::string(13, '\0'));
}

// Sets up a host that can accept a player: the session has not started, the lobby has room and no
// existing player is found for the user. A test turns off one or more of these to get a refusal.
class PeerJoinAcceptTest : public HostingTest {
 protected:
  void SetUp() override {
    HostingTest::SetUp();
    Double(slots::SessionStateBelow3Test, [this](PPCContext& c, uint8_t*) { c.r3.u64 = below3_; });
    Double(slots::LobbyHasRoom, [this](PPCContext& c, uint8_t*) { c.r3.u64 = room_; });
    DoubleReturning(slots::NetObjectFindByUserWord, 0);
    InstallFunctionTable();
  }
  // Returns the guest address of the accepted player, or 0 when the user is refused.
  uint32_t Accept() { return Call(slots::PeerJoinAccept, {1, 0x55, 1, 0x5EA00000}).u32(); }
  // The flags form one array with kNetEventFlagCount entries per user, so this reads reason r in
  // row 1.
  uint8_t Reason(uint32_t r) { return State().user_event_flags[1 * kNetEventFlagCount + r]; }
  uint32_t below3_ = 1, room_ = 1;
};

// Both obstacles are present at first, and reason 7 must win with reason 1 untouched. With below3_
// back at 1 the full lobby is what remains, and reason 1 is raised.
TEST_F(PeerJoinAcceptTest, ARunningGameGivesReasonSevenEvenWhenTheLobbyIsFull) {
  below3_ = 0;
  room_ = 0;
  EXPECT_EQ(Accept(), 0u);
  EXPECT_EQ(Reason(7), 1);
  EXPECT_EQ(Reason(1), 0);
  below3_ = 1;
  EXPECT_EQ(Accept(), 0u);
  EXPECT_EQ(Reason(1), 1);
  EXPECT_EQ(numbered_->count(), 0u);
}

// The accepted user's player takes the first tracked id and is admitted (2),
// so the id map hands it out at once.
TEST_F(PeerJoinAcceptTest, AnAcceptedPlayerTakesTheFirstTrackedIdAndIsAdmitted) {
  constexpr uint32_t kPlayer = 0x5E920000, kClass = 0x5E930000;
  rex::FillBytes(base(), kPlayer, 0, kNetPlayerSize);
  WriteU32(kPlayer, kClass);
  std::vector<uint32_t> ids;
  // r3 holds the object and r4 the id, so the list records each id the player is given; a second
  // assignment would make the comparison fail.
  WriteU32(kClass + 4 * kNetObjectIdSetterSlot, StandIn([&ids](PPCContext& c, uint8_t*) { ids.push_back(c.r4.u32); }));
  WriteU32(kClass + 4 * kNetObjectFlagSlot, StandIn([](PPCContext&, uint8_t*) {}));
  numbered_ = &DoubleReturning(slots::NetPlayerNumberAssign, kPlayer);
  DoubleReturning(slots::TrackedIdFirstGet, 17);
  Double(slots::NetObjectAssignId);
  Double(slots::NetMarkFlagSet);
  InstallFunctionTable();
  EXPECT_EQ(Accept(), kPlayer);
  EXPECT_EQ(ids, std::vector<uint32_t>{17});
  EXPECT_EQ(ReadU32(kPlayer + netplayer::kState), 2u);
}

// Every admitted peer with a connection hears of the new player, the one on
// connection 0 too; a peer not yet admitted or without a connection does not.
TEST_F(PeerJoinAcceptTest, TheAcceptedPlayerIsAnnouncedToEveryAdmittedPeerWithAConnection) {
  constexpr uint32_t kPlayer = 0x5E920000, kClass = 0x5E930000;
  rex::FillBytes(base(), kPlayer, 0, kNetPlayerSize);
  WriteU32(kPlayer, kClass);
  WriteU32(kClass + 4 * kNetObjectIdSetterSlot, StandIn([](PPCContext&, uint8_t*) {}));
  WriteU32(kClass + 4 * kNetObjectFlagSlot, StandIn([](PPCContext&, uint8_t*) {}));
  DoubleReturning(slots::NetPlayerNumberAssign, kPlayer);
  DoubleReturning(slots::TrackedIdFirstGet, 17);
  Double(slots::NetObjectAssignId);
  Double(slots::NetMarkFlagSet);
  auto& made = Double(slots::PlayerAnnounceMessageInit);
  InstallFunctionTable();
  // Each pair is a connection and whether its peer is admitted. The peer id is the connection plus
  // 10, which keeps it valid for connection -1 too (9). Only the first two pairs meet both
  // conditions.
  for (auto [connection, admitted] : {std::pair{0, 1}, {2, 1}, {3, 0}, {-1, 1}})
    Peer(base(), Join(connection, static_cast<uint32_t>(connection + 10))).flag_a = static_cast<uint8_t>(admitted);
  EXPECT_EQ(Accept(), kPlayer);
  std::vector<int32_t> told;
  for (const auto& q : QueuedMessages()) told.push_back(q.connection);
  EXPECT_EQ(told, (std::vector<int32_t>{0, 2}));
  ASSERT_EQ(made.count(), 2u);
  EXPECT_EQ(made.last().r[1], kPlayer);
}

}  // namespace
}  // namespace tb::test
