// One stage-list frame through the text chain with a glyph-table test font:
// every row's glyphs reach the device, on the row the list area gives it.
#include <gtest/gtest.h>

#include "support/text_chain_fixture.h"

namespace tb::test {
namespace {

class StageListTextTest : public TextChainFixture {};

TEST_F(StageListTextTest, EveryRowsGlyphsReachTheDeviceOnItsRow) {
  RecordGlyphQuads();
  Cursor(250, 200);
  DrawStageListFrame(3);
  // The caption "T40000" and 20 rows "T500nn": six glyphs each.
  const auto& quads = Quads();
  ASSERT_EQ(quads.size(), 6u * (1 + kListRows));
  const float first_top = quads[6].top;
  for (uint32_t row = 0; row < kListRows; ++row) {
    for (uint32_t k = 0; k < 6; ++k) {
      const GlyphQuad& q = quads[6 * (row + 1) + k];
      SCOPED_TRACE(testing::Message() << "row " << row << " glyph " << k);
      // The glyphs' cells: 1 in from the pen, 10 apart.
      EXPECT_FLOAT_EQ(q.left, float(kListX + 1 + 10 * k));
      EXPECT_FLOAT_EQ(q.right - q.left, float(kGlyphWidth));
      EXPECT_FLOAT_EQ(q.top, first_top + float(kRowHeight * row));
      EXPECT_FLOAT_EQ(q.bottom - q.top, float(kGlyphHeight));
      EXPECT_EQ(q.alpha, 255);  // an enabled row
    }
  }
  // The caption sits above the list; the rows' baselines lie inside it.
  EXPECT_LT(quads[0].bottom, first_top);
  EXPECT_GE(first_top + float(kGlyphHeight), float(kListTop));
  EXPECT_LE(first_top + float(kGlyphHeight), float(kListTop + kRowHeight));
  // The highlighted row's bar spans that row.
  const auto bars = Calls("DrawSelectionBar");
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].s(3), kListX - 2);
  EXPECT_EQ(bars[0].s(4), kListTop + 3 * kRowHeight - 1);
}

TEST_F(StageListTextTest, AFrameDrawnAgainGivesTheSameGlyphs) {
  // Each row takes and frees its text objects: a second frame draws as the first.
  RecordGlyphQuads();
  Cursor(250, 200);
  DrawStageListFrame(3);
  const auto first = Quads();
  DrawStageListFrame(3);
  ASSERT_EQ(Quads().size(), 2 * first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_FLOAT_EQ(Quads()[first.size() + i].top, first[i].top) << i;
}

}  // namespace
}  // namespace tb::test
