/*
 * Drives the online state machine on a clock the tests set themselves and checks its modes,
 * phases, deadlines and raised flags. The fixtures put recording doubles in place of the routines
 * around it; a test fills state fields, session records and peer properties, runs a frame or a
 * single step, then reads the state and the recorded calls back. Fixtures build on one another: a
 * derived SetUp runs its base's first, adds doubles and installs the function table again.
 * Recorders accumulate within a test, so counts are totals or are compared with a count taken
 * before the frame.
 */
#include <cstring>
#include <string>

#include "consolelib/net_qos.h"
#include "front_end_setup/front_end_setup.h"
#include "game/net_transport/online_bench.h"
#include "stage_words/stage_words.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/session_record.h"
#include "net_core/lobby_manager.h"
#include "net_core/game_session.h"
#include "net_replication/lobby_link_messages.h"
#include "net_session/join_exchange.h"
#include "net_session/session_start.h"
#include "matchmaking/session_search.h"
#include "matchmaking/session_members.h"
#include "matchmaking/session_requests.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_records.h"
#include "net_session/peer_removal.h"
#include "net_session/hosting.h"
#include "net_session/online_state_machine.h"
#include "net_transport/system_link.h"
#include "net_replication/session_player_list.h"
#include "net_replication/peer_flag_notify.h"
#include "net_transport/lobby_handlers.h"
#include "net_transport/net_messages.h"
#include "net_transport/property_sync.h"
#include "net_session/leaving.h"

namespace tb::test {
namespace {

// The online state machine with every step it runs beside its own as a
// double: the frame, the front end and the peers' passes.
class OnlineStateTest : public OnlineBench {
 protected:
  void SetUp() override {
    OnlineBench::SetUp();
    for (auto* s : SlotList{&slots::TimeSyncUpdate, &slots::SessionOptionsRefresh, &slots::QosListenUpdate, &slots::QosSearchUpdate,
                    &slots::QosHostProbeUpdate, &slots::SessionHandle, &slots::BandwidthProbeUpdate, &slots::TalkerListsUpdate,
                    &slots::PeerAdmissionStep, &slots::PeerLinkUpkeep,
                    &slots::SessionPlayerListBuild, &slots::SetFrontEndNoticeByte, &slots::SetFrontEndNetState,
                    &slots::LobbyHandlersPendingSet, &slots::SessionSetOpen, &slots::SessionDeleteRequest})
      Double(*s);
    // Stands for the whole teardown but clears just these four fields. Event flags and the pending
    // request survive it, so a test can still read why the session ended; one that goes on
    // afterwards has to set mode again.
    teardowns_ = &Double(slots::NetSessionReset, [](PPCContext&, uint8_t* b) {
      auto& s = NetState(b);
      s.mode = 0;
      s.online_phase = 0;
      s.host_migration = 0;
      s.connect = 0;
    });
    leaves_ = &Double(slots::NetLeaveAnnounce);
    joins_ = &Double(slots::JoinRequestSend);
    next_stage_ = &Double(slots::SetNextStage);
    elections_ = &Double(slots::PeerOrderCheck);
    become_host_ = &Double(slots::BecomeHost);
    // Keeps the one effect of a removal that later steps depend on: the record leaves the slot
    // list, so it is not met again when the linked peers are walked. r3 still holds the record's
    // address here.
    removes_ = &Double(slots::PeerRemove, [](PPCContext& c, uint8_t* b) { slots::SlotListUnlink.Call(c, b,
                                                                                                     c.r3.u32); });
    queued_ = &Double(slots::NetMessageQueue);
    // Captures this rather than a value, so a test changes the stage between frames by assigning
    // stage_, without a new double.
    Double(slots::CurrentStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stage_; });
    Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::PlayerSlotOnlineFlag, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // Comes after the doubles above. A test that adds another double later calls this again before
    // it runs the code.
    InstallFunctionTable();
    WriteU32(kCurrentSessionRecordPtr, kSessionRecordA);
    // Both deadlines begin at the unstarted mark, so a test can tell a deadline that was never
    // started from one that has passed.
    for (uint32_t w : {kSessionEntryDeadline, kSessionSyncDeadline}) WriteF32(w, kDeadlineUnstarted);
  }
  // The QoS state is dropped first because that call still works on base(), which belongs to the
  // fixture below.
  void TearDown() override {
    netlib::ForgetQos(base());
    OnlineBench::TearDown();
  }
  // Times of the test count from well after the clock's base.
  static constexpr uint64_t kT0 = 100000;
  // Test times are milliseconds after kT0, scaled by 1000 for the clock: At(100) passes (100000 +
  // 100) * 1000 = 100100000.
  void At(uint64_t ms) { SetTime((kT0 + ms) * 1000); }
  void Frame(uint64_t ms) {
    At(ms);
    Call(slots::OnlineStateUpdate);
  }
  // Asks the tested code's own clock routine, so an expected deadline has the same base and float
  // rounding as the stored one. It also moves the clock and leaves it there, so the Frame, Step or
  // At that follows must set the time it wants.
  float Seconds(uint64_t ms) {
    At(ms);
    return Call(slots::NetTimeElapsedSeconds).f32();
  }
  void Flag(uint32_t i) { State().event_flags[i] = 1; }
  // Fixed to record A, whatever kCurrentSessionRecordPtr says. After a session change has moved
  // the pointer to record B, this still returns A.
  SessionRecord& Current() { return SessionAt(base(), kSessionRecordA); }
  uint32_t stage_ = 3;
  CallRecorder *teardowns_, *leaves_, *joins_, *next_stage_, *elections_, *become_host_, *removes_, *queued_;
};

// Flags 14, 15 and 18 lead back to the front end, while 13 and 19 on either side do not. In the
// first case flag 2 is lower than 15 and asks for nothing, so 15 is not acted on. Flag 18 raised
// while already at the front end stage asks for nothing either.
TEST_F(OnlineStateTest, OnlyTheLowestRaisedFlagDecidesTheReturnToTheFrontEnd) {
  State().multiplayer = 1;
  struct Case {
    std::vector<uint32_t> flags;
    uint32_t stage;
    bool returns;
  } cases[] = {{{2, 15}, 3, false}, {{15}, 3, true}, {{14}, 3, true}, {{18}, 3, true}, {{19}, 3, false},
               {{18}, kFrontEndStage, false}, {{13}, 3, false}};
  for (const auto& c : cases) {
    // Raised flags outlast a frame, so without this a low flag from an earlier case would decide
    // the later ones.
    std::fill(std::begin(State().event_flags), std::end(State().event_flags), 0);
    for (uint32_t f : c.flags) Flag(f);
    stage_ = c.stage;
    const size_t before = next_stage_->count();
    Frame(1000);
    EXPECT_EQ(next_stage_->count() > before, c.returns) << c.flags[0] << " at stage " << c.stage;
    if (next_stage_->count() > before) {
      EXPECT_EQ(next_stage_->last().r[0], kFrontEndStage);
    }
  }
}

// The end is asked for each frame until the stage switches, and said once.
TEST_F(OnlineStateTest, TheEndOfTheGameIsLoggedOnlyUntilTheFrontEndIsAskedFor) {
  State().multiplayer = 1;
  stage_ = 3;
  Flag(15);
  LogCapture log;
  // Counts matching lines over the whole capture, so an unchanged total after the second frame
  // means that frame logged nothing.
  auto said = [&] {
    size_t n = 0;
    for (const auto& line : log.lines()) n += line.find("the network game ended (event 15)") != std::string::npos;
    return n;
  };
  // SetNextStage is a double, so the test writes the next-stage word itself: -1 while no stage has
  // been asked for, then the front end as if the request had been stored.
  WriteU32(game_main::kNextStage, static_cast<uint32_t>(-1));
  Frame(1000);
  EXPECT_EQ(said(), 1u);
  WriteU32(game_main::kNextStage, static_cast<uint32_t>(kFrontEndStage));
  Frame(1100);
  EXPECT_EQ(said(), 1u);
  EXPECT_EQ(next_stage_->count(), 2u) << "asked again each frame";
}

TEST_F(OnlineStateTest, ADownedLinkEndsAMultiplayerGameWithFlag18) {
  State().mode = 4;
  State().multiplayer = 1;
  // This first frame records the link as up, so the next one sees it go down rather than find it
  // down from the start.
  Frame(100);
  EXPECT_EQ(State().ethernet_link_up, 1);
  netlib::SetEthernetLink(base(), false);
  Frame(200);
  EXPECT_EQ(State().event_flags[kFlagLinkDown], 1);
  EXPECT_EQ(teardowns_->count(), 1u);
  // Outside multiplayer the byte follows the link and nothing else happens.
  netlib::SetEthernetLink(base(), true);
  // The teardown double zeroed mode, so the session is put back before the second half. The frame
  // at 300 sees the link up again, which makes the drop before the frame at 400 a new one.
  State().mode = 4;
  State().multiplayer = 0;
  Frame(300);
  netlib::SetEthernetLink(base(), false);
  Frame(400);
  EXPECT_EQ(State().ethernet_link_up, 0);
  EXPECT_EQ(teardowns_->count(), 1u);
}

TEST_F(OnlineStateTest, TheHostingUserMustStaySignedInOnline) {
  State().mode = 4;
  State().host_user_id = 0;
  Frame(100);
  EXPECT_EQ(teardowns_->count(), 0u) << "no hosting user: no check";
  State().host_user_id = 0x1234;
  // An answer of 0 from the slot lookup means that user 0x1234 has no player slot here, which the
  // frame treats as the hosting user being gone.
  Double(slots::FindPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  InstallFunctionTable();
  Frame(200);
  EXPECT_EQ(State().event_flags[kFlagHostGone], 1);
  EXPECT_EQ(teardowns_->count(), 1u);
}

// The deadline is 5000 ms: a frame at 4999 keeps the join going and one at 5000 ends it, so the
// comparison includes equality.
TEST_F(OnlineStateTest, AJoinRequestDeadlineEqualToNowHasPassed) {
  for (uint64_t ms : {4999u, 5000u}) {
    State().mode = 3;
    // The deadline comes from the same clock routine the frame reads, so at 5000 ms the two floats
    // are equal and the edge itself is tested.
    WriteF32(kJoinDeadline, Seconds(5000));
    const size_t before = teardowns_->count();
    Frame(ms);
    EXPECT_EQ(teardowns_->count() > before, ms == 5000) << ms;
  }
  EXPECT_EQ(State().event_flags[kFlagJoinFailed], 1);
}

// Covers the session record's answer in both waiting modes. Mode 1 stays while the record is
// creating, becomes 4 once it is hosting, and ends with kFlagHostGone when the record is empty;
// mode 2 stays while joining and ends with kFlagJoinFailed on an empty record. The 0 expected in
// mode_after is written by the teardown double.
TEST_F(OnlineStateTest, HostingAndJoiningFollowTheSessionRecord) {
  struct Case {
    int32_t mode;
    uint32_t session_state;
    int32_t mode_after;
    uint32_t flag;  // 0: none
  } cases[] = {{1, kSessionCreating, 1, 0}, {1, kSessionHosting, 4, 0}, {1, kSessionNone, 0, kFlagHostGone},
               {2, kSessionJoining, 2, 0}, {2, kSessionNone, 0, kFlagJoinFailed}};
  for (const auto& c : cases) {
    std::fill(std::begin(State().event_flags), std::end(State().event_flags), 0);
    State().mode = c.mode;
    Current().state = c.session_state;
    Frame(100);
    EXPECT_EQ(State().mode, c.mode_after) << c.mode << " " << c.session_state;
    // Both flags are checked in every case, so raising the wrong one fails as well as raising
    // none; a case with flag 0 expects both clear.
    for (uint32_t f : {kFlagHostGone, kFlagJoinFailed})
      EXPECT_EQ(State().event_flags[f], f == c.flag ? 1 : 0) << c.mode << " " << c.session_state << " flag " << f;
  }
  // Joined: the request goes and the join stands.
  std::fill(std::begin(State().event_flags), std::end(State().event_flags), 0);
  State().mode = 2;
  Current().state = kSessionJoined;
  const size_t teardowns = teardowns_->count();
  Frame(200);
  EXPECT_EQ(joins_->count(), 1u);
  EXPECT_EQ(State().mode, 2);
  EXPECT_EQ(State().event_flags[kFlagJoinFailed], 0);
  EXPECT_EQ(teardowns_->count(), teardowns);
}

TEST_F(OnlineStateTest, AClientStartsItsDeadlineThenLeavesWhenItPasses) {
  const uint32_t host = Remote(1, 1);
  // Moving the active mark from the own record to the remote one makes this console a client of
  // that host.
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  State().mode = 4;
  Frame(1000);
  EXPECT_FLOAT_EQ(ReadF32(kSessionEntryDeadline), Seconds(1000) + kSessionEntrySeconds);
  // Unlike the join request's deadline, this one has to be exceeded. Started by the frame at 1000
  // ms, it still holds at 61000 and has passed at 61100.
  Frame(61000);
  EXPECT_EQ(leaves_->count(), 0u) << "at the deadline itself it has not passed ";
  Frame(61100);
  EXPECT_EQ(leaves_->count(), 1u);
  EXPECT_EQ(State().event_flags[kFlagJoinFailed], 1);
  // Introduced and synchronised: no deadline at all.
  Peer(base(), Own()).flag_a = Peer(base(), Own()).flag_c = 1;
  // Far beyond the old deadline, yet the leave count stays at 1: with flag_a and flag_c set on the
  // own record no entry deadline is enforced, and the sync deadline is never started.
  Frame(200000);
  EXPECT_EQ(leaves_->count(), 1u);
  EXPECT_FLOAT_EQ(ReadF32(kSessionSyncDeadline), kDeadlineUnstarted);
  // The lobby's dismissal makes it leave with flag 9.
  value_[Lobby(kLobbyDismissalProperty)] = 1;
  Frame(200100);
  EXPECT_EQ(value_[Lobby(kLobbyLeftProperty)], 1u);
  EXPECT_EQ(State().event_flags[kFlagDismissed], 1);
}

// One phase step is taken per frame: 1 to 2, then 2 to 5 because no peer has to be waited for,
// then 5 to 0 on commit.
TEST_F(OnlineStateTest, ANewHostWithNoPeersPassesPhase2AtOnceAndCommitsNext) {
  Host();
  Current().state = kSessionHosting;
  // Set after Host(), which puts online_phase back to 0.
  State().online_phase = 1;
  Frame(100);
  EXPECT_EQ(State().online_phase, 2u);
  Frame(200);
  EXPECT_EQ(State().online_phase, 5u) << "all-ready with no peer";
  EXPECT_EQ(State().connect, kSessionRecordA);
  State().migration_peers = 1;
  Frame(300);
  EXPECT_EQ(State().online_phase, 0u) << "committed";
  EXPECT_EQ(State().host_migration, 0u);
}

TEST_F(OnlineStateTest, PeersThatFailOrStayShortAreRemovedAndTheRestSwitch) {
  Host();
  Current().state = kSessionHosting;
  // The id bytes run from 0x30 to 0x37 and the key bytes from 0x90 to 0x9F. No value occurs in
  // both, so a message with the two mixed up or shifted by a byte fails the comparisons below.
  for (uint32_t i = 0; i < 8; ++i) Current().info.id[i] = static_cast<uint8_t>(0x30 + i);
  for (uint32_t i = 0; i < 16; ++i) Current().info.key[i] = static_cast<uint8_t>(0x90 + i);
  const uint32_t a = Remote(1, 1), b = Remote(2, 2), c = Remote(3, 3);
  State().online_phase = 1;
  Frame(1000);
  for (uint32_t p : {a, b, c}) EXPECT_EQ(Peer(base(), p).hand_over_state, kHandOverKeySent);
  // An assertion rather than an expectation, because the loop and last() below read these recorded
  // messages.
  ASSERT_EQ(queued_->count(), 3u) << "a key message each";
  // Each is resent every 300 ms for as long as it takes.
  for (const auto& call : queued_->calls) {
    const uint32_t d = View<NetMessage>(base(), static_cast<uint32_t>(call.r[0])).delivery;
    // The delivery field is a guest address used for the views that follow, so a zero has to stop
    // the test here.
    ASSERT_NE(d, 0u);
    EXPECT_EQ(View<NetDeliveryRecord>(base(), d).resend_interval, 300);
    EXPECT_EQ(View<NetDeliveryRecord>(base(), d).lifetime, -1);
  }
  const auto& key = View<SessionJoinInfoMessage>(base(), queued_->last().r[0]);
  EXPECT_EQ(key.header.class_word, ReadU32(kSessionJoinInfoClassWord));
  EXPECT_EQ(std::memcmp(key.session_id, Current().info.id, 8), 0);
  EXPECT_EQ(std::memcmp(key.session_key, Current().info.key, 16), 0);
  EXPECT_EQ(std::memcmp(key.second_session_id, Current().info.id, 8), 0) << "no connect record: the current one";
  // Now a is ready, b is ready but also listed as failed, and c still has just the key. The
  // failure outweighs the state b reached: b is removed and does not get the switch.
  Peer(base(), a).hand_over_state = kHandOverJoined;
  Peer(base(), b).hand_over_state = kHandOverJoined;
  failed_ = {b};  // reached 4, then lost its connection in the same frame
  Frame(2000);
  EXPECT_EQ(State().online_phase, 2u) << "c is still short within the time-out";
  // The keys went out in the frame at 1000, so c has been short for 5000 ms and is dropped. That
  // leaves a as the one peer to wait for, and since it has joined, the same frame moves on to
  // phase 5 and sends it the switch.
  Frame(1000 + 5000);
  EXPECT_EQ(removes_->count(), 2u) << "b when it failed, c at the time-out";
  EXPECT_EQ(State().online_phase, 5u);
  EXPECT_EQ(Peer(base(), a).hand_over_state, kHandOverSwitchSent);
}

TEST_F(OnlineStateTest, ARequestedTeardownHappensAtTheEndOfTheFrame) {
  State().mode = 3;
  // A deadline a million seconds out cannot pass during the test, so the teardown can come from
  // the pending request alone.
  WriteF32(kJoinDeadline, 1.0e6f);
  State().pending = 1;
  Frame(100);
  EXPECT_EQ(teardowns_->count(), 1u);
  // The teardown double does not touch pending, so this zero shows that the frame itself consumes
  // the request.
  EXPECT_EQ(State().pending, 0u);
}

// Runs the migration step directly, without the rest of the frame, against remote peers that count
// as usable.
class HostMigrationTest : public OnlineStateTest {
 protected:
  // The flag_c byte is what makes a peer count as usable in the migration; a record from Remote
  // alone would be left out of the waits and the quorum.
  uint32_t Usable(int32_t connection, uint32_t id) {
    const uint32_t r = Remote(connection, id);
    Peer(base(), r).flag_c = 1;
    return r;
  }
  void Step(uint64_t ms) {
    At(ms);
    Call(slots::HostMigrationStep);
  }
};

// A claim by a peer settles the matter without an election: a and c claim, both get the accept
// property, b gets none, and c, the last one met, becomes the chosen host. The migration goes from
// state 1 straight to 5.
TEST_F(HostMigrationTest, EveryClaimantIsAcceptedAndTheLastBecomesTheAux) {
  const uint32_t a = Usable(1, 1), b = Usable(2, 2), c = Usable(3, 3);
  value_[PeerProp(a, kPeerHostElectProperty)] = 1;
  value_[PeerProp(c, kPeerHostElectProperty)] = 1;
  State().host_migration = 1;
  Step(100);
  EXPECT_EQ(value_[PeerProp(a, kPeerHostAcceptProperty)], 1u);
  EXPECT_EQ(value_[PeerProp(c, kPeerHostAcceptProperty)], 1u);
  EXPECT_EQ(value_[PeerProp(b, kPeerHostAcceptProperty)], 0u);
  EXPECT_EQ(Call(slots::LobbyAuxGet).u32(), c);
  EXPECT_EQ(State().host_migration, 5u);
  EXPECT_EQ(elections_->count(), 0u);
}

TEST_F(HostMigrationTest, TheElectionWaitsForEveryonesMigrationFlagOrTheTimeOut) {
  const uint32_t a = Usable(1, 1), b = Usable(2, 2);
  value_[PeerProp(a, kPeerMigrationProperty)] = 1;
  State().host_migration = 1;
  // Backdates the start of the phase to 1000 ms, from which the five second time-out is measured.
  // It has to be exceeded: 5000 ms after the stamp is still waiting, 5100 is not.
  WriteF32(kPhaseStamp, Seconds(1000));
  Step(1000 + 5000);
  EXPECT_EQ(elections_->count(), 0u) << "b has not joined the migration; the time-out has not passed";
  Step(1000 + 5100);
  EXPECT_EQ(elections_->count(), 1u);
  value_[PeerProp(b, kPeerMigrationProperty)] = 1;
  // The doubled election does not move the migration on, so the next step can ask again and the
  // count rises to 2.
  Step(1000 + 5200);
  EXPECT_EQ(elections_->count(), 2u) << "every usable peer migrating: at once";
}

TEST_F(HostMigrationTest, APeerThatNeverAcceptsIsRemovedAfterTheTimeOut) {
  const uint32_t a = Usable(1, 1), b = Usable(2, 2);
  // The pair is a property and the peer reporting it: a reports this console's accept property as
  // 1, while b has no such entry and so has not accepted.
  reported_[{PeerProp(Own(), kPeerHostAcceptProperty), a}] = 1;
  State().host_migration = 2;
  WriteF32(kPhaseStamp, Seconds(1000));
  // Two seconds after the stamp b is still waited for; at 6100, 5.1 seconds after it, b is removed
  // and this console becomes host with a alone.
  Step(3000);
  EXPECT_EQ(become_host_->count(), 0u);
  Step(6100);
  ASSERT_EQ(removes_->count(), 1u);
  EXPECT_EQ(removes_->last().r[0], b);
  EXPECT_EQ(removes_->last().r[1], 0u) << "without announcement";
  EXPECT_EQ(become_host_->count(), 1u);
  EXPECT_EQ(State().host_migration, 4u);
}

struct QuorumCase {
  uint32_t counted, usable;  // usable includes this console
  uint32_t flag;             // 0: the game goes on
};
class QuorumTest : public HostMigrationTest, public ::testing::WithParamInterface<QuorumCase> {};

TEST_P(QuorumTest, TooFewUsablePeersEndTheGame) {
  const QuorumCase c = GetParam();
  // The own record counts toward the quorum as well, so it needs the flag too. The loop below
  // therefore starts at 1: usable = 3 adds two remote peers, on connections 1 and 2.
  Peer(base(), Own()).flag_c = 1;
  for (uint32_t i = 1; i < c.usable; ++i) Usable(static_cast<int32_t>(i), i);
  State().migration_peers = c.counted;
  EXPECT_EQ(Call(slots::MigrationQuorumCheck).u32(), c.flag == 0 ? 1u : 0u);
  EXPECT_EQ(teardowns_->count(), c.flag == 0 ? 0u : 1u);
  if (c.flag != 0) {
    EXPECT_EQ(State().event_flags[c.flag], 1);
  }
}

// The game goes on when at least half of the counted peers are usable: 2 of 4 and 3 of 6 pass, 2
// of 6 and 1 of 4 do not. The flag also tells the failures apart, with kFlagHostGone where this
// console is the one usable peer left.
INSTANTIATE_TEST_SUITE_P(Counts, QuorumTest,
                         ::testing::Values(QuorumCase{6, 2, kFlagSessionChangeFailed}, QuorumCase{4, 1, kFlagHostGone},
                                           QuorumCase{4, 2, 0}, QuorumCase{6, 3, 0}));

// An acknowledgement that arrives while the peer is still at kHandOverJoined leaves it there, so a
// peer cannot count as switched before it was told to switch.
TEST_F(HostMigrationTest, TheSwitchAcknowledgementCountsOnlyAfterTheSwitchWasSent) {
  const uint32_t a = Usable(1, 1);
  for (int32_t before : {kHandOverJoined, kHandOverSwitchSent}) {
    Peer(base(), a).hand_over_state = before;
    Call(slots::AddressSwitchAckApply, {1});
    EXPECT_EQ(Peer(base(), a).hand_over_state, before == kHandOverSwitchSent ? kHandOverSwitched : before);
  }
  // Connection -1 passed as an unsigned word; what is tested is that the call returns.
  Call(slots::AddressSwitchAckApply, {0xFFFFFFFF});
}

// Connection 0 is a valid link and must not be taken for "no connection". The peer's id is 4, so a
// lookup by id instead of connection would not find it.
TEST_F(HostMigrationTest, TheSwitchAcknowledgementCountsOnConnectionZero) {
  const uint32_t a = Usable(0, 4);
  Peer(base(), a).hand_over_state = kHandOverSwitchSent;
  Call(slots::AddressSwitchAckApply, {0});
  EXPECT_EQ(Peer(base(), a).hand_over_state, kHandOverSwitched);
}

class PeerSuperviseTest : public OnlineStateTest {};

// Removal takes two steps: the failed peer's drop property is set at once, and the record goes
// when the agreement test answers yes. The double reads agreed by reference, so flipping it needs
// no new double.
TEST_F(PeerSuperviseTest, TheHostMarksAFailedPeerAndRemovesItOnceEveryoneKnows) {
  Host();
  const uint32_t a = Remote(1, 1);
  bool agreed = false;
  Double(slots::PeerDropAgreedTest, [&agreed](PPCContext& c, uint8_t*) { c.r3.u64 = agreed ? 1 : 0; });
  InstallFunctionTable();
  failed_ = {a};
  Call(slots::PeerSupervise);
  EXPECT_EQ(value_[PeerProp(a, kPeerDropProperty)], 1u);
  EXPECT_EQ(removes_->count(), 0u);
  agreed = true;
  Call(slots::PeerSupervise);
  ASSERT_EQ(removes_->count(), 1u);
  EXPECT_EQ(removes_->last().r[1], 1u) << "announced";
}

TEST_F(PeerSuperviseTest, ALeaveIsHonouredAfterItsGraceAndAClientWatchesItsHost) {
  Host();
  const uint32_t a = Remote(1, 1);
  // These two fields make up the announced leave, the mark and its time. With the time at 1000 ms,
  // 2000 ms later is still within the grace and 2100 ms later is past it.
  Peer(base(), a).check_byte = 1;
  Peer(base(), a).last_float = Seconds(1000);
  At(1000 + 2000);
  Call(slots::PeerSupervise);
  EXPECT_EQ(value_[PeerProp(a, kPeerDropProperty)], 0u) << "within the grace";
  At(1000 + 2100);
  Call(slots::PeerSupervise);
  EXPECT_EQ(value_[PeerProp(a, kPeerDropProperty)], 1u);

  // A client: its host's failure starts the host-lost handling; in mode 5
  // nothing is supervised.
  auto& lost = Double(slots::SessionStartStep);
  InstallFunctionTable();
  const uint32_t host = Remote(2, 2);
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  failed_ = {host};
  Call(slots::PeerSupervise);
  EXPECT_EQ(lost.count(), 1u);
  State().mode = 5;
  // The host is still listed in failed_, so it is mode 5 alone that keeps the count at 1.
  Call(slots::PeerSupervise);
  EXPECT_EQ(lost.count(), 1u);
}

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

class MembershipTest : public HostMigrationTest {
 protected:
  // Guest addresses of the two lists handed to the call. They lie 0x100 bytes apart, which leaves
  // room for 64 four-byte ids before the first list would run into the second.
  static constexpr uint32_t kIds = 0x5EF00000, kObjectIds = 0x5EF00100;
  void SetUp() override {
    HostMigrationTest::SetUp();
    Double(slots::PeerFlagSetAndNotify);
    InstallFunctionTable();
  }
  // Writes the ids as consecutive words and passes their number. A shorter list leaves the tail of
  // an earlier one in memory: after {9, 1, 3}, applying {1} still has 1 and 3 behind it, and the
  // count is what excludes them.
  void Apply(std::vector<uint32_t> ids) {
    for (uint32_t i = 0; i < ids.size(); ++i) WriteU32(kIds + 4 * i, ids[i]);
    Call(slots::MigrationMembershipApply, {static_cast<uint32_t>(ids.size()), kIds, 0, kObjectIds});
  }
};

TEST_F(MembershipTest, PeersLeftOutAreRemovedAndAListThatDoesNotMatchEndsTheGame) {
  // Gives this console the id 9, which a list must contain for the console to stay in the session.
  Call(slots::PeerActivate, {Own(), 9});
  const uint32_t a = Remote(1, 1), b = Remote(2, 2);
  Apply({9, 1});
  EXPECT_EQ(Peer(base(), a).flag_a, 1);
  ASSERT_EQ(removes_->count(), 1u);
  EXPECT_EQ(removes_->last().r[0], b);
  EXPECT_EQ(State().pending, 0u);
  Apply({9, 1, 3});  // a peer this console does not have
  EXPECT_EQ(State().pending, 1u);
  EXPECT_EQ(State().event_flags[kFlagSessionChangeFailed], 1);
  // Both results of the mismatch are cleared, so the request seen after the next list was made by
  // that list.
  State().pending = 0;
  State().event_flags[kFlagSessionChangeFailed] = 0;
  Apply({1});  // this console left out
  EXPECT_EQ(State().pending, 1u);
}

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

// A peer's side of the session change: the chosen host is console 1's
// record; addresses convert under the key the test names.
class SessionChangeTest : public HostMigrationTest {
 protected:
  static constexpr uint32_t kId = 0x5EF00200, kKey = 0x5EF00208, kKeyId = 0x5EF00220, kAddrs = 0x5EF00300;
  void SetUp() override {
    HostMigrationTest::SetUp();
    host_ = Usable(1, 1);
    other_ = Usable(2, 2);
    // The chosen host decides whose key message counts; the tests change it to show that others
    // are ignored.
    Call(slots::LobbyAuxSet, {host_});
    for (uint32_t i = 0; i < 8; ++i) WriteU8(kKeyId + i, 0x40 + i);
    for (uint32_t i = 0; i < 8; ++i) WriteU8(kId + i, 0x70 + i);
    // Connection c's stored address is kAddrs + 64 c; its IPv4 address 10.0.0.c.
    Double(slots::ConnectionXnAddrGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = kAddrs + 64 * c.r3.u32; });
    Double(slots::ConnectionInAddrGet, [](PPCContext& c, uint8_t* b) {
      // Connection c's address word sits at kAddrs + 0x800 + 4c, apart from the 64-byte entries at
      // kAddrs. The connection number arrives in r3, which also carries the result, so the word is
      // stored before r3 is overwritten.
      Store32(b, kAddrs + 0x800 + 4 * c.r3.u32, 0x0A000000 + c.r3.u32);
      c.r3.u64 = kAddrs + 0x800 + 4 * c.r3.u32;
    });
    // Connection 2 already stands under the new key.
    Double(slots::__imp__XNetInAddrToXnAddr, [](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 8; ++i) Store8(b, c.r5.u32 + i, c.r3.u32 == 0x0A000002 ? 0x40 + i : 0);
      c.r3.u64 = 0;
    });
    Double(slots::__imp__XNetXnAddrToInAddr, [](PPCContext& c, uint8_t* b) {
      // Recovers the connection number from the stored address, so the result shows which one was
      // converted: kAddrs + 64 gives 1 and the address 0xC0A80001.
      Store32(b, c.r5.u32, 0xC0A80000 + (c.r3.u32 - kAddrs) / 64);
      c.r3.u64 = 0;
    });
    // The address lies in the caller's frame: it is read while the call lasts.
    readdressed_ = &Double(slots::ConnectionInAddrSet, [this](PPCContext& c, uint8_t* b) {
      readdressed_to_ = rex::Load32(b, c.r4.u32);
    });
    // Finishes the join at once in the state the test picked: kSessionJoining lets the change go
    // on, kSessionNone makes it fail.
    joins_link_ = &Double(slots::SessionJoinLinkTask, [this](PPCContext& c, uint8_t* b) {
      SessionAt(b, c.r3.u32).state = join_state_;
    });
    deletes_ = &Double(slots::SessionDeleteRequest);
    Double(slots::LobbyHandlersCallA);
    Double(slots::LobbyHandlersCallB);
    Double(slots::LobbyHandlersRun);
    InstallFunctionTable();
    State().system_link = 1;
    // The state a peer reaches once it has accepted a claimant, in which it waits for that host's
    // session key.
    State().host_migration = 5;
    Current().state = kSessionJoined;
  }
  void Key(int32_t from) { Call(slots::HostSessionKeyApply, {static_cast<uint32_t>(from), kId, kKey, kKeyId}); }
  uint32_t host_ = 0, other_ = 0;
  uint32_t join_state_ = kSessionJoining;
  uint32_t readdressed_to_ = 0;
  CallRecorder *readdressed_ = nullptr, *joins_link_ = nullptr, *deletes_ = nullptr;
};

// Connection 2 is a usable peer but not the chosen host, so its key changes nothing. With the
// choice cleared, even connection 1 is ignored.
TEST_F(SessionChangeTest, OnlyTheChosenHostsKeyMovesThisConsole) {
  Key(2);
  EXPECT_EQ(State().online_phase, 0u);
  EXPECT_EQ(joins_link_->count(), 0u);
  Call(slots::LobbyAuxSet, {0});
  Key(1);
  EXPECT_EQ(joins_link_->count(), 0u) << "no chosen host at all";
}

TEST_F(SessionChangeTest, AKeyIdOfTheCurrentSessionKeepsItAndJoinsInTheOther) {
  // Makes the current session's id equal to the key id in the message, so the addresses already
  // convert under record A and the links can stay there.
  for (uint32_t i = 0; i < 8; ++i) Current().info.id[i] = static_cast<uint8_t>(0x40 + i);
  Key(1);
  EXPECT_EQ(State().connect, kSessionRecordA) << "the links stay in the current session";
  EXPECT_EQ(ReadU32(kCurrentSessionRecordPtr), kSessionRecordB) << "the new session takes the free record";
  ASSERT_EQ(joins_link_->count(), 1u);
  EXPECT_EQ(joins_link_->last().r[0], kSessionRecordB);
  EXPECT_EQ(joins_link_->last().r[1], kId);
  EXPECT_EQ(joins_link_->last().r[3], kAddrs + 64) << "the sender's stored address";
  EXPECT_EQ(State().online_phase, 3u);
  EXPECT_EQ(Call(slots::LobbyManagerGet).u32(), host_);
  EXPECT_EQ(Peer(base(), host_).lobby_owner, 1);
  EXPECT_EQ(Call(slots::NetSessionActiveGet).u32(), 0u) << "this console owns nothing";
  // Connection 2 already had the key id; connection 1 is converted.
  ASSERT_EQ(readdressed_->count(), 1u);
  EXPECT_EQ(readdressed_->last().r[0], 1u);
  EXPECT_EQ(readdressed_to_, 0xC0A80001u);
}

TEST_F(SessionChangeTest, AKeyIdOfTheOtherSessionMovesTheLinksThereAndDeletesOnlyTheCurrent) {
  auto& other = SessionAt(base(), kSessionRecordB);
  other.state = kSessionJoined;
  // Here record B carries the key id and the current record A does not, which reverses the roles
  // of the two records from the test above.
  for (uint32_t i = 0; i < 8; ++i) other.info.id[i] = static_cast<uint8_t>(0x40 + i);
  Key(1);
  EXPECT_EQ(State().connect, kSessionRecordB) << "the links go to the session of the key id";
  ASSERT_GE(deletes_->count(), 1u);
  for (const auto& d : deletes_->calls) EXPECT_EQ(d.r[0], kSessionRecordA) << "never the session linked in";
  ASSERT_EQ(joins_link_->count(), 1u);
  EXPECT_EQ(joins_link_->last().r[0], kSessionRecordA) << "the new session takes the record left";
  EXPECT_EQ(ReadU32(kCurrentSessionRecordPtr), kSessionRecordA);
}

TEST_F(SessionChangeTest, ASessionThatCannotBeJoinedEndsTheGameAtTheFramesEnd) {
  // The join comes back with an empty record. The handler then raises the flag and sets pending
  // instead of tearing the session down inside the message call.
  join_state_ = kSessionNone;
  Key(1);
  EXPECT_EQ(State().connect, 0u) << "no record had the key id";
  EXPECT_EQ(State().pending, 1u);
  EXPECT_EQ(State().event_flags[kFlagSessionChangeFailed], 1);
  EXPECT_EQ(State().online_phase, 0u);
}

TEST_F(SessionChangeTest, TheAddressSwitchCountsFromTheChosenHostInPhase4Only) {
  // Each pair has one condition wrong: connection 2 in the right phase, then the chosen host in
  // phase 3. Neither may change the phase or queue an acknowledgement.
  for (auto [from, phase] : {std::pair{2, 4u}, {1, 3u}}) {
    State().online_phase = phase;
    Call(slots::SessionAddressSwitchApply, {static_cast<uint32_t>(from)});
    EXPECT_EQ(State().online_phase, phase);
  }
  EXPECT_EQ(queued_->count(), 0u);
  State().online_phase = 4;
  Call(slots::SessionAddressSwitchApply, {1});
  EXPECT_EQ(State().online_phase, 6u);
  EXPECT_EQ(State().connect, kSessionRecordA);
  // Both links are converted here, including connection 2, which the key message left alone
  // because it already stood under that key.
  EXPECT_EQ(readdressed_->count(), 2u) << "every remote peer's link";
  ASSERT_EQ(queued_->count(), 1u);
  EXPECT_EQ(queued_->last().r[1], 1u) << "acknowledged to the host";
  EXPECT_EQ(View<NetMessage>(base(), queued_->last().r[0]).class_word, ReadU32(kPeerAddressReplyClassWord));
}

}  // namespace
}  // namespace tb::test
