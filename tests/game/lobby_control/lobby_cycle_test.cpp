// The lobby cycle's words and steps on consoles with the real lobby manager:
// the packed state's publication, the state tests, the id counters, the
// countdown round, the match start, the match clock and end test, the
// follower's one-step flow, the catch-up and the join's consistency test.
#include <map>

#include "game/lobby_control/lobby_cycle_bench.h"
#include "front_end_setup/front_end_setup.h"
#include "game_menus/game_menus.h"
#include "lobby_control/lobby_control.h"
#include "front_end_lobby/front_end_lobby.h"
#include "lobby_control/lobby_hooks.h"
#include "lobby_control/match_flow.h"
#include "stage_objects/id_counters.h"
#include "net_transport/property_core.h"
#include "net_core/lobby_manager.h"
#include "net_replication/ordered_messages.h"
#include "net_session/hosting.h"
#include "net_transport/system_link.h"
#include "players/player_record.h"

namespace tb::test {
namespace {


class LobbyCycleTest : public LobbyCycleBench {
 protected:
  uint32_t Match(int i) { return Value(i, Lobby(i) + kMatchStateProperty) & 0xFF; }
  uint32_t Own(int i) { return Value(i, Lobby(i) + kPeerStateProperty) & 0xFF; }
  void Frames(int n, bool cycle = true) {
    for (int f = 0; f < n; ++f)
      Frame([&](int i) {
        if (cycle) M(i).Call(slots::LobbyFrameUpdate);
      });
  }
};

TEST_F(LobbyCycleTest, StateAndRoundArePublishedPackedOnlyWithinTheirLimits) {
  StartCycle(2);
  for (int i : {kHost, kClient}) {
    M(i).Call(slots::LobbySubStateSet, {2});
    M(i).Call(slots::LobbyStateSet, {3});
    EXPECT_EQ(Own(i), 0x23u) << i;
  }
  EXPECT_EQ(Match(kHost), 0x23u);
  EXPECT_EQ(Match(kClient), 0u) << "only the host publishes the match state";
  // State 12 in round 7 is the largest packed value; round 8 lies past it.
  M(kHost).Call(slots::LobbySubStateSet, {7});
  M(kHost).Call(slots::LobbyStateSet, {12});
  EXPECT_EQ(Match(kHost), 124u);
  M(kHost).Call(slots::LobbySubStateSet, {8});
  EXPECT_EQ(Round(kHost), 8u);
  EXPECT_EQ(Match(kHost), 124u);
  EXPECT_EQ(Own(kHost), 124u);
  // Without a sync state the state set leaves the own property alone.
  M(kHost).Call(slots::LobbySubStateSet, {1});
  const uint32_t sync = Load32(B(kHost), Lobby(kHost) + kPeerStateSyncWord);
  Store32(B(kHost), Lobby(kHost) + kPeerStateSyncWord, 0);
  M(kHost).Call(slots::LobbyStateSet, {4});
  Store32(B(kHost), Lobby(kHost) + kPeerStateSyncWord, sync);
  EXPECT_EQ(Own(kHost), 0x1Cu);
  EXPECT_EQ(Match(kHost), 0x14u);
}

TEST_F(LobbyCycleTest, StateTestsAnswerTheirRanges) {
  StartCycle(1);
  struct Test {
    const rex::GuestFunctionSlot* slot;
    uint32_t low, high;  // 1 for low..high
    bool outside;        // 1 in every state but 0 and 11 instead
  };
  const Test tests[] = {{&slots::NetStateActiveTest, 0, 0, true},   {&slots::LobbyStateIs5, 5, 5, false},
                        {&slots::LobbyStateIs6To11, 6, 11, false},  {&slots::LobbyStateIs9To11, 9, 11, false},
                        {&slots::LobbyStateIs5To9, 5, 9, false}};
  for (uint32_t s = 0; s <= 12; ++s) {
    Control(kHost).state = s;
    EXPECT_EQ(M(kHost).Call(slots::NetStateWordGet).u32(), s);
    for (const Test& t : tests) {
      const bool in = t.outside ? s != 0 && s != 11 : s >= t.low && s <= t.high;
      EXPECT_EQ(M(kHost).Call(*t.slot).u32(), in ? 1u : 0u) << t.slot->name() << " in state " << s;
    }
  }
  Control(kHost).match_ended = 1;
  Control(kHost).match_started = 0xFF;
  EXPECT_EQ(M(kHost).Call(slots::NetByteFlagBGet).u32(), 1u);
  EXPECT_EQ(M(kHost).Call(slots::NetByteFlagGet).u32(), 0xFFu);
}

TEST_F(LobbyCycleTest, IdCountersWrapAfter999AndKeepPlayersApart) {
  StartCycle(1);
  PeerMachine& m = M(kHost);
  for (uint32_t n = 0; n < 999; ++n) m.Call(slots::NetCounterTableNext, {1});
  EXPECT_EQ(m.Call(slots::NetCounterTableNext, {1}).u32(), 1u | 999u * 4) << "the 1000th id";
  EXPECT_EQ(m.Call(slots::NetCounterTableNext, {1}).u32(), 1u);
  Store32(B(kHost), kSequenceCounters + 8, 5);
  EXPECT_EQ(m.Call(slots::SequenceCounterNext, {2, 0}).u32(), 42u);
  Store32(B(kHost), kSequenceCounters + 8, 5);
  EXPECT_EQ(m.Call(slots::SequenceCounterNext, {2, 0x100}).u32(), 42u) << "only the flag's low byte counts";
  Store32(B(kHost), kSequenceCounters + 8, 5);
  EXPECT_EQ(m.Call(slots::SequenceCounterNext, {2, 1}).u32(), 46u);
  Store32(B(kHost), kIdCounters + 12, 7);
  EXPECT_EQ(m.Call(slots::NetCounterTableNext, {3}).u32(), 31u);
  EXPECT_EQ(ReadU32Of(kHost, kIdCounters + 8), 0u) << "a drop does not move the spawn counter";
  // Past the four players there is no id and no counter moves.
  EXPECT_EQ(m.Call(slots::SequenceCounterNext, {4, 0}).s32(), -1);
  EXPECT_EQ(m.Call(slots::NetCounterTableNext, {7}).s32(), -1);
  // Set-up serials only while numbering is on.
  m.Call(slots::NetCounterReset);
  EXPECT_EQ(m.Call(slots::NetCounterNext).s32(), -1);
  m.Call(slots::NetSetupByteStore, {1});
  EXPECT_EQ(m.Call(slots::NetCounterNext).u32(), 0u);
  EXPECT_EQ(m.Call(slots::NetCounterNext).u32(), 1u);
  m.Call(slots::NetSetupByteStore, {0x100});
  EXPECT_EQ(m.Call(slots::NetCounterNext).s32(), -1);
  EXPECT_EQ(ReadU32Of(kHost, kPositionSerialNext), 2u);
}

TEST_F(LobbyCycleTest, CountdownRoundsRunOneToSevenAndTheHookHoldsARepeat) {
  StartCycle(2);
  struct Case {
    uint32_t round, expected;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{6, 7}, Case{7, 1}}) {
    Control(kHost).round = c.round;
    Control(kHost).state = 0;
    M(kHost).Call(slots::LobbyCountdownEnter);
    EXPECT_EQ(State(kHost), 1u);
    EXPECT_EQ(Round(kHost), c.expected) << "after round " << c.round;
  }
  // A second countdown while the hook holds changes nothing.
  countdown_hook_[kHost] = 1;
  Control(kHost).state = 0;
  M(kHost).Call(slots::LobbyCountdownEnter);
  EXPECT_EQ(State(kHost), 0u);
  EXPECT_EQ(Round(kHost), 1u);
  // A client takes the host's round.
  Frames(4, false);
  ASSERT_EQ(Value(kClient, Lobby(kClient) + kMatchStateProperty) & 0xFF, 0x11u);
  M(kClient).Call(slots::LobbyCountdownEnter);
  EXPECT_EQ(State(kClient), 1u);
  EXPECT_EQ(Round(kClient), 1u);
}

TEST_F(LobbyCycleTest, MatchStartPrepareClearsOrSetsTheLocalStartFlags) {
  StartCycle(2);
  const uint32_t host_player = AddPlayer(kHost, 0, true), remote = AddPlayer(kHost, 1, false);
  SetFakeValue(B(kHost), host_player + kStartFlagProperty, 1);
  SetFakeValue(B(kHost), remote + kStartFlagProperty, 1);
  M(kHost).Call(slots::MatchStartPrepare);
  EXPECT_EQ(FakeValue(B(kHost), host_player + kStartFlagProperty), 0u);
  EXPECT_EQ(FakeValue(B(kHost), remote + kStartFlagProperty), 1u) << "only local players";
  EXPECT_EQ(ReadU32Of(kHost, kMatchStartHostFlag), 1u);
  EXPECT_EQ(Value(kHost, Record(kHost, kHost) + kPeerJoinedProperty) & 0xFF, 1u);
  // A client in the lobby sets them while +1044 reads 0, and clears them in state 5.
  const uint32_t client_player = AddPlayer(kClient, 1, true);
  M(kClient).Call(slots::MatchStartPrepare);
  EXPECT_EQ(FakeValue(B(kClient), client_player + kStartFlagProperty), 1u);
  EXPECT_EQ(M(kClient).Call(slots::LocalStartFlagGet).u32(), 1u);
  EXPECT_EQ(ReadU32Of(kClient, kMatchStartHostFlag), 0u);
  Control(kClient).state = 5;
  M(kClient).Call(slots::MatchStartPrepare);
  EXPECT_EQ(FakeValue(B(kClient), client_player + kStartFlagProperty), 0u);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "StampMatchStarting"), 3) << "the PC hook runs first every time";
}

// A stage's start marks the console's own peer on the stage and out of the
// lobby (its match running only in state 5); the return to the front end
// takes it off the stage. Outside a network game the start leaves all be.
TEST_F(LobbyCycleTest, StageStartFlagsMarkTheOwnPeerOnTheStageAndBack) {
  StartCycle(2);
  auto own = [this](uint32_t property) { return Value(kHost, Record(kHost, kHost) + property) & 0xFF; };
  auto set_own = [this](uint32_t property, uint32_t v) {
    M(kHost).Call(slots::PropertySetBool, {Record(kHost, kHost) + property, v});
  };
  for (uint32_t state : {4u, 5u, 6u}) {
    SCOPED_TRACE(state);
    set_own(kPeerInLobbyProperty, 1);
    set_own(kPeerOnStageProperty, 0);
    set_own(kPeerMatchRunsProperty, 0);
    Control(kHost).state = state;
    Control(kHost).match_ended = 1;
    Control(kHost).match_started = 0;
    M(kHost).Call(slots::SessionStageStartFlags);
    EXPECT_EQ(Control(kHost).match_ended, 0u);
    EXPECT_EQ(Control(kHost).match_started, 1u);
    EXPECT_EQ(own(kPeerInLobbyProperty), 0u);
    EXPECT_EQ(own(kPeerOnStageProperty), 1u);
    EXPECT_EQ(own(kPeerMatchRunsProperty), state == 5 ? 1u : 0u);
  }
  set_own(kPeerFrontEndProperty, 0);
  Control(kHost).match_ended = 1;
  M(kHost).Call(slots::SessionStageStartFlagsB);
  EXPECT_EQ(Control(kHost).match_ended, 0u);
  EXPECT_EQ(Control(kHost).match_started, 0u);
  EXPECT_EQ(own(kPeerOnStageProperty), 0u);
  EXPECT_EQ(own(kPeerFrontEndProperty), 1u);
  Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  set_own(kPeerInLobbyProperty, 1);
  Control(kHost).match_ended = 1;
  M(kHost).Call(slots::SessionStageStartFlags);
  EXPECT_EQ(Control(kHost).match_ended, 1u);
  EXPECT_EQ(Control(kHost).match_started, 0u);
  EXPECT_EQ(own(kPeerInLobbyProperty), 1u);
  EXPECT_EQ(own(kPeerOnStageProperty), 0u);
}

TEST_F(LobbyCycleTest, MatchClockStartedEarlyBecomesTheStartOfState5) {
  StartCycle(1);
  const uint32_t now = M(kHost).Call(slots::NetTimeCachedGet).u32();
  Control(kHost).state = 4;
  M(kHost).Call(slots::MatchClockStart, {2500});
  EXPECT_EQ(Control(kHost).clock_pending, 1);
  M(kHost).Call(slots::LobbyEnterState5);
  EXPECT_EQ(State(kHost), 5u);
  EXPECT_EQ(Control(kHost).clock_pending, 0);
  EXPECT_EQ(Control(kHost).match_start_time, now - 2500);
  EXPECT_EQ(M(kHost).Call(slots::MatchClockRead).u32(), 2500u);
  // Outside state 5 the clock reads the recorded end.
  Control(kHost).state = 6;
  Control(kHost).match_end_time = now + 100;
  EXPECT_EQ(M(kHost).Call(slots::MatchClockRead).u32(), 2600u);
}

class MatchEndCheckTest : public LobbyCycleTest {
 protected:
  void SetUp() override {
    StartCycle(1);
    double_end_check_ = false;
    Double(slots::CurrentSetupRowTimeMs, [this](PPCContext& c, uint8_t*) { c.r3.u64 = limit_ms_; });
    Double(slots::CurrentSetupRowValue, [this](PPCContext& c, uint8_t*) { c.r3.u64 = score_limit_; });
    Double(slots::PlayerScore, [this](PPCContext& c, uint8_t*) { c.r3.u64 = scores_[c.r3.u32]; });
    Double(slots::GetGameTypeIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = game_type_; });
    Double(slots::MatchClockRead, [this](PPCContext& c, uint8_t*) { c.r3.u64 = clock_; });
    AddPlayer(kHost, 0, true);
    AddPlayer(kHost, 1, false);
  }
  uint32_t End() { return M(kHost).Call(slots::MatchEndCheck).u32(); }
  void Tally(uint32_t row, uint32_t column, uint32_t v) {
    Store32(B(kHost), kPlayerStatsRecords + kPlayerStatsRecordSize * row + 36 + 4 * column, v);
  }
  uint32_t limit_ms_ = 0, score_limit_ = 0, game_type_ = 0, clock_ = 0;
  uint32_t scores_[4] = {};
};

TEST_F(MatchEndCheckTest, TimeAndScoreLimitsEndTheMatchAtTheirValue) {
  EXPECT_EQ(End(), 0u) << "no limits";
  limit_ms_ = 60000;
  clock_ = 59999;
  EXPECT_EQ(End(), 0u);
  clock_ = 60000;
  EXPECT_EQ(End(), 1u);
  limit_ms_ = 0;
  EXPECT_EQ(End(), 0u) << "a limit of 0 (a time word below 60) is ignored";
  score_limit_ = 5;
  scores_[1] = 4;
  EXPECT_EQ(End(), 0u);
  scores_[1] = 5;
  EXPECT_EQ(End(), 1u);
  score_limit_ = 0;
  Control(kHost).catch_up = 1;
  EXPECT_EQ(End(), 1u);
}

TEST_F(MatchEndCheckTest, GameType1EndsWhenOnePlayerReachesAColumnSumOf2) {
  game_type_ = 1;
  Tally(0, 1, 1);
  EXPECT_EQ(End(), 0u);
  Tally(1, 1, 1);
  EXPECT_EQ(End(), 1u) << "column 1 sums to 2 over both rows";
  game_type_ = 2;
  EXPECT_EQ(End(), 0u);
}

// A player numbered past the four has neither a row nor a column of the
// tallies, whatever lies after them; with three players two columns must
// reach 2.
TEST_F(MatchEndCheckTest, GameType1CountsOnlyTheFourPlayersTallies) {
  game_type_ = 1;
  AddPlayer(kHost, 4, false);
  Tally(0, 0, 2);
  Tally(4, 1, 2);
  Tally(0, 4, 2);
  EXPECT_EQ(End(), 0u);
  Tally(1, 1, 2);
  EXPECT_EQ(End(), 1u);
  // A fourth player: three columns must reach 2, player 3's among them, its
  // row counted too.
  AddPlayer(kHost, 3, false);
  EXPECT_EQ(End(), 0u);
  Tally(3, 3, 1);
  Tally(0, 3, 1);
  EXPECT_EQ(End(), 1u);
}

TEST_F(LobbyCycleTest, MismatchTestAcceptsTheHostStatesThatFit) {
  StartCycle(1);
  auto mismatch = [&](uint32_t local, uint32_t host, uint32_t round = 3, uint32_t local_round = 3) {
    M(kHost).Call(slots::PropertySetUInt8, {Lobby(kHost) + kMatchStateProperty, PackLobbyState(host, round)});
    Control(kHost).state = local;
    Control(kHost).round = local_round;
    return M(kHost).Call(slots::LobbyStateMismatchTest).u32();
  };
  for (uint32_t s = 0; s <= 12; ++s) EXPECT_EQ(mismatch(s, s), 0u) << "same state " << s;
  struct Case {
    uint32_t local, host, expected;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{0, 2, 1}, Case{2, 4, 0}, Case{2, 5, 1}, Case{8, 10, 0}, Case{8, 11, 1},
                        Case{10, 0, 0}, Case{10, 9, 1}, Case{12, 3, 0}, Case{11, 12, 1}})
    EXPECT_EQ(mismatch(c.local, c.host), c.expected) << c.local << " against " << c.host;
  EXPECT_EQ(mismatch(4, 4, 3, 2), 1u) << "another round";
}

TEST_F(LobbyCycleTest, APendingJoinHoldsTheStateStepsOnBothSides) {
  StartCycle(2);
  M(kHost).Call(slots::LobbySubStateSet, {1});
  M(kHost).Call(slots::LobbyStateSet, {5});
  Frames(4, false);
  match_end_[kHost] = 1;
  for (int i : {kHost, kClient}) {
    Control(i).pending_word = 1;
    M(i).Call(slots::LobbyFrameUpdate);
    EXPECT_EQ(Control(i).pending_word, 1u) << "the join has not finished its catch-up";
  }
  EXPECT_EQ(State(kHost), 5u);
  EXPECT_EQ(State(kClient), 0u);
  for (int i : {kHost, kClient}) Control(i).pending_word = 0;
  M(kHost).Call(slots::LobbyFrameUpdate);
  M(kClient).Call(slots::LobbyFrameUpdate);
  EXPECT_EQ(State(kHost), 6u);
  EXPECT_EQ(State(kClient), 5u) << "the follower runs up to the host's published 5";
}

TEST_F(LobbyCycleTest, State4PassesIntoState5AndItsEndTestInOneFrame) {
  // Alone, nothing waits on a peer; readiness holds it in state 7.
  StartCycle(1);
  M(kHost).Call(slots::LobbySubStateSet, {2});
  M(kHost).Call(slots::LobbyStateSet, {4});
  Double(slots::MatchReadyCheck, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Control(kHost).match_started = 1;
  match_end_[kHost] = 1;
  const uint32_t wish = Lobby(kHost) + kReplicationWantedProperty;
  M(kHost).Call(slots::BoolPropertySetOn);
  ASSERT_EQ(Value(kHost, wish) & 0xFF, 1u);
  M(kHost).Call(slots::LobbyStateMachine);
  EXPECT_EQ(State(kHost), 7u);
  EXPECT_EQ(Value(kHost, wish) & 0xFF, 0u) << "state 7 lets the shared world's stream go";
  EXPECT_EQ(Control(kHost).match_end_time, Control(kHost).match_start_time);
  // A state past 12 runs the pre-pass alone.
  Control(kHost).state = 13;
  M(kHost).Call(slots::LobbyStateMachine);
  EXPECT_EQ(State(kHost), 13u);
}

// The pre-pass gives a peer its match flag past the lobby states only while
// the peer takes part (flag C) and holds the host's values; in the lobby
// states it clears the match flag and sets the lobby flag once they are held.
TEST_F(LobbyCycleTest, ThePrePassFlagsAPeerOnlyWhileItHoldsTheHostsValues) {
  StartCycle(2);
  Frames(20, false);
  const uint32_t m = Lobby(kHost), peer = Record(kHost, 1);
  auto flag = [&](uint32_t property) { return ValueFor(kHost, m + property, peer) & 0xFF; };
  struct Case {
    uint32_t state;
    uint8_t flag_c;
    bool held;
    uint32_t match_flag;
  } cases[] = {{13, 1, true, 1}, {13, 0, true, 0}, {13, 1, false, 0}, {2, 1, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << int(c.flag_c) << " " << c.held);
    M(kHost).Call(slots::PropertySetUInt8, {m + LobbyPropertyOffset(15), c.held ? 0u : 9u});
    if (c.held) Frames(20, false);
    Control(kHost).state = c.state;
    Peer(B(kHost), peer).flag_c = c.flag_c;
    M(kHost).Call(slots::LobbyStateMachine);
    EXPECT_EQ(flag(kPeerMatchFlagProperty), c.match_flag);
  }
  for (const bool held : {false, true}) {
    M(kHost).Call(slots::PropertySetUInt8, {m + LobbyPropertyOffset(15), held ? 0u : 9u});
    if (held) Frames(20, false);
    M(kHost).Call(slots::PropertySetByteForPeer, {m + kPeerLobbyFlagProperty, 0u, peer});
    Control(kHost).state = 0;
    M(kHost).Call(slots::LobbyStateMachine);
    EXPECT_EQ(flag(kPeerMatchFlagProperty), 0u) << held;
    EXPECT_EQ(flag(kPeerLobbyFlagProperty), held ? 1u : 0u) << held;
  }
}

TEST_F(LobbyCycleTest, State10PassesToState11AndClearsEveryPlayersStayByte) {
  StartCycle(1);
  const uint32_t o = AddPlayer(kHost, 0, true);
  View<NetPlayer>(B(kHost), o).companion_flag = 1;
  M(kHost).Call(slots::LobbySubStateSet, {2});
  M(kHost).Call(slots::LobbyStateSet, {10});
  M(kHost).Call(slots::LobbyStateMachine);
  EXPECT_EQ(State(kHost), 11u);
  EXPECT_EQ(View<NetPlayer>(B(kHost), o).companion_flag, 0);
}

// Entering state 10 asks the session to close only online and only while the
// lobby's close byte is set.
TEST_F(LobbyCycleTest, State10ClosesTheSessionOnlyOnlineWithTheCloseByteSet) {
  StartCycle(1);
  constexpr uint32_t kInfo = 0x5EFE0040;
  uint32_t word = 0;
  Double(slots::NetMultiplayerFlagGet, [&word](PPCContext& c, uint8_t*) { c.r3.u64 = word; });
  Double(slots::NetTitleWordGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::NetSessionInfoAddr, [](PPCContext& c, uint8_t*) { c.r3.u64 = kInfo; });
  auto& closing = Double(slots::SessionStateSetClosing);
  struct Case {
    uint32_t word;
    uint8_t close;
    size_t closed;
  };
  for (const Case& k : {Case{kMultiplayerOnline, 1, 1}, Case{kMultiplayerOnline, 2, 1}, Case{kMultiplayerOnline, 0, 0},
                        Case{1, 1, 0}, Case{3, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << k.word << " " << int{k.close});
    word = k.word;
    Store8(B(kHost), Lobby(kHost) + kSessionCloseByte, k.close);
    closing.calls.clear();
    M(kHost).Call(slots::LobbyEnterState10);
    EXPECT_EQ(State(kHost), 10u);
    ASSERT_EQ(closing.count(), k.closed);
    if (k.closed != 0) {
      EXPECT_EQ(closing.last().r[0], kInfo);
    }
  }
}

TEST_F(LobbyCycleTest, HostingStartHandsTheFlagByTheMultiplayerWord) {
  StartCycle(1);
  const uint32_t o = AddPlayer(kHost, 0, true);
  uint32_t word = 0;
  Double(slots::NetMultiplayerFlagGet, [&word](PPCContext& c, uint8_t*) { c.r3.u64 = word; });
  auto& start = Double(slots::LobbyHostStart);
  for (uint32_t w : {0u, 1u, 2u, 3u}) {
    word = w;
    // Every id is cleared, and the word past the table is left as it was.
    for (uint32_t i = 0; i <= kMatchIds; ++i) Store32(B(kHost), kMatchIdTable + 4 * i, 0x5A000000u + i);
    M(kHost).Call(slots::MatchStartPlayersSetup, {0x77});
    EXPECT_EQ(start.last().r[0], w == 2 ? 0u : 1u) << "word " << w;
    EXPECT_EQ(start.last().r[1], 0x77u);
    for (uint32_t i = 0; i < kMatchIds; ++i) EXPECT_EQ(ReadU32Of(kHost, kMatchIdTable + 4 * i), 0xFFFFFFFFu) << i;
    EXPECT_EQ(ReadU32Of(kHost, kMatchIdTable + 4 * kMatchIds), 0x5A000000u + kMatchIds) << "written past the table";
  }
  EXPECT_EQ(Load8(B(kHost), o + kNetPlayerSpawnRequest), 1);
}

TEST_F(LobbyCycleTest, EnteringTheLobbyResetsTheCycleAndTheRoundsCounters) {
  StartCycle(1);
  uint8_t* b = B(kHost);
  auto& c = Control(kHost);
  M(kHost).Call(slots::LobbySubStateSet, {4});
  M(kHost).Call(slots::LobbyStateSet, {7});
  c.match_start_time = 5;
  c.match_end_time = 6;
  c.clock_pending_time = 7;
  c.match_started = 1;
  c.match_ended = 1;
  c.clock_pending = 1;
  c.pending_word = 1;
  c.catch_up = 1;
  c.round_flag = 1;
  for (uint32_t a : {kSequenceCounters, kIdCounters + 12, kPositionSerialNext, kHoldTimeValues + 4}) Store32(b, a, 9);
  View<SpawnSlotTable>(b, kSpawnSlotTable).owners[3] = 12;
  M(kHost).Call(slots::LobbyModeEnter);
  EXPECT_EQ(State(kHost), 0u);
  EXPECT_EQ(Round(kHost), 0u);
  EXPECT_EQ(Value(kHost, Lobby(kHost) + kMatchStateProperty) & 0xFF, 0u);
  EXPECT_EQ(c.match_start_time, 0u);
  EXPECT_EQ(c.match_end_time, 0u);
  EXPECT_EQ(c.clock_pending_time, 0u);
  EXPECT_EQ(c.match_started, 0);
  EXPECT_EQ(c.match_ended, 0);
  EXPECT_EQ(c.clock_pending, 0);
  EXPECT_EQ(c.pending_word, 0u);
  EXPECT_EQ(c.catch_up, 0);
  EXPECT_EQ(c.round_flag, 0);
  for (uint32_t a : {kSequenceCounters, kIdCounters + 12, kPositionSerialNext, kHoldTimeValues + 4}) EXPECT_EQ(Load32(b, a), 0u);
  EXPECT_EQ(View<SpawnSlotTable>(b, kSpawnSlotTable).owners[3], -1);
}

TEST_F(LobbyCycleTest, TheReturnToTheLobbyClearsStartFlagsAndMarksTheMatchEnded) {
  StartCycle(1);
  const uint32_t o = AddPlayer(kHost, 0, true);
  SetFakeValue(B(kHost), o + kStartFlagProperty, 1);
  Control(kHost).match_started = 1;
  M(kHost).Call(slots::MatchResetToLobby);
  EXPECT_EQ(FakeValue(B(kHost), o + kStartFlagProperty), 0u);
  EXPECT_EQ(Control(kHost).match_ended, 1);
  EXPECT_EQ(Control(kHost).match_started, 0);
  EXPECT_EQ(Value(kHost, Record(kHost, kHost) + kPeerInLobbyProperty) & 0xFF, 1u);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "NetPlayerSettingLatch"), 1);
  EXPECT_EQ(calls_.back(), "ResetMatchSetup");
  // The next stage start of a match turns both bytes round.
  Control(kHost).state = 5;
  M(kHost).Call(slots::SessionStageStartFlags);
  EXPECT_EQ(Control(kHost).match_ended, 0);
  EXPECT_EQ(Control(kHost).match_started, 1);
  EXPECT_EQ(Value(kHost, Record(kHost, kHost) + kPeerMatchRunsProperty) & 0xFF, 1u);
  M(kHost).Call(slots::SessionStageStartFlagsB);
  EXPECT_EQ(Control(kHost).match_started, 0);
}

// From state 2 the one step a catch-up takes is to the peers' state 3 of the
// same round, which gives the match up; a peer further on fails it.
TEST_F(LobbyCycleTest, CatchUpFromState2GivesTheMatchUpOnlyForThePeersState3) {
  StartCycle(2);
  std::map<uint32_t, uint32_t> held;
  Double(slots::PropertyPeerHeldByte, [&held](PPCContext& c, uint8_t*) { c.r3.u64 = held[c.r4.u32]; });
  struct Case {
    uint32_t ahead;
    size_t failures;
  };
  for (const Case& c : {Case{3, 0}, Case{4, 1}}) {
    calls_.clear();
    held = {{Record(kClient, kClient), PackLobbyState(2, 2)}, {Record(kClient, kHost), PackLobbyState(c.ahead, 2)}};
    Control(kClient).round = 2;
    Control(kClient).state = 2;
    M(kClient).Call(slots::LobbyStateCatchUp);
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "NetEventFlagSet 16"), c.failures) << c.ahead;
    if (c.failures == 0) {
      EXPECT_EQ(State(kClient), kLobbyStateAbort);
    }
  }
}

// On the host a catch-up into state 4 asks for the shared world's stream and
// one into state 7 lets it go.
TEST_F(LobbyCycleTest, CatchUpInto4Or7TurnsTheHostsStreamWish) {
  StartCycle(2);
  std::map<uint32_t, uint32_t> held;
  Double(slots::PropertyPeerHeldByte, [&held](PPCContext& c, uint8_t*) { c.r3.u64 = held[c.r4.u32]; });
  struct Case {
    int console;
    uint32_t from, wish_before, wish_after;
  };
  for (const Case& c : {Case{kHost, 3, 0, 1}, Case{kHost, 6, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.console << " from " << c.from);
    const int other = c.console == kHost ? kClient : kHost;
    const uint32_t wish = Lobby(c.console) + kReplicationWantedProperty;
    if (c.wish_before != 0) M(c.console).Call(slots::BoolPropertySetOn);
    ASSERT_EQ(Value(c.console, wish) & 0xFF, c.wish_before);
    held = {{Record(c.console, c.console), PackLobbyState(c.from, 2)}, {Record(c.console, other), PackLobbyState(c.from + 1, 2)}};
    Control(c.console).round = 2;
    Control(c.console).state = c.from;
    EXPECT_EQ(M(c.console).Call(slots::LobbyStateCatchUp).u32(), 0u);
    EXPECT_EQ(State(c.console), c.from + 1);
    EXPECT_EQ(Value(c.console, wish) & 0xFF, c.wish_after);
  }
}

// A catch-up takes one step toward the peers' state of the same round: from 8
// a peer in 9 or 10 takes the console to 9 alone (10 waits for the next
// catch-up); a peer two steps on fails it.
TEST_F(LobbyCycleTest, CatchUpStepsOneStateTowardThePeers) {
  StartCycle(2);
  std::map<uint32_t, uint32_t> held;
  Double(slots::PropertyPeerHeldByte, [&held](PPCContext& c, uint8_t*) { c.r3.u64 = held[c.r4.u32]; });
  struct Case {
    uint32_t from, ahead, state_after;
    size_t failures;
  };
  for (const Case& c : {Case{1, 2, 2, 0}, Case{3, 4, 4, 0}, Case{4, 5, 5, 0}, Case{4, 6, 0, 1}, Case{5, 6, 6, 0},
                        Case{6, 7, 7, 0}, Case{7, 8, 8, 0}, Case{8, 9, 9, 0}, Case{8, 10, 9, 0}, Case{8, 11, 0, 1},
                        Case{10, 11, 11, 0}}) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.ahead);
    calls_.clear();
    held = {{Record(kClient, kClient), PackLobbyState(c.from, 2)},
            {Record(kClient, kHost), PackLobbyState(c.ahead, 2)}};
    Control(kClient).round = 2;
    Control(kClient).state = c.from;
    EXPECT_EQ(M(kClient).Call(slots::LobbyStateCatchUp).u32(), 0u);
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "NetEventFlagSet 16"), c.failures);
    if (c.failures == 0) {
      EXPECT_EQ(State(kClient), c.state_after);
    }
  }
}

TEST_F(LobbyCycleTest, CatchUpTakesTheNextRoundOnlyWithAHigherState) {
  StartCycle(3);
  std::map<uint32_t, uint32_t> held;
  Double(slots::PropertyPeerHeldByte, [&held](PPCContext& c, uint8_t*) { c.r3.u64 = held[c.r4.u32]; });
  struct Case {
    uint32_t ahead;  // what the console one round ahead holds
    uint32_t state_after, failures;
  };
  for (const Case& c :
       {Case{PackLobbyState(5, 3), 6, 0}, Case{PackLobbyState(6, 3), 6, 0}, Case{PackLobbyState(7, 3), 5, 1}}) {
    calls_.clear();
    held = {{Record(kClient, kClient), PackLobbyState(5, 2)}, {Record(kClient, kHost), PackLobbyState(6, 2)},
            {Record(kClient, 2), c.ahead}};
    Control(kClient).round = 2;
    Control(kClient).state = 5;
    EXPECT_EQ(M(kClient).Call(slots::LobbyStateCatchUp).u32(), 0u);
    EXPECT_EQ(State(kClient), c.state_after) << std::hex << c.ahead;
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "NetEventFlagSet 16"), c.failures) << std::hex << c.ahead;
  }
}

// Where the console and its peers stand alike, a catch-up settles the step:
// a match given up stays given up, state 3 gives the match up and disarms
// it, 4 and 7 turn the host's stream wish, 9 waits, the lobby clears the
// start flags and a joined console in a match is marked as caught up. From
// the lobby, a new round the peers began starts the countdown.
TEST_F(LobbyCycleTest, CatchUpSettlesTheStepTheConsoleAndItsPeersShare) {
  StartCycle(2);
  std::map<uint32_t, uint32_t> held;
  Double(slots::PropertyPeerHeldByte, [&held](PPCContext& c, uint8_t*) { c.r3.u64 = held[c.r4.u32]; });
  const uint32_t player = AddPlayer(kClient, 0, true);
  auto set = [&](int i, uint32_t property, uint32_t v) { M(i).Call(slots::PropertySetBool, {property, v}); };
  auto reads = [&](int i, uint32_t property) { return Value(i, property) & 0xFF; };
  // The catch-up of console i from (state, round) with its peer at (peers, peers_round).
  auto catch_up = [&](int i, uint32_t from, uint32_t round, uint32_t peers, uint32_t peers_round) {
    calls_.clear();
    const int other = i == kHost ? kClient : kHost;
    held = {{Record(i, i), PackLobbyState(from, round)}, {Record(i, other), PackLobbyState(peers, peers_round)}};
    Control(i).round = round;
    Control(i).state = from;
    Control(i).pending_word = 0x11223344;
    Control(i).catch_up = 0;
    Control(i).end_scan_done = 0;
    set(i, Lobby(i) + kLobbyStepDoneProperty, 0);
    return M(i).Call(slots::LobbyStateCatchUp).u32();
  };
  auto failures = [&] { return std::count(calls_.begin(), calls_.end(), "NetEventFlagSet 16"); };
  // The step is settled: the pending join word cleared and, on the host that
  // owns it, the step's done flag raised.
  auto settled = [&](int i) {
    return Control(i).pending_word == 0u && (i != kHost || reads(i, Lobby(i) + kLobbyStepDoneProperty) == 1);
  };

  // Peers that gave the match up, or a console that did.
  for (const auto& [from, peers] : {std::pair{5u, kLobbyStateAbort}, std::pair{kLobbyStateAbort, 5u}}) {
    SCOPED_TRACE(testing::Message() << from << " with " << peers);
    EXPECT_EQ(catch_up(kClient, from, 2, peers, 2), 1u);
    EXPECT_EQ(State(kClient), kLobbyStateAbort);
    EXPECT_EQ(failures(), 0);
    EXPECT_TRUE(settled(kClient));
  }

  // Both in state 3: the match is given up and disarmed.
  const uint32_t lobby = Lobby(kClient);
  set(kClient, lobby + kMatchArmedProperty, 1);
  set(kClient, lobby + kPeerReadyProperty, 1);
  EXPECT_EQ(catch_up(kClient, 3, 2, 3, 2), 1u);
  EXPECT_EQ(State(kClient), kLobbyStateAbort);
  EXPECT_EQ(reads(kClient, lobby + kMatchArmedProperty), 0u);
  EXPECT_EQ(reads(kClient, lobby + kPeerReadyProperty), 0u);
  EXPECT_TRUE(settled(kClient));

  // On the host, 4 asks for the shared world's stream and 7 lets it go.
  const uint32_t wish = Lobby(kHost) + kReplicationWantedProperty;
  ASSERT_EQ(reads(kHost, wish), 0u);
  EXPECT_EQ(catch_up(kHost, 4, 2, 4, 2), 1u);
  EXPECT_EQ(reads(kHost, wish), 1u);
  EXPECT_EQ(State(kHost), 4u);
  EXPECT_TRUE(settled(kHost));
  EXPECT_EQ(catch_up(kHost, 7, 2, 7, 2), 1u);
  EXPECT_EQ(reads(kHost, wish), 0u);
  EXPECT_EQ(State(kHost), 7u);

  // From 9 a peer in 10 is where the console already stands; one in 11 is not.
  EXPECT_EQ(catch_up(kClient, 9, 2, 10, 2), 1u);
  EXPECT_EQ(State(kClient), 9u);
  EXPECT_EQ(failures(), 0);
  EXPECT_TRUE(settled(kClient));
  EXPECT_EQ(catch_up(kClient, 9, 2, 11, 2), 0u);
  EXPECT_EQ(failures(), 1);
  EXPECT_FALSE(settled(kClient));

  // In the lobby the start flags clear, whether the console joined or not.
  set(kClient, Record(kClient, kClient) + kPeerJoinedProperty, 1);
  for (uint32_t from : {0u, 11u}) {
    SetFakeValue(B(kClient), player + kStartFlagProperty, 1);
    EXPECT_EQ(catch_up(kClient, from, 2, 11, 2), 1u) << from;
    EXPECT_EQ(FakeValue(B(kClient), player + kStartFlagProperty), 0u) << from;
    EXPECT_EQ(Control(kClient).catch_up, 0) << from;
    EXPECT_TRUE(settled(kClient)) << from;
  }
  // In a match a console that joined it is marked as caught up; one that did not is not.
  for (uint32_t joined : {1u, 0u}) {
    set(kClient, Record(kClient, kClient) + kPeerJoinedProperty, joined);
    SetFakeValue(B(kClient), player + kStartFlagProperty, 1);
    EXPECT_EQ(catch_up(kClient, 5, 2, 5, 2), 1u) << joined;
    EXPECT_EQ(Control(kClient).catch_up, joined) << joined;
    EXPECT_EQ(Control(kClient).end_scan_done, 0) << joined;
    EXPECT_EQ(FakeValue(B(kClient), player + kStartFlagProperty), 1u) << joined;
  }

  // Peers that began a round while the console sat in the lobby: it sets
  // the start flags and counts down with them; a console in a match fails.
  SetFakeValue(B(kClient), player + kStartFlagProperty, 0);
  EXPECT_EQ(catch_up(kClient, 0, 0, 1, 1), 0u);
  EXPECT_EQ(State(kClient), 1u);
  EXPECT_EQ(FakeValue(B(kClient), player + kStartFlagProperty), 1u);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "StampMatchStarting"), 1);
  EXPECT_EQ(failures(), 0);
  EXPECT_FALSE(settled(kClient));
  SetFakeValue(B(kClient), player + kStartFlagProperty, 0);
  EXPECT_EQ(catch_up(kClient, 2, 0, 1, 1), 0u);
  EXPECT_EQ(failures(), 1);
  EXPECT_EQ(FakeValue(B(kClient), player + kStartFlagProperty), 0u);
}

}  // namespace
}  // namespace tb::test
