// The stage grid's drawing: pictures by brightness, names of open stages in
// capitals with the suffix, and cells without a record or a picture.
#include <algorithm>

#include <fmt/format.h>

#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "stage_objects/setup_records.h"
#include "support/front_end_bench.h"
#include "support/unplaced_notes.h"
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

// The screen whole: the backdrop, each cell's picture at its column and row
// moved by offset x factor and lit by its state, then each open cell's bar
// and name (31 left of the column, ending 29 below the row), full and faint,
// the prompt and the cursor. Cell 0 is open, 7 hovered, 12 closed.
TEST_F(StageGridTest, TheGridDrawsEachCellsPictureBarAndNameWhereTheyBelong) {
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawMenuCursor, &slots::DrawPromptThird}) Record(*s);
  StageRows({{40, 0, 1000, 0, 0}, {47, 7, 1000, 0, 0}, {52, 12, 1000, 0, 0}});
  closed_ = 12;
  WriteU32(kStageGridCell, 7);
  WriteF32(fe::kGridPictureOffset, 4.0f);
  WriteF32(fe::kGridPictureOffset + 4, 6.0f);
  WriteF32(fe::kGridPictureFactor, 2.0f);
  WriteF32(fe::kGridPictureFactor + 4, 0.5f);
  Measures("DAM!", 18, 64);
  Call(slots::StageListDraw);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{
                         "backdrop",
                         "image 0x42700028 0.75 0.75 0.75 1 68 83 1 0 0 1 1",
                         "image 0x4270002f 0.5 0.5 0.5 1 208 143 1 0 0 1 1",
                         "image 0x42700034 0.25 0.25 0.25 1 208 203 1 0 0 1 1",
                         "bar 29,91 93,109 0x0",
                         "block DAM! 29,91 0x969696ff",
                         "block DAM! 29,91 0x96969664",
                         "bar 169,151 233,169 0x0",
                         "block DAM! 169,151 0xffffffff",
                         "block DAM! 169,151 0xffffff64",
                         "prompt 3",
                         "cursor",
                     }));
  // Every name in the second font and style, on the 440 x 330 view, with
  // stack words 0, 0 and -1.
  for (const auto& block : Calls("DrawMenuTextBlock")) {
    EXPECT_EQ(block.u(6), kFontWordB);
    EXPECT_EQ(block.u(7), kStyleWordB);
    EXPECT_EQ(block.u(9), 440u);
    EXPECT_EQ(block.u(10), 330u);
    EXPECT_EQ(std::vector<uint32_t>(block.stack, block.stack + 3), (std::vector<uint32_t>{0, 0, 0xFFFFFFFF}));
  }
  for (const auto& quad : Calls("DrawImageQuad")) {
    EXPECT_EQ(quad.u(4), 0u);
    EXPECT_EQ(quad.u(5), 0u);
  }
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

// Without the picture offsets a picture starts at its cell's anchor, and
// without the suffix a name ends with the stage's own; each says so once.
TEST_F(StageGridTest, WithoutItsPlacesAndSuffixTheGridSaysWhatItDraws) {
  StageRows({{40, 0, 1000, 0, 0}});
  WriteF32(fe::kGridPictureOffset, 4.0f);
  WriteF32(fe::kGridPictureFactor, 2.0f);
  Measures("DAM!", 18, 64);
  Measures("DAM", 14, 64);
  struct Case {
    const char* word;
    uint32_t address, bytes;
    const char* picture;  // the picture's x, y
    const char* name;
  } cases[] = {
      {"kGridPictureOffset", fe::kGridPictureOffset, 16, "60 80", "DAM!"},
      {"kGridCaptionSuffix", fe::kGridCaptionSuffix, 4, "68 80", "DAM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::vector<uint8_t> saved(c.bytes);
    for (uint32_t b = 0; b < c.bytes; ++b) saved[b] = ReadU8(c.address + b), WriteU8(c.address + b, 0);
    tb::test::UnplacedNotes notes;
    ClearCalls();
    Call(slots::StageListDraw);
    Call(slots::StageListDraw);
    const auto quad = Calls("DrawImageQuad").at(0);
    EXPECT_EQ(fmt::format("{} {}", quad.f[4], quad.f[5]), c.picture);
    EXPECT_EQ(Calls("DrawMenuTextBlock").at(0).text, c.name);
    EXPECT_EQ(notes.Lines().size(), 1u) << ::testing::PrintToString(notes.Lines());
    EXPECT_TRUE(notes.Named(c.word));
    for (uint32_t b = 0; b < c.bytes; ++b) WriteU8(c.address + b, saved[b]);
  }
}

}  // namespace
