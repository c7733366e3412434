/*
 * Runs the per-frame player input step in guest memory and checks what it hands on, what it writes
 * and what it leaves alone. The fixture builds a chain of records from the current-player word to
 * the player, its body and the body's flags, and replaces the routines around the step with
 * doubles that answer from fixture members. A test sets members or guest words, calls Step, then
 * reads the recorders or guest memory. Two derived fixtures let a real routine run behind the step
 * instead of its double: the free camera, or the player update as far as the pad control.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <tuple>

#include "active_objects/active_objects.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/hands.h"
#include "game_input/stick_filter.h"
#include "players/option_bits.h"
#include "players/player_record.h"
#include "players/present_players.h"
#include "players/player_options.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "game_menus/game_menus.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/remote_placement.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "core_view/view.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_support_calls.h"
#include "player_control/player_update.h"
#include "player_control/player_view.h"
#include "player_control/timed_explosions.h"
#include "player_control/view_panes.h"
#include "player_control/inventory.h"
#include "player_control/inventory_sets.h"
#include "player_control/pad_response.h"
#include "stage_words/stage_words.h"
#include "stage_words/game_state_words.h"
#include "support/guest_bench.h"

namespace {

// The four records lie 0x10000 apart, so the largest offset used here, 2380, cannot reach from one
// into the next. The words after them are fixed places: two hold pointers to the player and the
// statistics, the third holds the frame step.
constexpr uint32_t kPlayer = 0x82E00000;
constexpr uint32_t kBody = 0x82E10000;
constexpr uint32_t kBodyFlags = 0x82E20000;
constexpr uint32_t kStats = 0x82E30000;
constexpr uint32_t kCurrentPlayerWord = 0x82F1FAAC;
constexpr uint32_t kMissionStatsWord = 0x82F1FC74;
constexpr uint32_t kFrameStepWord = 0x82F1E710;
// A step that used a literal 0 instead of loading this constant would fail the comparisons with
// kZero, because -0.25 is not 0.
constexpr float kZero = -0.25f;  // the image's zero, made visible
constexpr double kFrameTime = 0.05;

// The step sets this byte to 1 while the aim word at player + 556 is 0, and to 0 otherwise. Player
// index p has the two records p and p + 4, so index 2 means records 2 and 6.
uint32_t FlagByte(uint32_t record) { return tb::StickFilterRecordAddress(record) + 0x3C; }

// The doubles capture this and read the members when they are called, so changing a member between
// two Steps changes the answers without installing anything again. The defaults put player 2 on
// pad 1 in mode 2 outside a network game, which gives axis values 11, 21, 41 and 51 and buttons
// 0x8001.
class PlayerInputStepTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(tb::kConstA80, kZero);
    WriteU32(kCurrentPlayerWord, kPlayer);
    WriteU32(kMissionStatsWord, kStats);
    // The way to the body's flags is player + 428, then body + 8, then the word at + 20 of the
    // flag record. Tests cut the chain by writing 0 into one of these links.
    WriteU32(kPlayer + 428, kBody);
    WriteU32(kBody + 8, kBodyFlags);
    Double(tb::slots::GetCurrentPlayerIndex,
           [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = player; });
    combo = &Double(tb::slots::ModifierCodeInputStep);
    user = &Double(tb::slots::UserIndexForPlayer,
                   [this](tb::PPCContext& c, uint8_t*) { c.r3.s64 = pad; });
    Double(tb::slots::ReadWordDEDBC4, [this](tb::PPCContext& c, uint8_t*) { c.r3.s64 = mode; });
    Double(tb::slots::ReadWordDEDBC8, [this](tb::PPCContext& c, uint8_t*) { c.r3.s64 = sub; });
    // Each axis answers its own value plus the pad, so the pad shows too.
    const struct {
      rex::GuestFunctionSlot* slot;
      double value;
    } axes[] = {{&tb::slots::PadAxis0, 10},
                {&tb::slots::PadAxis1, 20},
                {&tb::slots::PadAxis4, 40},
                {&tb::slots::PadAxis5, 50}};
    // The value is copied into each handler because the table is gone when SetUp returns, while
    // the handlers run later. Axis 4 on pad 1 answers 40 + 1 = 41.
    for (const auto& a : axes)
      Double(*a.slot, [v = a.value](tb::PPCContext& c, uint8_t*) { c.f1.f64 = v + c.r3.s32; });
    // The answer carries the pad in its low bits and is cut by the mask passed in r4. An expected
    // 0x8001 therefore also shows that the step's mask lets bits 0x8000 and 1 through.
    held_calls = &Double(tb::slots::PadButtonsHeld, [](tb::PPCContext& c, uint8_t*) {
      c.r3.u64 = (0x8000u | c.r3.u32) & c.r4.u32;
    });
    // Both switches are read just here, so a derived fixture has to set them in its constructor;
    // in a test body they would come too late. Where a real routine is kept, its recorder pointer
    // stays null and must not be used.
    if (!real_update) update = &Double(tb::slots::PlayerUpdateAll);
    if (!real_fly_camera) debug_view = &Double(tb::slots::FlyCameraControl);
    pause = &Double(tb::slots::PauseMenuUpdate);
    Double(tb::slots::NetworkGameStartFlag,
           [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = network; });
    Double(tb::slots::FindNetPlayerStateForCurrentPlayer,
           [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = net_state; });
    Double(tb::slots::NetObjectIsRemote,
           [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = remote; });
    place = &Double(tb::slots::RemotePlayersPlace);
    Double(tb::slots::GetGameTypeIndex,
           [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = game_type; });
    Double(tb::slots::NetMultiplayerFlagGet,
           [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = multiplayer; });
    Double(tb::slots::PlayerHasItem88Free,
           [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = has_88; });
    Double(tb::slots::PlayerHasItem19, [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = has_19; });
    Double(tb::slots::PlayerHandWord,
           [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = hand_item; });
    start_action = &Double(tb::slots::HandStartAction);
  }

  // Fails if the guest call was stopped before it returned, so a test that stops the call itself
  // has to use Call directly. A failed assertion here leaves only this helper, and the calling
  // test goes on.
  void Step() { ASSERT_FALSE(Call(tb::slots::PlayerInputStep, {}, {kFrameTime}).stopped); }

  uint32_t player = 2;
  // Signed, because -1 stands for a player without a pad; 0 is an ordinary pad.
  int32_t pad = 1;
  int32_t mode = 2;
  int32_t sub = 2;
  uint32_t network = 0, net_state = 0, remote = 0;
  uint32_t game_type = 0, multiplayer = 0, has_88 = 0, has_19 = 0, hand_item = 0;
  bool real_fly_camera = false, real_update = false;
  tb::test::CallRecorder *combo, *user, *held_calls, *update = nullptr, *debug_view = nullptr, *pause, *place,
      *start_action;
};

// Control mode 0 hands the pad to the debug menu's free camera itself.
class FreeCameraInputTest : public PlayerInputStepTest {
 protected:
  FreeCameraInputTest() { real_fly_camera = true; }
};

TEST_F(FreeCameraInputTest, ModeZeroStepsTheFreeCameraWithThePad) {
  auto& hands = Double(tb::slots::HandResetState);
  Double(tb::slots::SetCurrentPlayerFactor);
  mode = 0;
  pad = 3;
  WriteU32(tb::kFlyCameraState, 0);
  Step();
  // 0x8000 | 3: the buttons of pad 3 went through the real camera routine into its own state.
  EXPECT_EQ(ReadU32(tb::kFlyCameraPrevButtons), 0x8003u);
  EXPECT_EQ(ReadU32(tb::kFlyCameraState), 1u);  // frames since the camera was placed
  EXPECT_EQ(hands.count(), 2u);
  // Mode 0 runs the camera in place of the player update, not beside it.
  EXPECT_EQ(update->count(), 0u);
}

// The pad's values through the player's update and the control step, as
// the pad control takes them by name.
class PadPathTest : public PlayerInputStepTest {
 protected:
  PadPathTest() { real_update = true; }
  void SetUp() override {
    PlayerInputStepTest::SetUp();
    // The real update runs in this fixture, and these routines around it are doubled so that it
    // can reach the pad control without their effects.
    for (rex::GuestFunctionSlot* s :
         tb::test::SlotList{&tb::slots::SetCurrentPlayerFactor, &tb::slots::ViewportSetFloat8, &tb::slots::DisplayAspectFactor,
          &tb::slots::PlayerPaneWidth, &tb::slots::SetCurrentPlayerFactorB, &tb::slots::ViewportSetFloat12,
          &tb::slots::SetPlayerViewportSize, &tb::slots::PlayerViewportLeft, &tb::slots::PlayerPaneTop,
          &tb::slots::SetPlayerViewportOrigin, &tb::slots::CurrentStage, &tb::slots::ViewportSetSizePair,
          &tb::slots::ViewportSetPair24, &tb::slots::ViewportSetExtent, &tb::slots::ViewportSetOrigin,
          &tb::slots::PlayerUpdatePreStep, &tb::slots::PlayerUpdatePostStep, &tb::slots::MessageQueueStep,
          &tb::slots::BlinkTextTimerStep, &tb::slots::GetPlayerOptionBit4, &tb::slots::GetPlayerOptionBit6,
          &tb::slots::GetPlayerOptionBit7, &tb::slots::GetPlayerOptionBit8, &tb::slots::ChangeCurrentPlayerFlagsA,
          &tb::slots::ChangeCurrentPlayerFlagsB, &tb::slots::CountPlayers, &tb::slots::PlayerHitEffectsStep,
          &tb::slots::PlayerExplosionStep}) {
      Double(*s);
    }
    Double(tb::slots::PlayerPaneHeight, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // The path ends at the pad control: what runs after it is not this test's.
    Double(tb::slots::PadControl, [this](tb::PPCContext& c, uint8_t*) {
      // Read turns the guest registers into the pad control's parameters. They are saved before
      // the throw, since the throw abandons the guest call and Call then reports it as stopped.
      reached = tb::slots::PadControl.Read(c);
      throw rex::GuestCallStopped{"PadControl", 0};
    });
  }
  // Stays all zero if the pad control is not reached, so a test has to assert that the call was
  // stopped before it trusts these values.
  std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, float, float, float, float> reached{};
};

TEST_F(PadPathTest, TheInputStepsValuesArriveInThePadControlsParameters) {
  pad = 1;
  // A value that differs from the held buttons, 0x8001, so the two would not pass if they were
  // swapped.
  WriteU32(kPlayer + offsetof(tb::PlayerRecord, previous_buttons), 0x20);
  ASSERT_TRUE(Call(tb::slots::PlayerInputStep, {}, {kFrameTime}).stopped) << "the pad control was not reached";
  const auto [a, b, held, previous, look_x, look_y, move_x, move_y] = reached;
  EXPECT_EQ(held, 0x8001u);
  EXPECT_EQ(previous, 0x20u);
  // The right stick (axes 4, 5) looks, the left one (axes 0, 1) moves.
  EXPECT_EQ(look_x, 41.0f);
  EXPECT_EQ(look_y, 51.0f);
  EXPECT_EQ(move_x, 11.0f);
  EXPECT_EQ(move_y, 21.0f);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
}

TEST_F(PlayerInputStepTest, ControlModesHandThePadOn) {
  // kFull passes sticks and buttons, kSticks the same sticks with buttons 0, and kZeroInput still
  // updates the player but with the loaded zero on all four axes and no buttons. The two debug
  // view kinds go to the free camera, and kNone reaches neither routine.
  enum Input { kNone, kFull, kSticks, kZeroInput, kDebugView, kStillDebugView };
  // In mode 2 the update and the pause menu run whatever the input is. Sub 7 drops the buttons;
  // pad -1, or the body's flag in a network game, blanks the input. Mode 0 goes to the camera
  // without the pause menu, and modes 1 and -1 call none of the three.
  const struct {
    int32_t mode, sub;
    uint32_t network;
    int32_t pad;
    bool no_input_body;
    Input input;
    bool pause_menu;
  } cases[] = {
      {2, 2, 0, 0, false, kFull, true},       {2, 2, 1, 1, false, kFull, true},
      {2, 2, 1, 0, false, kFull, true},  // pad 0 is a pad in the network path too
      {2, 7, 0, 0, false, kSticks, true},     {2, 7, 1, 1, false, kSticks, true},
      {2, 2, 1, 1, true, kZeroInput, true},   {2, 2, 1, -1, false, kZeroInput, true},
      {2, 2, 0, 1, true, kFull, true},  // the body's flag counts in the network path only
      {2, 2, 0, -1, false, kZeroInput, true}, {2, 7, 0, -1, false, kZeroInput, true},
      {0, 2, 0, 3, false, kDebugView, false}, {0, 2, 0, 0, false, kDebugView, false},
      {0, 2, 0, -1, false, kStillDebugView, false},
      {1, 2, 1, 1, false, kNone, false},
      {-1, 2, 0, 1, false, kNone, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " sub " << c.sub << " network " << c.network << " pad "
                 << c.pad << " flag " << c.no_input_body);
    mode = c.mode;
    sub = c.sub;
    network = c.network;
    pad = c.pad;
    // 0xDFFFFFFF is every bit except 0x20000000, so a step that tested a different bit would lose
    // its input in the rows without the flag.
    WriteU32(kBodyFlags + 20, c.no_input_body ? 0x20000000 : 0xDFFFFFFF);
    // The recorders keep counting over the whole loop, so each row compares the difference its own
    // step made.
    const size_t updates = update->count(), views = debug_view->count(), pauses = pause->count();
    Step();
    EXPECT_EQ(pause->count() - pauses, c.pause_menu ? 1u : 0u);
    EXPECT_EQ(debug_view->count() - views, c.input == kDebugView || c.input == kStillDebugView ? 1u : 0u);
    const bool updated = c.input == kFull || c.input == kSticks || c.input == kZeroInput;
    ASSERT_EQ(update->count() - updates, updated ? 1u : 0u);
    // This is read in rows without an update too, where it is the call of an earlier row. The
    // first row has to make an update so that there is one to read.
    const auto& u = update->last();
    const double p = c.pad;
    switch (c.input) {
      case kFull:
      case kSticks:
        // Axes 4 and 5 come first in the update's parameters, then axes 0 and 1: for pad 1 that is
        // 41, 51, 11, 21.
        EXPECT_EQ(u.f[0], 40 + p);
        EXPECT_EQ(u.f[1], 50 + p);
        EXPECT_EQ(u.f[2], 10 + p);
        EXPECT_EQ(u.f[3], 20 + p);
        EXPECT_EQ(uint32_t(u.r[2]), c.input == kFull ? (0x8000u | c.pad) : 0u);
        break;
      case kZeroInput:
        for (int i = 0; i < 4; ++i) EXPECT_EQ(u.f[i], kZero);
        EXPECT_EQ(uint32_t(u.r[2]), 0u);
        break;
      case kDebugView:
        // The camera is steered by axes 0 and 1, which come last in the update's parameters.
        EXPECT_EQ(debug_view->last().f[0], 10 + p);
        EXPECT_EQ(debug_view->last().f[1], 20 + p);
        EXPECT_EQ(uint32_t(debug_view->last().r[2]), 0x8000u | c.pad);
        break;
      case kStillDebugView:  // no pad: no sticks and no buttons
        EXPECT_EQ(debug_view->last().f[0], kZero);
        EXPECT_EQ(debug_view->last().f[1], kZero);
        EXPECT_EQ(uint32_t(debug_view->last().r[2]), 0u);
        break;
      case kNone:
        break;
    }
  }
  // Both calls get the player index, 2, and not the pad.
  EXPECT_EQ(uint32_t(combo->last().r[0]), player);
  EXPECT_EQ(uint32_t(user->last().r[0]), player);
}

// A body without a flag record takes its input in the network path, whatever
// lies at guest address 0.
TEST_F(PlayerInputStepTest, ABodyWithoutAFlagRecordTakesItsInput) {
  network = 1;
  WriteU32(kBody + 8, 0);
  // A step that followed the null flag record would read its word at 0 + 20, find the bit set and
  // blank the input.
  WriteU32(20, 0x20000000);
  Step();
  ASSERT_EQ(update->count(), 1u);
  EXPECT_EQ(uint32_t(update->last().r[2]), 0x8001u);
  EXPECT_EQ(update->last().f[0], 41.0);
}

// So does a player without a body.
TEST_F(PlayerInputStepTest, APlayerWithoutABodyTakesItsInput) {
  network = 1;
  WriteU32(kPlayer + 428, 0);
  WriteU32(8, kBodyFlags);  // what a body at guest address 0 would name
  // Through the null body the way would lead from address 8 to this set bit, and the buttons would
  // arrive as 0 instead of 0x8001.
  WriteU32(kBodyFlags + 20, 0x20000000);
  Step();
  ASSERT_EQ(update->count(), 1u);
  EXPECT_EQ(uint32_t(update->last().r[2]), 0x8001u);
  EXPECT_EQ(update->last().f[0], 41.0);
}

// Nor does the step want a current player: the input goes on, the flags
// learn and no distance is added, whatever a player record at guest address 0
// would name.
TEST_F(PlayerInputStepTest, NoCurrentPlayerTakesItsInputAndAddsNoDistance) {
  network = 1;
  WriteU32(kCurrentPlayerWord, 0);
  // From here the words at guest address 0 look like a player whose body has the no-input flag,
  // who is aiming and who has moved. A step that read through the null pointer would blank the
  // input, write 0 into the filter flag and add to the distance.
  WriteU32(428, kBody);
  WriteU32(556, 7);  // an aim flag
  WriteU32(kBodyFlags + 20, 0x20000000);
  WriteF32(kBody + 12, 13.0f);
  WriteF32(kStats + 56, 1.5f);
  WriteU8(FlagByte(2), 0x55);
  Step();
  ASSERT_EQ(update->count(), 1u);
  EXPECT_EQ(uint32_t(update->last().r[2]), 0x8001u);
  EXPECT_EQ(update->last().f[0], 41.0);
  // No player counts as no aim, so the flag becomes 1; the 0x55 before it shows that the byte was
  // really written.
  EXPECT_EQ(ReadU8(FlagByte(2)), 1u);
  EXPECT_EQ(ReadF32(kStats + 56), 1.5f);
}

TEST_F(PlayerInputStepTest, NetworkPathPlacesRemotePlayers) {
  network = 1;
  const struct {
    uint32_t state, remote;
    bool placed;
  } cases[] = {{0, 1, false}, {0x83000000, 0, false}, {0x83000000, 1, true}};
  // Placing needs both a net player state and a remote object. The first two rows each have one
  // without the other.
  for (const auto& c : cases) {
    net_state = c.state;
    remote = c.remote;
    const size_t before = place->count();
    Step();
    ASSERT_EQ(place->count() - before, c.placed ? 1u : 0u) << c.state << " " << c.remote;
    if (c.placed) {
      EXPECT_EQ(uint32_t(place->last().r[0]), c.state);
      EXPECT_EQ(place->last().f[0], kFrameTime);
    }
  }
  // Outside a network game nobody is placed.
  network = 0;
  Step();
  EXPECT_EQ(place->count(), 1u);
}

TEST_F(PlayerInputStepTest, FilterFlagsFollowTheAimOfThePlayerIndex) {
  player = 2;
  // With the pad at 0 and the player at 2, a step that indexed the filter records by pad would
  // write 0 and 4 instead of 2 and 6.
  pad = 0;
  // The flags follow the aim in modes 0 and 1 too, where the player update does not run.
  for (int32_t m : {2, 0, 1}) {
    mode = m;
    for (uint32_t aim : {0u, 7u}) {
      for (uint32_t r = 0; r < 8; ++r) WriteU8(FlagByte(r), 0x55);
      WriteU32(kPlayer + 556, aim);
      Step();
      const uint8_t expected = aim == 0 ? 1 : 0;
      EXPECT_EQ(ReadU8(FlagByte(2)), expected) << "mode " << m << " aim " << aim;
      EXPECT_EQ(ReadU8(FlagByte(6)), expected) << "mode " << m << " aim " << aim;
      EXPECT_EQ(ReadU8(FlagByte(0)), 0x55) << "the pad's records are not the player's";
      EXPECT_EQ(ReadU8(FlagByte(4)), 0x55);
    }
  }
}

TEST_F(PlayerInputStepTest, DistanceOnTheGroundPlaneIsSummed) {
  for (int32_t m : {2, 0, 1}) {
    mode = m;
    WriteF32(kStats + 56, 1.5f);
    WriteF32(kPlayer + 1328, 10.0f);
    WriteF32(kPlayer + 1336, -2.0f);
    WriteF32(kBody + 12, 13.0f);
    WriteF32(kBody + 16, 99.0f);  // height counts for nothing
    WriteF32(kBody + 20, 2.0f);
    Step();
    // dx = 13 - 10 = 3 and dz = 2 - (-2) = 4, so 5 is added to 1.5.
    EXPECT_EQ(ReadF32(kStats + 56), 6.5f) << "mode " << m;
    // The step only reads the saved position. A second step over unchanged records would add the
    // same distance again.
    EXPECT_EQ(ReadF32(kPlayer + 1328), 10.0f) << "the saved position stays";
  }
  // Single precision with one fused step, as the game sums it.
  WriteF32(kStats + 56, 0.0f);
  WriteF32(kBody + 12, 10.1f);
  WriteF32(kBody + 20, -1.7f);
  Step();
  const float dx = 10.1f - 10.0f, dz = -1.7f - -2.0f;
  // The comparison is exact: dx * dx is rounded first and dz * dz is fused onto it. Rounding both
  // products, or swapping them, can change the last bit.
  EXPECT_EQ(ReadF32(kStats + 56), std::sqrt(std::fmaf(dz, dz, dx * dx)));
  // A player record without a body adds nothing and does not fail.
  WriteU32(kPlayer + 428, 0);
  Step();
  EXPECT_EQ(ReadF32(kStats + 56), std::sqrt(std::fmaf(dz, dz, dx * dx)));
}

// Outside multiplayer, type 2 sets the byte at stats + 105 to whether the player has item 88, and
// if so adds the frame step to the word at stats + 96. Type 3 sets the byte from item 19 and adds
// no ticks. Type 4 touches neither.
TEST_F(PlayerInputStepTest, GameTypeStatisticsOfTheHeldItems) {
  // The first five fields set the doubles' answers and hand_word44 is the starting value of the
  // word at player + 2380. The fields from hand_told on are the expected results.
  const struct {
    uint32_t type, multiplayer, has_88, has_19, hand_item, hand_word44;
    bool hand_told;
    uint32_t word44, ticks;
    uint8_t flag;
  } cases[] = {
      // type 2: the player has item 88 but holds another: the hand changes.
      {2, 0, 1, 0, 5, 2, true, 5, 100 + 3, 1},
      {2, 0, 1, 0, 5, 4, true, 4, 100 + 3, 1},
      {2, 0, 1, 0, 5, 1, true, 1, 100 + 3, 1},  // only state 2 becomes 5
      {2, 0, 1, 0, 88, 2, false, 2, 100 + 3, 1},  // already held: only count and flag
      {2, 0, 0, 0, 5, 2, false, 2, 100, 0},
      {2, 1, 1, 0, 5, 2, false, 2, 100, 0xEE},  // multiplayer: nothing changes
      {3, 0, 0, 1, 5, 2, false, 2, 100, 1},
      {3, 0, 1, 0, 5, 2, false, 2, 100, 0},
      {3, 1, 0, 1, 5, 2, false, 2, 100, 0xEE},
      {4, 0, 1, 1, 5, 2, false, 2, 100, 0xEE},
  };
  // With a step of 3 the ticks go from 100 to 103, which tells adding this word from adding one
  // for each call.
  WriteU32(kFrameStepWord, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " mp " << c.multiplayer << " 88 "
                                    << c.has_88 << " hand " << c.hand_item);
    game_type = c.type;
    multiplayer = c.multiplayer;
    has_88 = c.has_88;
    has_19 = c.has_19;
    hand_item = c.hand_item;
    WriteU32(kPlayer + 2380, c.hand_word44);
    WriteU32(kStats + 96, 100);
    // 0xEE is neither 0 nor 1, so a row that expects it shows that the byte was not written.
    WriteU8(kStats + 105, 0xEE);
    const size_t told = start_action->count();
    Step();
    ASSERT_EQ(start_action->count() - told, c.hand_told ? 1u : 0u);
    if (c.hand_told) {
      EXPECT_EQ(uint32_t(start_action->last().r[0]), 0u);
      EXPECT_EQ(uint32_t(start_action->last().r[1]), 88u);
    }
    EXPECT_EQ(ReadU32(kPlayer + 2380), c.word44);
    EXPECT_EQ(ReadU32(kStats + 96), c.ticks);
    EXPECT_EQ(ReadU8(kStats + 105), c.flag);
  }
}

}  // namespace
