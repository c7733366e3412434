// The stage grid's drawing: pictures by brightness, names of open stages in
// capitals with the suffix, and cells without a record or a picture.
#include <algorithm>

#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "stage_objects/setup_records.h"
#include "support/front_end_bench.h"
#include "unplaced_zero.h"
#include "world_geometry/stage_settings.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;

class StageGridTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawMenuCursor, &slots::DrawPromptThird}) Double(*s);
    Double(slots::StageAvailableState, [this](PPCContext& c, uint8_t*) { c.r3.s64 = c.r3.u32 == closed_ ? -1 : 0; });
    Double(slots::StageSettingsPicture, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x42600000 + c.r3.u32; });
    for (uint32_t i = 0; i < 3; ++i) WriteF32(fe::kGridBrightness + 4 * i, 0.25f * static_cast<float>(i + 1));
    Text(1000, "Dam");
    Text(1001, "!");
    WriteU32(fe::kGridCaptionSuffix, TextAddress(1001));
  }
  uint32_t closed_ = 99;
};

TEST_F(StageGridTest, BrightnessFollowsTheStateAndThePointer) {
  closed_ = 4;
  WriteU32(kStageGridCell, 2);
  Call(slots::StageListDraw);
  const auto quads = Calls("DrawImageQuad");
  ASSERT_EQ(quads.size(), 20u);
  EXPECT_EQ(quads[4].f[0], 0.25);  // closed
  EXPECT_EQ(quads[2].f[0], 0.5);   // hovered
  EXPECT_EQ(quads[0].f[0], 0.75);  // open
  // Names: every open cell, twice (full and faint), white under the pointer.
  const auto names = Calls("DrawMenuTextBlock");
  ASSERT_EQ(names.size(), 38u);
  EXPECT_EQ(names[4].u(8), 0xFFFFFFFFu);
  EXPECT_EQ(names[5].u(8), 0xFFFFFF64u);
  EXPECT_EQ(names[0].u(8), 0x969696FFu);
}

TEST_F(StageGridTest, OnlyTheTwentyCellsOfTheGridAreDrawn) {
  // Rows on cells 19 (the last) and 20 (past the grid).
  StageRows({{59, 19, 1000, 0, 0}, {60, 20, 1000, 0, 0}});
  Call(slots::StageListDraw);
  EXPECT_EQ(Count("DrawImageQuad"), 1u);
  EXPECT_EQ(Count("DrawMenuTextBlock"), 2u);
}

TEST_F(StageGridTest, NamesAreCapitalsUnlessTheVariantKeepsTheirCase) {
  StageRows({{40, 0, 1000, 0, 0}});
  for (uint32_t variant : {0u, 1u}) {
    WriteU32(kVariantMode, variant);
    ClearCalls();
    Call(slots::StageListDraw);
    ASSERT_EQ(Count("DrawMenuTextBlock"), 2u);
    EXPECT_EQ(Calls("DrawMenuTextBlock")[0].text, variant ? "Dam!" : "DAM!");
  }
}

TEST_F(StageGridTest, ANegativeKeyHasNoPictureButItsNameAndAMissingCellNothing) {
  StageRows({{-1, 0, 1000, 0, 0}, {41, 1, 1000, 0, 0}});
  Call(slots::StageListDraw);
  EXPECT_EQ(Count("DrawImageQuad"), 1u);       // cell 1 only
  EXPECT_EQ(Count("DrawMenuTextBlock"), 4u);   // cells 0 and 1
  EXPECT_EQ(Count("DrawSelectionBar"), 2u);
}

// A player's copy gives the grid no brightness: its pictures are drawn
// black, which one line says, once; a brightness given says nothing.
TEST_F(StageGridTest, PicturesWithoutABrightnessAreNamedOnce) {
  ResetUnplacedZeroForTesting();
  const std::string line = "TBUNPLACED kGridBrightness reads 0: the stage grid draws its cells' pictures black";
  const auto lines = [&](const tb::test::LogCapture& log) {
    const auto all = log.lines();
    return std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.find(line) != std::string::npos; });
  };
  {
    tb::test::LogCapture log;
    Call(slots::StageListDraw);
    EXPECT_EQ(lines(log), 0);
  }
  for (uint32_t i = 0; i < 3; ++i) WriteU32(fe::kGridBrightness + 4 * i, 0);
  tb::test::LogCapture log;
  Call(slots::StageListDraw);
  Call(slots::StageListDraw);
  EXPECT_EQ(lines(log), 1);
}

}  // namespace
