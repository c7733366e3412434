/*
 * Runs the model screen's enter and update functions against recorded calls and checks the state
 * words they leave. A select on the model goes to the main menu when nothing is armed; a select on
 * one of two prompts arms an action that the next select on the model carries out. The second
 * action opens a close-up, which then takes over the input until it is left. The remaining tests
 * cover the idle return to the title and the model's placement in each frame.
 */
#include "front_end_menus/presentation.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_words.h"
#include "support/start_up_bench.h"
#include "game_state.h"

namespace tb::test {
namespace {

constexpr uint32_t kGo = kScreen06CursorPoint, kArmed = kScreen06Word;
constexpr uint32_t kZoom = kScreen06Mode, kChoice = kScreen06Choice;

class ModelScreenTest : public StartUpBench {
 protected:
  void SetUp() override {
    StartUpBench::SetUp();
    // Each update adds this step to the screen's tick count, which the idle test relies on: 100
    // becomes 102.
    WriteU32(kFrameStep, 2);
    WriteF32(kModelScreenDeadZone, -0.2f);
    WriteF32(kModelScreenDeadZone + 4, 0.2f);
    WriteF32(kModelScreenStickLimits, -0.5f);
    WriteF32(kModelScreenStickLimits + 4, 0.5f);
    // The constant addresses the rectangle's third float, its right edge, so the record starts 8
    // bytes earlier.
    Rect(kScreen06TextEndA - 8, 240, 280, 300, 290);
    Rect(kScreen06TextEndB - 8, 350, 280, 420, 290);
    Call(slots::FrontEndScreen06Enter);
    Call(slots::FrontEndScreen06Update);  // the first frame puts the cursor on the model
    // Drops the calls made by entering and by the first frame, so a test's sound list starts
    // empty.
    ClearCalls();
  }
  void Rect(uint32_t at, float l, float t, float r, float b) {
    WriteF32(at, l);
    WriteF32(at + 4, t);
    WriteF32(at + 8, r);
    WriteF32(at + 12, b);
  }
  // One update with a press at the cursor position.
  void Press(uint32_t buttons, float x, float y) {
    // The cursor stays here after the press, while the button is cleared so that a later bare
    // update does not repeat it.
    Cursor(x, y);
    Pad(0).pressed = buttons;
    Call(slots::FrontEndScreen06Update);
    Pad(0).pressed = 0;
  }
  std::vector<uint32_t> Sounds() const {
    std::vector<uint32_t> s;
    for (const auto& c : Calls("PlaySoundEffect")) s.push_back(c.u(4));
    return s;
  }
};

TEST_F(ModelScreenTest, SelectingTheModelAsksForTheMainMenuAtOnce) {
  Press(0x8000, 150, 100);
  EXPECT_EQ(Sounds(), (std::vector<uint32_t>{77}));
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kRequestedScreen)), 7);
  EXPECT_EQ(Calls("LayoutMenuItems").back().u(3), 0u);
}

TEST_F(ModelScreenTest, PromptsArmActionsThatTheModelCarriesOut) {
  Press(0x8000, 250, 285);
  EXPECT_EQ(ReadU32(kArmed), 1u);
  // With action 1 armed the model does not ask for the main menu: the requested screen stays -1
  // and sound 79 plays instead of 77.
  Press(0x8000, 190, 60);  // near the box's top right corner (100..200 across, 50..150 down)
  EXPECT_EQ(ReadU32(kArmed), 0u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kRequestedScreen)), -1);
  Press(0x2000, 400, 285);  // the left trigger selects too
  EXPECT_EQ(ReadU32(kArmed), 2u);
  // Starting from 0 shows that opening the close-up sets the choice to 1 itself.
  WriteU32(kChoice, 0);  // the last close-up was left on the other option
  Press(0x8000, 150, 100);
  EXPECT_EQ(ReadU32(kZoom), 0u);
  EXPECT_EQ(ReadU32(kChoice), 1u);
  EXPECT_EQ(Sounds(), (std::vector<uint32_t>{222, 79, 222, 18}));
}

TEST_F(ModelScreenTest, SelectingElsewhereDisarmsAndIsSilentWhenNothingIsArmed) {
  Press(0x8000, 20, 20);
  EXPECT_TRUE(Sounds().empty());
  WriteU32(kArmed, 2);
  Press(0x8000, 20, 20);
  EXPECT_EQ(ReadU32(kArmed), 0u);
  WriteU32(kArmed, 1);
  Press(0x4000, 20, 20);
  EXPECT_EQ(ReadU32(kArmed), 0u);
  // Across 60, down 190: outside, though 190 across and 60 down is inside.
  WriteU32(kArmed, 2);
  Press(0x8000, 60, 190);
  EXPECT_EQ(ReadU32(kArmed), 0u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kZoom)), -1);
  EXPECT_EQ(Sounds(), (std::vector<uint32_t>{118, 118, 118}));
}

// The box's edges belong to the model; half a pixel past any edge does not.
TEST_F(ModelScreenTest, TheModelsBoxHoldsItsEdges) {
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {
      {100, 100, true},  {200, 100, true},  {150, 50, true},     {150, 150, true},
      {99.5f, 100, false}, {200.5f, 100, false}, {150, 49.5f, false}, {150, 150.5f, false},
  };
  for (const Case& c : cases) {
    ClearCalls();
    // Arming before each point makes both outcomes audible: 79 when the model takes the select,
    // 118 when it only disarms. Unarmed, an outside press would be silent.
    WriteU32(kArmed, 1);
    Press(0x8000, c.x, c.y);
    EXPECT_EQ(ReadU32(kArmed), 0u);
    EXPECT_EQ(Sounds(), (std::vector<uint32_t>{c.inside ? 79u : 118u})) << c.x << "," << c.y;
  }
}

TEST_F(ModelScreenTest, CloseUpChoosesBetweenTwoAndLeavesOnSelectOrBack) {
  WriteU32(kZoom, 0);
  // Choice 1 is the left option and 0 the right.
  WriteU32(kChoice, 1);
  Press(0x0200, 0, 0);  // left on the left option: silent
  Press(0x0100, 0, 0);
  EXPECT_EQ(ReadU32(kChoice), 0u);
  Press(0x0100, 0, 0);  // right on the right option: silent
  // Past the -0.5 stick limit, so the stick moves the choice left just as the button does.
  Pad(0).axes[0] = -0.9f;
  Call(slots::FrontEndScreen06Update);
  EXPECT_EQ(ReadU32(kChoice), 1u);
  Pad(0).axes[0] = 0.0f;
  EXPECT_EQ(Sounds(), (std::vector<uint32_t>{18, 18}));
  EXPECT_EQ(Count("MenuStickInput"), 0u);  // the cursor stays in the close-up
  Press(0x4000, 0, 0);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kZoom)), -1);
  // The cursor returns to the point whose close-up was open: 0 here, 2 below.
  EXPECT_EQ(Calls("PlaceCursorOnMenuPoint").back().u(3), 0u);
  EXPECT_EQ(Sounds().back(), 118u);
  // Select leaves the close-up of another point the same way.
  WriteU32(kZoom, 2);
  Press(0x2000, 0, 0);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kZoom)), -1);
  EXPECT_EQ(Calls("PlaceCursorOnMenuPoint").back().u(3), 2u);
  EXPECT_EQ(Sounds().back(), 118u);
}

TEST_F(ModelScreenTest, IdleCountAndTheReturnToTheTitle) {
  struct Case {
    uint32_t buttons;
    float stick_y;
    bool resets;
  };
  // Stick values count only outside the dead zone of -0.2 to 0.2, so 0.3 resets the idle count and
  // 0.1 lets it run on. The two highest button bits do not reset it either.
  for (const Case c : {Case{0x0001, 0, true}, {0x8000, 0, true}, {0x10000, 0, false}, {0x100000, 0, false},
                       {0, 0.3f, true}, {0, -0.3f, true}, {0, 0.1f, false}}) {
    WriteU32(kScreenTicks, 100);
    Pad(0).axes[1] = c.stick_y;
    Press(c.buttons, 20, 20);
    EXPECT_EQ(ReadU32(kScreenTicks), c.resets ? 0u : 102u) << std::hex << c.buttons << " " << c.stick_y;
  }
  Pad(0).axes[1] = 0;
  // The first update reaches 1799 and stays; the second reaches 1801 and asks for screen 1.
  WriteU32(kScreenTicks, 1797);
  Call(slots::FrontEndScreen06Update);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kJumpScreen)), -1);
  Call(slots::FrontEndScreen06Update);  // 1801
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kJumpScreen)), 1);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
}

TEST_F(ModelScreenTest, ModelIsPlacedEveryFrameWithItsPartsShown) {
  Call(slots::FrontEndScreen06Update);
  const auto copy = Calls("MatrixCopy");
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(ReadU32(kModel + 12), copy[0].u(4));  // the node-matrix array from the frame pool
  EXPECT_EQ(NodeState(13), 1u);
  EXPECT_EQ(NodeState(14), 1u);
}

}  // namespace
}  // namespace tb::test
