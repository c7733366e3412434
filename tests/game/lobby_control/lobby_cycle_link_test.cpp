// Three consoles run the lobby cycle over the loopback network: the host
// advances only when both others have reached its state, the others follow
// one step at a time, every console's match start sends its front end on to
// the match's stage, a late follower passes several states in one frame,
// and a failed session start ends at state 12 on every console.
#include <algorithm>

#include "game/lobby_control/lobby_cycle_bench.h"
#include "front_end_lobby/match_setup.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_words.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/match_flow.h"
#include "net_records/properties.h"
#include "net_transport/property_core.h"

namespace tb::test {
namespace {

class LobbyCycleLinkTest : public LobbyCycleBench {
 protected:
  static constexpr int kConsoles = 3;
  // One frame of every console: its lobby frame update before the send.
  void CycleFrame() {
    Frame([&](int i) {
      M(i).Call(slots::LobbyFrameUpdate);
      // The stage starts once the match start has sent the front end on to
      // screen 12 and the match loads, as the stage start would say.
      if (State(i) == 4 && Control(i).match_started == 0 && Load32(B(i), kJumpScreen) == kRunScreen) {
        Store32(B(i), kJumpScreen, static_cast<uint32_t>(-1));
        ++stage_starts_[i];
        M(i).Call(slots::SessionStageStartFlags);
      }
    });
  }
  static constexpr uint32_t kRunScreen = static_cast<uint32_t>(fe::kMissionRunScreen);
  int stage_starts_[kConsoles] = {};
};

TEST_F(LobbyCycleLinkTest, TheHostAdvancesOnlyWhenEveryPeerHasReachedItsState) {
  StartCycle(kConsoles);
  // Row 0 of the match stages names stage 9 everywhere; the host's set-up
  // keeps row 0 and the others take it from the lobby.
  for (int i = 0; i < kConsoles; ++i) mp::StageChoiceRow(B(i), 0).stage = 9;
  M(kHost).Call(slots::LobbyCountdownEnter);
  std::vector<uint32_t> host_states{State(kHost)};
  for (int f = 0; f < 400 && State(kHost) != 11; ++f) {
    if (State(kHost) == 5) match_end_[kHost] = 1;
    const uint32_t before = State(kHost);
    std::vector<uint32_t> others;
    for (int i = 1; i < kConsoles; ++i) others.push_back(State(i));
    CycleFrame();
    const uint32_t after = State(kHost);
    if (after != before) {
      host_states.push_back(after);
      // Leaving a state waits for the others to report it (0 and 11 are
      // left through the countdown, which needs no report).
      for (uint32_t s : others) EXPECT_EQ(s, before) << "host left " << before << " early";
    }
    for (int i = 1; i < kConsoles; ++i) {
      EXPECT_LE(State(i), std::max(State(kHost), 1u)) << "console " << i << " ran ahead";
      EXPECT_GE(State(i) + 1, State(kHost)) << "console " << i << " fell behind";
    }
  }
  // States 3 and 9 go on in the frame they are entered: they wait on the
  // session, not on the peers.
  EXPECT_EQ(host_states, (std::vector<uint32_t>{1, 2, 4, 5, 6, 7, 8, 10, 11}));
  for (int i = 0; i < kConsoles; ++i) {
    for (int f = 0; f < 10 && State(i) != 11; ++f) CycleFrame();
    EXPECT_EQ(State(i), 11u) << i;
    EXPECT_EQ(Round(i), 1u) << i;
  }
  for (int i = 0; i < kConsoles; ++i) {
    EXPECT_EQ(stage_starts_[i], 1) << i;
    EXPECT_EQ(Load32(B(i), mp::kStartStageNumber), 9u) << i;
    EXPECT_EQ(Load32(B(i), fe::kGameStartFlag), 1u) << i;
  }
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "GameStateTransition"), kConsoles);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "MatchStatsMarkAll"), kConsoles);
}

TEST_F(LobbyCycleLinkTest, AFollowerInState0PassesOneToFourIntoTheHostsFive) {
  StartCycle(2);
  M(kHost).Call(slots::LobbySubStateSet, {3});
  M(kHost).Call(slots::LobbyStateSet, {5});
  // The host's published state arrives without the follower stepping.
  for (int f = 0; f < 4; ++f) Frame();
  ASSERT_EQ(CallVirtual(M(1).ctx(), B(1), Lobby(1) + kMatchStateProperty, kPropertyValueSlot) & 0xFF, 0x35u);
  M(1).Call(slots::MatchFlowControl);
  EXPECT_EQ(State(1), 5u);
  EXPECT_EQ(Round(1), 3u);
  EXPECT_NE(Control(1).match_start_time, 0u) << "state 5 entered through its step";
  M(1).Call(slots::MatchFlowControl);
  EXPECT_EQ(State(1), 5u) << "then it waits";
}

TEST_F(LobbyCycleLinkTest, AFailedSessionStartEndsAtState12OnEveryConsole) {
  StartCycle(kConsoles);
  M(kHost).Call(slots::PropertySetBool, {Lobby(kHost) + kSessionStartProperty, 1});
  M(kHost).Call(slots::LobbyCountdownEnter);
  for (int f = 0; f < 200 && State(kHost) != kLobbyStateAbort; ++f) CycleFrame();
  ASSERT_EQ(State(kHost), kLobbyStateAbort);
  EXPECT_EQ(Value(kHost, Lobby(kHost) + kMatchStateProperty) & 0xFF, PackLobbyState(12, 1));
  calls_.clear();
  for (int f = 0; f < 20; ++f) CycleFrame();
  // Each follower waits in state 3 and raises the abort every frame once it
  // sees 12; the host raises it once every peer holds 12.
  const auto aborts = std::count(calls_.begin(), calls_.end(), "NetEventFlagSet 17");
  EXPECT_GT(aborts, 20 * (kConsoles - 1));
  EXPECT_LE(aborts, 20 * kConsoles);
  for (int i = 1; i < kConsoles; ++i) EXPECT_EQ(State(i), 3u);
}

TEST_F(LobbyCycleLinkTest, ACatchUpWithNoConsistentStepRaisesFlag16) {
  StartCycle(2);
  M(kHost).Call(slots::LobbySubStateSet, {2});
  M(kHost).Call(slots::LobbyStateSet, {6});
  for (int f = 0; f < 4; ++f) Frame();
  // The joiner sits in state 3 of the same round: 3 cannot step to 6.
  Control(1).round = 2;
  Control(1).state = 3;
  EXPECT_EQ(M(1).Call(slots::LobbyStateCatchUp).u32(), 0u);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "NetEventFlagSet 16"), 1);
  EXPECT_EQ(State(1), 3u);
  // One state behind it steps and agrees on a later call.
  calls_.clear();
  Control(1).state = 5;
  EXPECT_EQ(M(1).Call(slots::LobbyStateCatchUp).u32(), 0u);
  EXPECT_EQ(State(1), 6u);
  Control(1).pending_word = 1;
  EXPECT_EQ(M(1).Call(slots::LobbyStateCatchUp).u32(), 1u);
  EXPECT_EQ(Control(1).pending_word, 0u);
  EXPECT_EQ(Control(1).catch_up, 0) << "the joiner's own record has not joined a match";
  EXPECT_TRUE(calls_.empty() || std::count(calls_.begin(), calls_.end(), "NetEventFlagSet 16") == 0);
}

// A start called off (the port's countdown found every other player gone)
// takes the host back to the lobby from state 1 or 2, before state 3 sends
// its front end on to the match; from state 3 on it is not asked.
class StartCalledOffTest : public LobbyCycleLinkTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(StartCalledOffTest, BeforeStateThreeTheHostGoesBackToTheLobby) {
  const uint32_t off_in = GetParam();
  const bool before_three = off_in < 3;
  StartCycle(2);
  M(kHost).Call(slots::LobbyCountdownEnter);
  for (int f = 0; f < 200 && State(kHost) < off_in; ++f) CycleFrame();
  ASSERT_EQ(State(kHost), off_in);
  called_off_asked_[kHost] = 0;
  called_off_[kHost] = 1;
  const int starts = stage_starts_[kHost];
  M(kHost).Call(slots::LobbyStateMachine);
  EXPECT_EQ(called_off_asked_[kHost], before_three ? 1 : 0);
  EXPECT_EQ(State(kHost), before_three ? 0u : off_in);
  if (before_three) {
    EXPECT_EQ(Value(kHost, Lobby(kHost) + kMatchStateProperty) & 0xFF, 0u) << "the lobby published";
    for (int f = 0; f < 20; ++f) CycleFrame();
    EXPECT_EQ(stage_starts_[kHost], starts) << "no match of one";
  }
}

INSTANTIATE_TEST_SUITE_P(States, StartCalledOffTest, testing::Values(1u, 2u, 4u));

}  // namespace
}  // namespace tb::test
