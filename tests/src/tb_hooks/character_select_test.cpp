// The character select screen with the mouse and the back inputs.
#include "front_end_setup/front_end_widgets.h"
#include "game_hooks/game_hooks.h"
#include "input_hook_bench.h"
#include "rex/ui/keybinds.h"
#include "tb_hooks/character_select.h"

namespace tb::test {
namespace {

namespace vk = rex::ui::vk;

class CharacterSelect : public InputHookBench {
 protected:
  void SetUp() override {
    InputHookBench::SetUp();
    Stage(90);
    Screen(16);
    Selected(4);
    Cursor(0, 0);
  }
  void Selected(int32_t c) { WriteU32(tb::kCharacterBrowse, static_cast<uint32_t>(c)); }
  void Cursor(float x, float y) {
    WriteF32(tb::kFrontEndCursorX, x);
    WriteF32(tb::kFrontEndCursorX + 4, y);
  }
  // Frames of the tick with the game answering d-pad edges; one letter each.
  std::string Run(int frames, uint16_t held_buttons = 0) {
    std::string out;
    bool was_left = false, was_right = false;
    for (int i = 0; i < frames; ++i) {
      // The mouse counts would move the cursor: none here.
      Tick(held_buttons);
      const uint16_t b = Pad0().buttons;
      const bool left = b & hooks::kPadLeftButton, right = b & hooks::kPadRightButton;
      if (left && !was_left) Selected(static_cast<int32_t>(ReadU32(tb::kCharacterBrowse)) - 1);
      if (right && !was_right) Selected(static_cast<int32_t>(ReadU32(tb::kCharacterBrowse)) + 1);
      was_left = left, was_right = right;
      out += b & hooks::kPadA ? 'A' : left ? 'L' : right ? 'R' : b & hooks::kPadB ? 'B' : '.';
    }
    return out;
  }
};

TEST_F(CharacterSelect, EscapeAfterScrollingStepsBackAndConfirmsWithoutB) {
  Run(1);  // the screen opens on character 4
  hooks::Shared().wheel_down = 3;
  Run(60);
  ASSERT_EQ(static_cast<int32_t>(ReadU32(tb::kCharacterBrowse)), 7);
  input_.Hold(vk::kEscape);
  const std::string seen = Run(72);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 'L'), 3 * 6);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 'B'), 0);  // B never reaches the game here
  EXPECT_NE(seen.find("AAAAAA"), std::string::npos);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(tb::kCharacterBrowse)), 4);
}

TEST_F(CharacterSelect, EachStepHoldsSixReleasesSixAndWaitsSix) {
  Run(1);
  hooks::Shared().wheel_down = 2;
  EXPECT_EQ(Run(26), "RRRRRR............RRRRRR..");
}

TEST_F(CharacterSelect, PortraitClicks) {
  struct Case {
    float x, y;
    std::string first;
  } cases[] = {
      {213.3f, 100, "AAAAAA"},          // the centre portrait: A without moving
      {213.3f + 83.9f, 100, "RRRRRR"},  // one to the right
      {213.3f + 40, 100, "......"},     // beside a portrait
      {213.3f + 83.9f, 150, "......"},  // below a side portrait
      {213.3f, 160, "AAAAAA"},          // the centre one is taller
  };
  for (const auto& c : cases) {
    hooks::ResetInputHooksForTesting();
    input::SetInputSource(&input_);
    Selected(4);
    Run(1);
    Cursor(c.x, c.y);
    input_.Hold(vk::kLButton);
    EXPECT_EQ(Run(6).substr(0, 6), c.first) << c.x << "," << c.y;
    input_.Hold(vk::kLButton, false);
  }
}

TEST_F(CharacterSelect, ATargetTheGameDoesNotReachStops) {
  Run(1);
  hooks::Shared().wheel_down = 1;
  std::string seen;
  for (int i = 0; i < 200; ++i) {
    Tick();
    seen += Pad0().buttons & hooks::kPadRightButton ? 'R' : '.';
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 'R'), (1 * 4 + 4) * 6);
}

// A back step the game never answers is given up, and gives up its confirm
// too: the wheel scrolls again afterwards.
TEST_F(CharacterSelect, AGivenUpBackStepLeavesTheWheelFree) {
  Run(1);
  hooks::Shared().wheel_down = 3;
  Run(60);
  ASSERT_EQ(static_cast<int32_t>(ReadU32(tb::kCharacterBrowse)), 7);
  input_.Hold(vk::kEscape);
  Tick();
  input_.Hold(vk::kEscape, false);
  std::string given_up;
  for (int i = 0; i < 400; ++i) {  // (3 * 4 + 4) steps of 18 frames, unanswered
    Tick();
    given_up += Pad0().buttons & hooks::kPadLeftButton ? 'L' : '.';
  }
  ASSERT_EQ(given_up.substr(given_up.size() - 60), std::string(60, '.'));
  hooks::Shared().wheel_down = 1;
  EXPECT_EQ(Run(8), "RRRRRR..");
}

TEST_F(CharacterSelect, LeavingTheScreenForgetsItAll) {
  Run(1);
  EXPECT_TRUE(hooks::CharacterSelectOnScreen());
  Screen(15);
  Run(1);
  EXPECT_FALSE(hooks::CharacterSelectOnScreen());
}

// The mouse drives the cursor with mouse look on or off.
TEST_F(CharacterSelect, TheCursorIsDrawnWhileTheMouseDrivesAndTheRegistersStay) {
  static int draws = 0;
  draws = 0;
  Double(tb::slots::DrawMenuCursor, [](PPCContext& c, uint8_t*) {
    ++draws;
    c.r3.u64 = 99;
    c.r31.u64 = 99;
  });
  ctx().r31.u64 = 7;
  ASSERT_FALSE(Call(slots::CharSelCursorDrawHook, {5}).stopped);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(ctx().r3.u64, 5u);
  EXPECT_EQ(ctx().r31.u64, 7u);
  Set("tb_mouselook_enable", "false");
  ASSERT_FALSE(Call(slots::CharSelCursorDrawHook).stopped);
  EXPECT_EQ(draws, 2);
}

}  // namespace
}  // namespace tb::test
