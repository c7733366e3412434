// The options menu, the controls screen with the controller diagram, the
// options page and the four-page screen.
#include <tuple>


#include "front_end_setup/later_screens.h"
#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "players/net_players.h"
#include "players/option_bits.h"
#include "players/player_slots.h"
#include "players/player_options.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "rex/thread.h"
#include "support/later_screens_bench.h"
#include "game_state.h"

namespace {

using namespace tb;

class OptionsScreensTest : public tb::test::LaterScreensBench {
 protected:
  void SetUp() override {
    LaterScreensBench::SetUp();
    WriteF32(kOptionsMenuTop, 112.0f);
    WriteF32(kOptionsMenuRowHeight, 19.5f);
    WriteF32(kOptionsMenuX, 80.0f);
    WriteF32(kControlsMenuTop, 100.0f);
    WriteF32(kControlsRowHeight, 20.0f);
    WriteF32(kOptionRowsTop, 100.0f);
    WriteF32(kOptionRowHeight, 20.0f);
    WriteF32(kOptionRow0Bottom, 115.0f);
    WriteF32(kSliderLeft, 100.0f);
    WriteF32(kSliderWidth, 200.0f);
    WriteF32(kVolumeScale, 1000.0f);
    for (rex::GuestFunctionSlot* s : tb::test::SlotList{&slots::SetPrimaryVolumeA, &slots::SetPrimaryVolumeB, &slots::SetMusicVolume,
                                      &slots::SetSoundEffectsVolume, &slots::SetPrimaryOption11, &slots::SetPrimaryOption13,
                                      &slots::SetPlayerOptionBit3, &slots::SetPlayerOptionBit7, &slots::SetSlotControlLayout,
                                      &slots::DrawImageQuadAt, &slots::DrawTexturedQuadCore, &slots::TextSetDrawMode,
                                      &slots::TextSetWrapWidth})
      Record(*s);
    DoubleReturning(slots::GetPrimaryVolumeA, 11);
    DoubleReturning(slots::GetPrimaryVolumeB, 22);
    Double(slots::GetPrimaryOption11, [this](PPCContext& c, uint8_t*) { c.r3.u64 = option_; });
    Double(slots::GetPlayerOptionBit3, [this](PPCContext& c, uint8_t*) { c.r3.u64 = bit_; });
    Double(slots::SlotControlLayout, [this](PPCContext& c, uint8_t*) { c.r3.u64 = layout_; });
    Double(slots::PlayerSlotByPlayer, [this](PPCContext& c, uint8_t*) { c.r3.u64 = slot_; });
    Record(slots::TextCreateSized, [](PPCContext& c, uint8_t* b) { Store32(b, c.r7.u32, 12); });
    InstallAll();
  }
  void Press(float x, float y, uint32_t buttons = kSelectButtons) {
    Cursor(x, y);
    Pad(0).pressed = buttons;
  }
  uint32_t option_ = 0, bit_ = 0, layout_ = 0, slot_ = kSlot;
};

TEST_F(OptionsScreensTest, OptionsMenuRowsAndTheirItems) {
  Call(slots::OptionsMenuEnter);
  EXPECT_FLOAT_EQ(ReadF32(kFrontEndCursorX), 80.0f - 0.25f);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kOptionsMenuHighlight)), -1);

  // Row 8 makes no request: screen 12 with stage 54 leads to the showcase.
  Press(100, 280);
  Call(slots::OptionsMenuUpdate);
  EXPECT_EQ(ReadU32(kOptionsMenuHighlight), 8u);
  EXPECT_EQ(ReadU32(kJumpScreen), 12u);
  EXPECT_EQ(ReadU32(kSelectedStage), 54u);
  EXPECT_EQ(ReadU32(kQ88AltFlag), 1u);
  EXPECT_EQ(ReadU32(kAchievementsRoll), 1u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kRequestedScreen)), -1);
  EXPECT_EQ(ReadU32(kBackSteps), 0u);

  // Below the tenth row the highlight is the count, which maps to going back.
  WriteU32(kJumpScreen, static_cast<uint32_t>(-1));
  Press(100, 308);
  Call(slots::OptionsMenuUpdate);
  EXPECT_EQ(ReadU32(kOptionsMenuHighlight), 9u);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kJumpScreen)), -1);

  // The first rows request their screens.
  for (auto [y, screen] : {std::pair{120.0f, 36u}, std::pair{160.0f, 34u}, std::pair{135.0f, 35u}}) {
    WriteU32(kBackSteps, 0);
    Press(100, y);
    Call(slots::OptionsMenuUpdate);
    EXPECT_EQ(ReadU32(kRequestedScreen), screen) << y;
  }
}

TEST_F(OptionsScreensTest, ControlsRowsCycleTheLayoutAndToggleBits) {
  // Below the last row: row 4; a stored 5 enters the cycle at 2.
  Cursor(100, 250);
  Call(slots::ControlsScreenUpdate);
  EXPECT_EQ(ReadU32(kControlsHighlight), 4u);
  for (auto [stored, next] : {std::pair{0u, 1u}, std::pair{3u, 0u}, std::pair{5u, 2u}}) {
    layout_ = stored;
    ClearCalls();
    Press(100, 110);
    Call(slots::ControlsScreenUpdate);
    ASSERT_EQ(Count("SetSlotControlLayout"), 1u);
    EXPECT_EQ(Calls("SetSlotControlLayout")[0].u(4), next);
  }
  // No slot: nothing changes but the sound plays.
  slot_ = 0;
  ClearCalls();
  Press(100, 110);
  Call(slots::ControlsScreenUpdate);
  EXPECT_EQ(Count("SetSlotControlLayout"), 0u);
  ASSERT_EQ(Count("PlaySoundEffect"), 1u);
  EXPECT_EQ(Calls("PlaySoundEffect")[0].u(4), 18u);
  EXPECT_EQ(Calls("PlaySoundEffect")[0].u(8), 11427u);

  bit_ = 1;
  ClearCalls();
  Press(100, 130);
  Call(slots::ControlsScreenUpdate);
  ASSERT_EQ(Count("SetPlayerOptionBit3"), 1u);
  EXPECT_EQ(Calls("SetPlayerOptionBit3")[0].u(4), 0u);

  // Select in the back region goes back, whatever row was lit.
  ClearCalls();
  Press(350, 300);
  Call(slots::ControlsScreenUpdate);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(Count("SetPlayerOptionBit3"), 0u);
}

// While select is held the lit row stays as it was: a press then acts on
// the row of the frame before, and on entry (the dispatcher's -1) on none,
// with no change and no sound.
TEST_F(OptionsScreensTest, APressWithSelectHeldActsOnTheRowLitBefore) {
  struct Case {
    int32_t lit;
    size_t toggles;
    std::vector<uint32_t> lines;
  };
  for (const Case& c : {Case{-1, 0, {}}, Case{4, 1, {11442}}}) {
    SCOPED_TRACE(c.lit);
    WriteU32(kControlsHighlight, static_cast<uint32_t>(c.lit));
    WriteU32(kBackHighlight, 0);
    WriteU32(kBackSteps, 0);
    ClearCalls();
    Cursor(100, 110);  // over row 0
    Pad(0).held = kSelectButtons;
    Pad(0).pressed = kSelectButtons;
    Call(slots::ControlsScreenUpdate);
    Pad(0) = {};
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kControlsHighlight)), c.lit);
    EXPECT_EQ(ReadU32(kBackSteps), 0u);
    EXPECT_EQ(Count("SetSlotControlLayout"), 0u);
    EXPECT_EQ(Count("SetPlayerOptionBit7"), c.toggles);
    std::vector<uint32_t> lines;
    for (const auto& sound : Calls("PlaySoundEffect")) lines.push_back(sound.u(8));
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(OptionsScreensTest, DiagramOverlaysFollowTheLayout) {
  WriteF32(kStickPositionA, 10.0f);
  WriteF32(kStickPositionA + 4, 20.0f);
  WriteF32(kStickPositionB, 30.0f);
  WriteF32(kStickPositionB + 4, 40.0f);
  WriteU32(kControlLabelCount, 0);
  // (layout, first overlay on A, second overlay on A)
  for (auto [layout, first_a, second_a] : {std::tuple{0u, false, false}, std::tuple{1u, true, false},
                                           std::tuple{2u, true, true}, std::tuple{3u, false, true}}) {
    ClearCalls();
    Call(slots::DrawControlLayoutDiagram, {layout, 0, 0, 0, 0, 0xAA, 0xBB, 0xCC}, {100.0, 50.0, 2.0, 1.0});
    const auto quads = Calls("DrawImageQuadAt");
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_EQ(quads[0].u(4), 0xAAu);
    EXPECT_FLOAT_EQ(quads[1].f[0], 120.0f);  // stick A at 100 + 2 x 10
    EXPECT_FLOAT_EQ(quads[2].f[0], 160.0f);
    EXPECT_FLOAT_EQ(quads[3].f[0], first_a ? 120.0f : 160.0f) << layout;
    EXPECT_FLOAT_EQ(quads[4].f[1], second_a ? 90.0f : 130.0f) << layout;
    EXPECT_EQ(quads[4].u(3), kFrontEndTextureTable + 16 * 12 + 0x100000);  // form flag 0: record 12
  }
}

TEST_F(OptionsScreensTest, DiagramLabelsRunDownThePicture) {
  auto label = [this](uint32_t e, float x, float y, int32_t icon) {
    const uint32_t at = kControlLabelTable + 28 * e;
    WriteU32(at, 500 + e);
    WriteU32(at + 8, static_cast<uint32_t>(icon));
    WriteF32(at + 12, x);
    WriteF32(at + 16, y);
    WriteF32(at + 20, 100.0f);
  };
  WriteF32(kConst3F0C, -1000.0f);
  WriteF32(kDiagramIconWidth, 16.0f);
  WriteF32(kDiagramIconHeight, 20.0f);
  label(0, 5.0f, 5.0f, -1);
  label(1, -1000.0f, 0.0f, -1);  // no position: one line (12) down
  label(2, -1000.0f, 0.0f, 7);   // an icon taller than the text
  label(3, -1000.0f, 0.0f, -1);
  WriteU32(kControlLabelCount, 4);
  ClearCalls();
  ctx().r1.u64 = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  SetStackArgument(base(), ctx(), 9, kFontWordA);
  SetStackArgument(base(), ctx(), 11, 0x11223344);
  Call(slots::DrawControlLayoutDiagram, {0, 1, 0, 0, 0, 1, 2, 3}, {100.0, 50.0, 2.0, 1.0});
  std::vector<std::pair<float, float>> drawn;
  const auto positions = Calls("TextSetPosition");
  ASSERT_EQ(positions.size(), 8u);  // measure and draw of each label
  for (size_t i = 1; i < positions.size(); i += 2) drawn.push_back({positions[i].f[0], positions[i].f[1]});
  EXPECT_EQ(drawn[0], (std::pair{110.0f, 60.0f}));
  EXPECT_EQ(drawn[1], (std::pair{110.0f, 72.0f}));
  EXPECT_EQ(drawn[2], (std::pair{126.0f, 88.0f}));  // right of the icon, centred: (20 - 12) / 2 lower
  EXPECT_EQ(drawn[3], (std::pair{110.0f, 104.0f}));  // one icon height further
  ASSERT_EQ(Count("DrawTexturedQuadCore"), 1u);
  EXPECT_FLOAT_EQ(Calls("DrawTexturedQuadCore")[0].f[6], 126.0f);
  const auto colours = Calls("TextSetColour");
  ASSERT_EQ(colours.size(), 4u);
  EXPECT_EQ(colours[0].u(5), 0x11223344u);
  EXPECT_EQ(Calls("TextCreate")[0].u(4), kFontWordA);
}

TEST_F(OptionsScreensTest, ASliderDragHoldsTheClampAndWritesEachFrame) {
  WriteU32(kOptionsRow, 0);
  Cursor(400, 110);  // past the right end
  Pad(0).held = kSelectButtons;
  Pad(0).pressed = kSelectButtons;
  Call(slots::OptionsScreenUpdate);
  Pad(0).pressed = 0;
  Cursor(40, 200);  // past the left end, and over another row: the drag keeps row 0
  Call(slots::OptionsScreenUpdate);
  const auto set = Calls("SetPrimaryVolumeB");
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set[0].u(3), 1000u);
  EXPECT_EQ(set[1].u(3), 0u);
  EXPECT_EQ(ReadU32(kOptionsRow), 0u);
  ASSERT_EQ(Count("SetMusicVolume"), 2u);
  EXPECT_EQ(Calls("SetMusicVolume")[0].u(3), 22u);
  const auto sounds = Calls("PlaySoundEffect");
  ASSERT_EQ(sounds.size(), 1u);  // the press frame only
  EXPECT_EQ(sounds[0].u(8), 11786u);
}

TEST_F(OptionsScreensTest, TriStatesCycleAndTheRowHookMayTakeThePress) {
  for (auto [stored, next] : {std::pair{0u, 1u}, std::pair{1u, 2u}, std::pair{2u, 0u}, std::pair{5u, 0u}}) {
    option_ = stored;
    ClearCalls();
    Press(100, 230);  // row 6
    Call(slots::OptionsScreenUpdate);
    EXPECT_EQ(ReadU32(kOptionsRow), 6u);
    ASSERT_EQ(Count("SetPrimaryOption11"), 1u);
    EXPECT_EQ(Calls("SetPrimaryOption11")[0].u(3), next) << stored;
  }
  // Edges: on a row boundary the row above; on row 0's lower edge row 1.
  for (auto [y, row] : {std::pair{220.0f, 5u}, std::pair{115.0f, 1u}, std::pair{140.0f, 2u}, std::pair{300.0f, 7u}}) {
    Cursor(100, y);
    Call(slots::OptionsScreenUpdate);
    EXPECT_EQ(ReadU32(kOptionsRow), row) << y;
  }
  row_select_ = -1;
  ClearCalls();
  Press(100, 230);
  Call(slots::OptionsScreenUpdate);
  EXPECT_EQ(Count("SetPrimaryOption11"), 0u);
  EXPECT_EQ(Count("PlaySoundEffect"), 0u);
  // A settings page that takes the frame leaves the game's rows alone.
  settings_page_ = true;
  row_select_ = -2;
  Press(100, 230);
  Call(slots::OptionsScreenUpdate);
  EXPECT_EQ(Count("SetPrimaryOption11"), 0u);
}

TEST_F(OptionsScreensTest, FourPagesTurnAndLeave) {
  WriteU32(kScreen36Page, 0);
  Press(100, 100);
  Call(slots::FrontEndScreen36Update);
  EXPECT_EQ(ReadU32(kScreen36Page), 1u);
  Press(100, 100, kBackButton);
  Call(slots::FrontEndScreen36Update);
  EXPECT_EQ(ReadU32(kScreen36Page), 0u);
  EXPECT_EQ(ReadU32(kBackSteps), 0u);
  Press(100, 100, kBackButton);
  Call(slots::FrontEndScreen36Update);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);  // page 0 leaves
  WriteU32(kBackSteps, 0);
  WriteU32(kScreen36Page, 3);
  Press(100, 100);
  Call(slots::FrontEndScreen36Update);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);  // select on page 3 leaves
  EXPECT_EQ(ReadU32(kScreen36Page), 3u);
}

// The four-page screen whole: the back button, or select over the back
// prompt, turns a page back and on page 0 falls back to screen 7; select
// over the second prompt turns a page on, over the first (page 3's only)
// falls back to screen 7, each with its sound line. While select is held the
// prompt lit before stays. The model shows entries 0, 1, 3, 6 and 12 (22 is
// past the bench's table).
TEST_F(OptionsScreensTest, TheFourPageScreenTurnsItsPagesAndLeavesForScreenSeven) {
  struct Case {
    const char* name;
    uint32_t page;
    float x, y;
    uint32_t held, pressed;
    uint32_t page_after, back_steps, line;
    uint32_t back_lit, prompt2_lit, prompt1_lit;
  };
  constexpr float kOff = 100, kBackX = 350, kBackY = 300;
  const Case cases[] = {
      {"back on page 0", 0, kOff, kOff, 0, kBackButton, 0, 1, 11999, 0, 1, 0},
      {"back on page 2", 2, kOff, kOff, 0, kBackButton, 1, 0, 11999, 0, 1, 0},
      {"back prompt on page 0", 0, kBackX, kBackY, 0, kSelectButtons, 0, 1, 11999, 1, 0, 0},
      {"back prompt on page 3", 3, kBackX, kBackY, 0, kSelectButtons, 2, 0, 11999, 1, 0, 0},
      {"next on page 0", 0, kOff, kOff, 0, kSelectButtons, 1, 0, 12005, 0, 1, 0},
      {"next on page 2", 2, kOff, kOff, 0, kSelectButtons, 3, 0, 12005, 0, 1, 0},
      {"done on page 3", 3, kOff, kOff, 0, kSelectButtons, 3, 1, 12011, 0, 0, 1},
      {"nothing pressed", 1, kBackX, kBackY, 0, 0, 1, 0, 0, 1, 0, 0},
      {"held over the back prompt", 1, kBackX, kBackY, kSelectButtons, kSelectButtons, 2, 0, 12005, 0, 1, 0},
  };
  WriteU32(kFrontEndModel, kModel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteU32(kScreen36Page, c.page);
    // What the frame before lit: the second prompt.
    WriteU32(kBackHighlight, 0);
    WriteU32(kPointerOnPrompt2, 1);
    WriteU32(kPointerOnPrompt1, 0);
    WriteU32(kBackSteps, 0);
    WriteU32(kBackFallbackScreen, 0);
    SetNodeStates(0);
    ClearCalls();
    Pad(0).held = c.held;
    Press(c.x, c.y, c.pressed);
    Call(slots::FrontEndScreen36Update);
    EXPECT_EQ(ReadU32(kScreen36Page), c.page_after);
    EXPECT_EQ(ReadU32(kBackSteps), c.back_steps);
    EXPECT_EQ(ReadU32(kBackFallbackScreen), c.back_steps != 0 ? 7u : 0u);
    EXPECT_EQ((std::vector<uint32_t>{ReadU32(kBackHighlight), ReadU32(kPointerOnPrompt2), ReadU32(kPointerOnPrompt1)}),
              (std::vector<uint32_t>{c.back_lit, c.prompt2_lit, c.prompt1_lit}));
    const auto sounds = Calls("PlaySoundEffect");
    ASSERT_EQ(sounds.size(), c.line != 0 ? 1u : 0u);
    if (c.line != 0) {
      EXPECT_EQ(sounds[0].u(4), 199u);
      EXPECT_EQ(sounds[0].u(8), c.line);
    }
    for (uint32_t node = 0; node < kNodeCount; ++node) {
      const bool on = node == 0 || node == 1 || node == 3 || node == 6 || node == 12;
      EXPECT_EQ(NodeState(node), on ? 1u : 0u) << node;
    }
  }
}

// Each options screen steps the pointer once a frame at the stick's own
// speeds (the bench fails a call handed a scale pair); the options menu
// does not once it leaves.
TEST_F(OptionsScreensTest, EachOptionsScreenStepsThePointerAtTheSticksOwnSpeeds) {
  Record(slots::MenuStickInput);
  struct Case {
    const char* name;
    rex::GuestFunctionSlot* update;
    uint32_t pressed;
    size_t steps;
  };
  const Case cases[] = {
      {"options menu", &slots::OptionsMenuUpdate, 0, 1},
      {"options menu, back", &slots::OptionsMenuUpdate, kBackButton, 0},
      {"controls", &slots::ControlsScreenUpdate, 0, 1},
      {"controls, back", &slots::ControlsScreenUpdate, kBackButton, 1},
      {"options page", &slots::OptionsScreenUpdate, 0, 1},
      {"options page, back", &slots::OptionsScreenUpdate, kBackButton, 1},
      {"four pages", &slots::FrontEndScreen36Update, 0, 1},
      {"four pages, back", &slots::FrontEndScreen36Update, kBackButton, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCalls();
    Press(100, 100, c.pressed);
    Call(*c.update);
    EXPECT_EQ(Count("MenuStickInput"), c.steps);
  }
}

// The options menu's start and every row's effect: the cursor starts on the
// first row by the image's two offsets, each row's game item does its
// action with its own sound line, the model's six parts come on, and the
// back button leaves from anywhere.
TEST_F(OptionsScreensTest, OptionsMenuStartsOnTheFirstRowAndEachRowActsWithItsSound) {
  WriteF32(0x82000B84, 6.0f);
  WriteF32(0x82000B88, 9.0f);
  WriteU32(0x83064DE0, 0x5151);
  WriteU32(0x83064DE8, 0x5252);
  WriteU32(kFrontEndModel, 0);
  Call(slots::OptionsMenuEnter);
  EXPECT_EQ(ReadU32(kFrontEndModel), kModel);
  EXPECT_EQ(ReadF32(kFrontEndCursorX), 74.0f);
  EXPECT_EQ(ReadF32(kFrontEndCursorY), 121.0f);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kOptionsMenuHighlight)), -1);

  struct Row {
    uint32_t row;
    int32_t requested, jump;  // -1 none
    bool back;
    uint32_t line;
  };
  const Row rows[] = {{0, 36, -1, false, 11247}, {1, 35, -1, false, 11257}, {2, 34, -1, false, 11252},
                      {3, 35, -1, false, 11257}, {7, 35, -1, false, 11257}, {8, -1, 12, false, 11266},
                      {9, -1, -1, true, 11239}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    for (uint32_t w : {kRequestedScreen, kJumpScreen}) WriteU32(w, static_cast<uint32_t>(-1));
    WriteU32(kBackSteps, 0);
    SetNodeStates(0);
    ClearCalls();
    // Just inside the row's lower boundary, top + (row + 1) x 19.5.
    Press(100, 112.0f + 19.5f * static_cast<float>(r.row + 1));
    Call(slots::OptionsMenuUpdate);
    EXPECT_EQ(ReadU32(kOptionsMenuHighlight), r.row);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kRequestedScreen)), r.requested);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kJumpScreen)), r.jump);
    EXPECT_EQ(ReadU32(kBackSteps), r.back ? 1u : 0u);
    if (r.back) { EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u); }
    if (r.jump == 12) { EXPECT_EQ(ReadU32(kSelectedStage), 54u); }
    const auto sounds = Calls("PlaySoundEffect");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{sounds[0].u(3), sounds[0].u(4), sounds[0].u(5), sounds[0].u(6), sounds[0].u(7),
                                     sounds[0].u(8)}),
              (std::vector<uint32_t>{0x5151, 199, 0, 0x5252, 0x820061A4, r.line}));
    for (uint32_t node = 0; node < kNodeCount; ++node) {
      const bool on = node == 0 || node == 1 || node == 2 || node == 3 || node == 12;
      EXPECT_EQ(NodeState(node), on ? 1u : 0u) << node;
    }
  }
  // A hair below the boundary is the next row.
  Press(100, 112.0f + 19.5f + 0.01f, 0);
  Call(slots::OptionsMenuUpdate);
  EXPECT_EQ(ReadU32(kOptionsMenuHighlight), 1u);
  // The back button, also while select is held.
  ClearCalls();
  WriteU32(kBackSteps, 0);
  Pad(0).held = kSelectButtons;
  Press(100, 120, kBackButton);
  Call(slots::OptionsMenuUpdate);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u);
  EXPECT_EQ(Calls("PlaySoundEffect").at(0).u(8), 11239u);
}

// Select on the back prompt leaves the options menu without asking the row
// hook, with the back line, and the pointer is not stepped.
TEST_F(OptionsScreensTest, OptionsMenuSelectOnTheBackPromptGoesBack) {
  Record(slots::MenuStickInput);
  InstallAll();
  WriteU32(kOptionsMenuHighlight, 2);
  Press(350, 300);
  Call(slots::OptionsMenuUpdate);
  EXPECT_EQ(ReadU32(kBackHighlight), 1u);
  EXPECT_EQ(ReadU32(kOptionsMenuHighlight), 2u);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kRequestedScreen)), -1);
  EXPECT_EQ(Count("OptionsItemChosenHook"), 0u);
  ASSERT_EQ(Count("PlaySoundEffect"), 1u);
  EXPECT_EQ(Calls("PlaySoundEffect")[0].u(8), 11239u);
  EXPECT_EQ(Count("MenuStickInput"), 0u);
}

// Each controls row toggles its own option bit of the menu player, with
// its own line.
TEST_F(OptionsScreensTest, ControlsBitRowsToggleTheirOwnBits) {
  for (rex::GuestFunctionSlot* s : tb::test::SlotList{&slots::SetPlayerOptionBit4, &slots::SetPlayerOptionBit5})
    Record(*s);
  DoubleReturning(slots::GetPlayerOptionBit4, 0);
  DoubleReturning(slots::GetPlayerOptionBit5, 1);
  DoubleReturning(slots::GetPlayerOptionBit7, 0);
  DoubleReturning(slots::NetPlayerNumberForUser, 2);
  InstallAll();
  struct Case {
    float y;
    const char* set;
    uint32_t value, line;
  };
  // Row i reaches down to 100 + 20 (i + 1), that edge included.
  const Case cases[] = {{140, "SetPlayerOptionBit3", 1, 11447}, {141, "SetPlayerOptionBit4", 1, 11432},
                        {160, "SetPlayerOptionBit4", 1, 11432}, {161, "SetPlayerOptionBit5", 0, 11437},
                        {180, "SetPlayerOptionBit5", 0, 11437}, {181, "SetPlayerOptionBit7", 1, 11442}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    ClearCalls();
    Press(100, c.y);
    Call(slots::ControlsScreenUpdate);
    size_t sets = 0;
    for (const char* name : {"SetPlayerOptionBit3", "SetPlayerOptionBit4", "SetPlayerOptionBit5", "SetPlayerOptionBit7",
                             "SetSlotControlLayout"})
      sets += Count(name);
    EXPECT_EQ(sets, 1u);
    const auto set = Calls(c.set);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].u(3), 2u);
    EXPECT_EQ(set[0].u(4), c.value);
    const auto sounds = Calls("PlaySoundEffect");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].u(4), 18u);
    EXPECT_EQ(sounds[0].u(8), c.line);
  }
}

// The options page's back prompt, the effects slider inside its range, and
// a press on each game row (without the drag) with its own line.
TEST_F(OptionsScreensTest, OptionsPageBackPromptEffectsSliderAndEachRowsPress) {
  WriteF32(kConst3F1C, 100.0f);
  for (rex::GuestFunctionSlot* s :
       tb::test::SlotList{&slots::SetPlayerOptionBit6, &slots::SetPlayerOptionBit8, &slots::SetPlayerOptionBit9,
                          &slots::SetPlayerOptionBit18})
    Record(*s);
  DoubleReturning(slots::GetPlayerOptionBit6, 1);
  DoubleReturning(slots::GetPlayerOptionBit8, 0);
  DoubleReturning(slots::GetPlayerOptionBit9, 1);
  DoubleReturning(slots::GetPlayerOptionBit18, 0);
  DoubleReturning(slots::GetPrimaryOption13, 2);
  DoubleReturning(slots::NetPlayerNumberForUser, 3);
  InstallAll();

  WriteU32(kOptionsRow, 4);
  Press(350, 300);
  Call(slots::OptionsScreenUpdate);
  EXPECT_EQ(ReadU32(kBackHighlight), 1u);
  EXPECT_EQ(ReadU32(kOptionsRow), 4u);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u);
  ASSERT_EQ(Count("PlaySoundEffect"), 1u);
  EXPECT_EQ(Calls("PlaySoundEffect")[0].u(4), kMenuSound);
  EXPECT_EQ(Calls("PlaySoundEffect")[0].u(8), 11762u);
  EXPECT_EQ(Count("SetPlayerOptionBit8"), 0u);

  // Halfway along the slider: the effects level 500, then the effects
  // volume from the level read back.
  WriteU32(kBackSteps, 0);
  WriteU32(kBackHighlight, 0);
  ClearCalls();
  Pad(0).held = kSelectButtons;
  Press(200, 120);
  WriteU32(kOptionsRow, 1);
  Call(slots::OptionsScreenUpdate);
  Pad(0).held = 0;
  ASSERT_EQ(Count("SetPrimaryVolumeA"), 1u);
  EXPECT_EQ(Calls("SetPrimaryVolumeA")[0].u(3), 500u);
  ASSERT_EQ(Count("SetSoundEffectsVolume"), 1u);
  EXPECT_EQ(Calls("SetSoundEffectsVolume")[0].u(3), 11u);
  EXPECT_EQ(Count("SetPrimaryVolumeB") + Count("SetMusicVolume"), 0u);
  EXPECT_EQ(Calls("PlaySoundEffect").at(0).u(8), 11786u);

  struct Case {
    float y;
    const char* set;
    uint32_t first, second, line;  // the set routine's arguments
  };
  // The volume rows take the unclamped level: a quarter of the way, x 100.
  const Case cases[] = {{110, "SetPrimaryVolumeB", 25, 0, 11797},  {130, "SetPrimaryVolumeA", 25, 0, 11802},
                        {160, "SetPlayerOptionBit6", 3, 0, 11807}, {170, "SetPlayerOptionBit8", 3, 1, 11812},
                        {200, "SetPlayerOptionBit9", 3, 0, 11817}, {210, "SetPlayerOptionBit18", 3, 1, 11822},
                        {250, "SetPrimaryOption13", 0, 0, 11832}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    ClearCalls();
    WriteU32(kOptionsRow, 0);
    Press(150, c.y);
    Call(slots::OptionsScreenUpdate);
    const auto set = Calls(c.set);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].u(3), c.first);
    if (std::string(c.set).find("Bit") != std::string::npos) {
      EXPECT_EQ(set[0].u(4), c.second);
    }
    EXPECT_EQ(Count("SetMusicVolume") + Count("SetSoundEffectsVolume"), 0u);
    const auto sounds = Calls("PlaySoundEffect");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].u(4), 18u);
    EXPECT_EQ(sounds[0].u(8), c.line);
  }
}

// A volume press far past either end saturates the 16-bit level: all ones
// to the right (from exactly 2^63 on), zero to the left and for a slider of
// no width.
TEST_F(OptionsScreensTest, AVolumePressFarPastTheSliderSaturates) {
  WriteF32(kConst3F1C, 100.0f);
  for (auto [x, width, level] : {std::tuple{1e22f, 200.0f, 0xFFFFu}, std::tuple{-1e22f, 200.0f, 0u},
                                 std::tuple{100.0f, 0.0f, 0u}, std::tuple{101.0f, 0.0f, 0xFFFFu},
                                 std::tuple{99.0f, 0.0f, 0u}}) {
    SCOPED_TRACE(testing::Message() << x << " width " << width);
    WriteF32(kSliderWidth, width);
    ClearCalls();
    Press(x, 110);
    Call(slots::OptionsScreenUpdate);
    ASSERT_EQ(Count("SetPrimaryVolumeB"), 1u);
    EXPECT_EQ(Calls("SetPrimaryVolumeB")[0].u(3), level);
  }
  // 2^64 over a width of 2, times 1: the level's fraction is 2^63 itself.
  WriteF32(kConst3F1C, 1.0f);
  WriteF32(kSliderWidth, 2.0f);
  ClearCalls();
  Press(18446744073709551616.0f, 110);
  Call(slots::OptionsScreenUpdate);
  ASSERT_EQ(Count("SetPrimaryVolumeB"), 1u);
  EXPECT_EQ(Calls("SetPrimaryVolumeB")[0].u(3), 0xFFFFu);
}

}  // namespace
