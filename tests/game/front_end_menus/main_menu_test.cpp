// The main menu: its rows with the modifier slot shown or not, the pointer's
// hover and choices, the back prompt, the idle return to the title, and the
// backdrop behind it.
#include <algorithm>

#include "consolelib/user_services.h"
#include "core_matrix/matrix.h"
#include "character_models/character_models.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_widgets.h"
#include "players/profile_progress.h"
#include "front_end_menus/main_menu_port_hooks.h"
#include "game_hooks/game_hooks.h"
#include "game_menus/menu_hooks.h"
#include "game_pools/pools.h"
#include "game_state.h"
#include "support/front_end_bench.h"
#include "support/unplaced_notes.h"

namespace {

using namespace tb;

class MainMenuTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    Record(slots::DrawMenuBackdrop);
    Record(slots::DrawMenuCursor);
    Record(slots::__imp__XamLoaderLaunchTitle);
    Double(slots::ModifierListEntry, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == modifier_ ? 1 : 0; });
    WriteU32(kFrameStep, 1);
    WriteU32(fe::kMainMenuTextX, 120);
    WriteU32(kMenuListX, 100);
    WriteU32(kMenuListY, 80);
    WriteU32(kMenuLineHeight, 20);
    WriteU32(fe::kMainMenuHitHeight, 16);
    for (uint32_t slot = 0; slot < 8; ++slot) {
      WriteU16(fe::kMainMenuItemTexts + 2 * slot, static_cast<uint16_t>(100 + slot));
      WriteU16(fe::kMainMenuItemDescriptions + 2 * slot, static_cast<uint16_t>(200 + slot));
    }
    // The description's corner and wrap width.
    WriteF32(fe::kMainMenuPanel + 16, 64.0f);
    WriteF32(fe::kMainMenuPanel + 20, 276.0f);
    WriteF32(fe::kMainMenuPanel + 24, 380.0f);
    WriteU32(kFrontEndModel, kModel);
    Call(slots::MainMenuEnter);
    ClearCalls();
  }
  // One update with the pointer at (x, y) and the pad's presses.
  void Update(float x, float y, uint32_t pressed = 0) {
    Cursor(x, y);
    Pad(0).pressed = pressed;
    Call(slots::MainMenuUpdate);
    Pad(0).pressed = 0;
  }
  int32_t Word(uint32_t address) const { return static_cast<int32_t>(ReadU32(address)); }
  uint32_t modifier_ = 0;  // the one modifier position available, 0 none
};

TEST_F(MainMenuTest, TheModifierSlotShowsOnlyWithAModifier) {
  for (uint32_t modifier : {0u, 12u}) {
    SCOPED_TRACE(modifier);
    modifier_ = modifier;
    Update(150, 99);  // the second row
    EXPECT_EQ(Word(fe::kHoveredItem), modifier ? 1 : 2);
    EXPECT_EQ(Word(kAnyModifierAvailable), modifier ? 1 : 0);
    EXPECT_EQ(ReadU8(kModifierAvailable + 12), modifier ? 1 : 0);
    ClearCalls();
    Call(slots::MainMenuDraw);
    std::vector<std::string> texts;
    std::vector<int32_t> rows;
    for (const auto& c : Calls("DrawMenuTextBlock")) {
      texts.push_back(c.text);
      rows.push_back(c.y);
    }
    if (modifier)
      EXPECT_EQ(texts, (std::vector<std::string>{"1", "T100", "2", "T101", "T201", "3", "T102", "4", "T105", "5",
                                                 "T107"}));
    else
      EXPECT_EQ(texts, (std::vector<std::string>{"1", "T100", "2", "T102", "T202", "3", "T105", "4", "T107"}));
    EXPECT_EQ(rows[2], 100);  // the second row, whichever slot holds it
    ASSERT_EQ(Count("DrawSelectionBar"), 1u);
    EXPECT_EQ(Calls("DrawSelectionBar")[0].s(4), 98);
    EXPECT_EQ(Names().front(), "DrawMenuBackdrop");
    EXPECT_EQ(Names().back(), "DrawMenuCursor");
  }
}

// A player's copy, whose block file would hold the menu's text ids, panel
// and pictures: the rows keep their numbers and their bar, and say so once.
TEST_F(MainMenuTest, WithoutItsGameDataTheMenuShowsNumberedRows) {
  struct Case {
    uint32_t word, bytes;
    std::vector<std::string> texts;  // the second row hovered
  } cases[] = {
      {fe::kMainMenuItemTexts, 16, {"1", "2", "T202", "3", "4"}},
      {fe::kMainMenuItemDescriptions, 16, {"1", "T100", "2", "T102", "3", "T105", "4", "T107"}},
      {fe::kMainMenuPanel, 28, {"1", "T100", "2", "T102", "3", "T105", "4", "T107"}},
  };
  const char* names[] = {"kMainMenuItemTexts", "kMainMenuItemDescriptions", "kMainMenuPanel"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(names[i]);
    std::vector<uint8_t> saved(c.bytes);
    for (uint32_t b = 0; b < c.bytes; ++b) saved[b] = ReadU8(c.word + b);
    for (uint32_t b = 0; b < c.bytes; ++b) WriteU8(c.word + b, 0);
    tb::test::UnplacedNotes notes;
    Update(150, 99);
    ClearCalls();
    Call(slots::MainMenuDraw);
    std::vector<std::string> texts;
    for (const auto& call : Calls("DrawMenuTextBlock")) texts.push_back(call.text);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(Count("DrawSelectionBar"), 1u);
    EXPECT_TRUE(notes.Named(names[i])) << ::testing::PrintToString(notes.Lines());
    const size_t once = notes.Lines().size();
    Call(slots::MainMenuDraw);
    EXPECT_EQ(notes.Lines().size(), once) << "each word once";
    for (uint32_t b = 0; b < c.bytes; ++b) WriteU8(c.word + b, saved[b]);
  }
}

// A row's band ends at the first row's y + hit height - row height +
// (row height - hit height) / 2 and a row height further for each row
// shown: 98, 118, 138 and 158 here. A pointer on an edge is in the row below.
TEST_F(MainMenuTest, APointerOnARowsLowerEdgeHoversTheRowBelow) {
  struct Case {
    float y;
    uint32_t modifier;
    int32_t hovered;
  };
  for (const Case& c : {Case{20, 0, 0}, Case{97.5f, 0, 0}, Case{98, 0, 2}, Case{117.5f, 0, 2}, Case{118, 0, 5},
                        Case{137.5f, 0, 5}, Case{138, 0, 7}, Case{98, 12, 1}, Case{118, 12, 2}, Case{157.5f, 12, 5},
                        Case{158, 12, 7}}) {
    SCOPED_TRACE(testing::Message() << c.y << " with modifier " << c.modifier);
    modifier_ = c.modifier;
    Update(150, c.y);
    EXPECT_EQ(Word(fe::kHoveredItem), c.hovered);
  }
  // An odd gap between the row and its hit height rounds toward zero: 5 / 2
  // is 2, so the first band ends at 97, not 97.5.
  WriteU32(fe::kMainMenuHitHeight, 15);
  modifier_ = 0;
  Update(150, 96.5f);
  EXPECT_EQ(Word(fe::kHoveredItem), 0);
  Update(150, 97);
  EXPECT_EQ(Word(fe::kHoveredItem), 2);
}

TEST_F(MainMenuTest, BelowTheRowsTheLastSlotIsHovered) {
  Update(150, 200, kSelectButtons);
  EXPECT_EQ(Word(fe::kHoveredItem), 7);
  ASSERT_EQ(Count("__imp__XamLoaderLaunchTitle"), 1u);
  EXPECT_EQ(Calls("__imp__XamLoaderLaunchTitle")[0].u(3), fe::kMainMenuLaunchPath);
  EXPECT_EQ(Calls("PlaySoundEffect")[0].u(4), fe::kChoiceSound);
}

TEST_F(MainMenuTest, ChoicesRequestTheirScreens) {
  struct Case {
    float y;
    int32_t mode, screen;
  };
  for (const Case& c : {Case{85, 0, 8}, Case{99, 2, 27}, Case{119, -1, 33}}) {
    SCOPED_TRACE(c.screen);
    Call(slots::MainMenuEnter);
    WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
    WriteF32(kMenuHighlightX, -1);
    WriteF32(kMenuHighlightY, -1);
    Update(150, c.y, kSelectButtons);
    EXPECT_EQ(Word(kFrontEndMode), c.mode);
    EXPECT_EQ(Word(kRequestedScreen), c.screen);
    // Only the stage grid puts the pointer on its first cell.
    EXPECT_EQ(ReadF32(kMenuHighlightX), c.screen == 8 ? 60 : -1);
    EXPECT_EQ(ReadF32(kMenuHighlightY), c.screen == 8 ? 80 : -1);
  }
  modifier_ = 3;
  Call(slots::MainMenuEnter);
  Update(150, 99, kSelectButtons);
  EXPECT_EQ(Word(kRequestedScreen), 22);
}

TEST_F(MainMenuTest, TheBackPromptAndBackOnlyPlayTheirSound) {
  for (uint32_t button : {kSelectButtons, kBackButton}) {
    Call(slots::MainMenuEnter);
    ClearCalls();
    Update(350, 300, button);
    EXPECT_EQ(Word(fe::kHoveredItem), -1);
    EXPECT_EQ(Word(kBackHighlight), 1);
    EXPECT_EQ(Word(kMenuBackChosen), 1);
    EXPECT_EQ(Word(kFrontEndMode), -1);
    EXPECT_EQ(Word(kRequestedScreen), -1);
    ASSERT_EQ(Count("PlaySoundEffect"), 1u);
    EXPECT_EQ(Calls("PlaySoundEffect")[0].u(4), kMenuSound);
    ClearCalls();
    Call(slots::MainMenuDraw);
    EXPECT_EQ(Count("DrawSelectionBar"), 0u);
  }
}

TEST_F(MainMenuTest, IdleFrameStepsReturnToTheTitle) {
  WriteU32(kJumpScreen, static_cast<uint32_t>(-1));
  WriteU32(kScreenTicks, 1799);
  Update(150, 99);  // 1800: not yet
  EXPECT_EQ(Word(kJumpScreen), -1);
  Pad(0).axes[1] = 0.9f;  // a stick outside its limits restarts the count
  Update(150, 99);
  EXPECT_EQ(Word(kScreenTicks), 0);
  Pad(0).axes[1] = 0;
  WriteU32(kScreenTicks, 1800);
  Update(150, 99);
  EXPECT_EQ(Word(kJumpScreen), 1);
  EXPECT_EQ(Word(kBackSteps), 1);
  EXPECT_EQ(Word(kBackFallbackScreen), 0);
}

// A stick counts as used only beyond its limit (0.5 here), either way, on
// either axis: at the limit the idle count goes on.
TEST_F(MainMenuTest, OnlyAStickBeyondItsLimitRestartsTheIdleCount) {
  struct Case {
    unsigned axis;
    float tilt;
    bool used;
  };
  for (const Case& c : {Case{0, 0.5f, false}, Case{0, -0.5f, false}, Case{1, 0.5f, false}, Case{1, -0.5f, false},
                        Case{0, 0.5001f, true}, Case{0, -0.5001f, true}, Case{1, 0.5001f, true},
                        Case{1, -0.5001f, true}}) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis << " at " << c.tilt);
    WriteU32(kScreenTicks, 100);
    Pad(0).axes[c.axis] = c.tilt;
    Update(150, 99);
    Pad(0).axes[c.axis] = 0;
    EXPECT_EQ(Word(kScreenTicks), c.used ? 0 : 101);
  }
}

// The panel's floats after the text size: the hovered row's picture (its
// place and size), then its description's corner and wrap width.
TEST_F(MainMenuTest, TheHoveredRowsPictureAndDescriptionStandWhereThePanelPutsThem) {
  for (uint32_t i = 1; i < 7; ++i) WriteF32(fe::kMainMenuPanel + 4 * i, 10.0f * static_cast<float>(i) + 1.0f);
  Update(150, 99);  // the second row: slot 2
  ClearCalls();
  Call(slots::MainMenuDraw);
  // The bar from 2 before the number to 5 past the item's text (measured
  // 100), 2 above the row to 14 below its top.
  ASSERT_EQ(Count("DrawSelectionBar"), 1u);
  EXPECT_EQ(Describe(Calls("DrawSelectionBar")[0]), "bar 98,98 225,114 0x32");
  const auto pictures = Calls("DrawImageQuad");
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ((std::vector<double>(pictures[0].f, pictures[0].f + 11)),
            (std::vector<double>{1, 1, 1, 1, 11, 21, 31, 0, 0, 1, 1}));
  const auto blocks = Calls("DrawMenuTextBlock");
  const auto described = std::find_if(blocks.begin(), blocks.end(), [](const auto& b) { return b.text == "T202"; });
  ASSERT_NE(described, blocks.end());
  EXPECT_EQ(described->x, 41);
  EXPECT_EQ(described->y, 51);
  EXPECT_EQ(described->u(9), 61u) << "the wrap width";
  EXPECT_EQ(described->u(8), 0x70u);
}

TEST_F(MainMenuTest, TheMenuModelShowsItsMenuParts) {
  SetNodeStates(7);
  Update(150, 99);
  for (uint32_t entry : {0u, 1u, 2u, 7u}) EXPECT_EQ(NodeState(entry), 1u) << entry;
  EXPECT_EQ(NodeState(3), 0u);
}

TEST_F(MainMenuTest, TheBackdropMakesTheModelAndDrawsBothPasses) {
  rex::ClearDouble(slots::DrawMenuBackdrop);
  Record(slots::tb_frontend_backdrop);
  Double(slots::SetMenuCameraMatrices);
  Double(slots::CurrentPoolAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x42400000; });
  Double(slots::MatrixCopy);
  Double(slots::AllocAnimatedModel, [](PPCContext& c, uint8_t*) { c.r3.u64 = kModel; });
  WriteU32(kFrontEndModel, 0);
  uint32_t asked = 0;
  Double(slots::CurrentPoolAlloc, [&asked](PPCContext& c, uint8_t*) {
    asked = c.r3.u32;
    c.r3.u64 = 0x42400000;
  });
  Call(slots::DrawMenuBackdrop);
  EXPECT_EQ(ReadU32(kFrontEndModel), kModel);
  EXPECT_EQ(ReadU32(kModel + 12), 0x42400000u);
  EXPECT_EQ(asked, 3u * 64u) << "a matrix for each of the three nodes of the bench's model header";
  EXPECT_EQ(Names().front(), "tb_frontend_backdrop");
  const auto draws = Calls("DrawModel");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].u(4), 0u);
  EXPECT_EQ(draws[1].u(4), 1u);
  EXPECT_EQ(draws[0].u(5), 255u);
}

}  // namespace

namespace {

TEST_F(MainMenuTest, TheVersionLineComesBeforeTheTailOnScreenSevenOnly) {
  Record(slots::VersionTextHook);
  for (int32_t screen : {7, 8}) {
    ClearCalls();
    WriteU32(0x8272B35C, static_cast<uint32_t>(screen));
    Call(slots::MainMenuDraw);
    const auto names = Names();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names.back(), "DrawMenuCursor");
    EXPECT_EQ(names[names.size() - 2] == "VersionTextHook", screen == 7) << screen;
    EXPECT_EQ(Count("VersionTextHook"), screen == 7 ? 1u : 0u);
  }
}

TEST_F(MainMenuTest, TheItemStepLeavesOutTheSlotsWithNothingBehindThem) {
  std::vector<uint32_t> visited = {0};
  const uint32_t word = 0x42600000;
  WriteU32(word, 0);
  while (Call(slots::MainMenuItemSkipHook, {word}).u32() != 0) visited.push_back(ReadU32(word));
  EXPECT_EQ(visited, (std::vector<uint32_t>{0, 1, 2, 5, 7}));
  EXPECT_EQ(ReadU32(word), 8u);
  EXPECT_NE(Call(slots::MainMenuItemVisibleHook, {0x100}).u32(), 0u) << "a low byte of 0 leaves the item out";
  EXPECT_EQ(Call(slots::MainMenuItemVisibleHook, {1}).u32(), 0u);
}

// The backdrop with its real callees: the camera the menu's camera routine
// makes is the matrix the model's first node is drawn with.
TEST_F(MainMenuTest, TheBackdropHandsTheMenuCameraToTheModelsFirstNode) {
  rex::ClearDouble(slots::DrawMenuBackdrop);
  constexpr uint32_t kArray = 0x42400000, kCamera = 0x42410000;
  Double(slots::CurrentPoolAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = kArray; });
  WriteF32(kCameraOffsetX, 12.0f);
  WriteF32(kCameraOffsetY, -7.0f);
  WriteF32(kCameraOffsetZ, 30.0f);
  WriteF32(kMenuCameraZ, -400.0f);
  WriteF32(kConst3264, 1.5f);
  WriteU32(kScreen06CursorPoint, 1);
  WriteF32(kCameraRows + 12, 4.0f);
  WriteF32(kCameraRows + 16, 2.0f);
  WriteF32(kCameraRows + 20, -3.0f);
  Call(slots::SetMenuCameraMatrices, {kCamera});
  for (uint32_t i = 0; i < 16; ++i) WriteU32(kArray + 4 * i, 0xDEADBEEF);
  Call(slots::DrawMenuBackdrop);
  EXPECT_EQ(ReadU32(kModel + 12), kArray);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadU32(kArray + 4 * i), ReadU32(kCamera + 4 * i)) << i;
  EXPECT_NE(ReadF32(kCamera + 48), 0.0f) << "a camera that places something";
}

}  // namespace
