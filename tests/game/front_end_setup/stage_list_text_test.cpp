// One stage-list frame through the text chain with a glyph-table test font:
// every row's glyphs reach the device, on the row the list area gives it.
#include <gtest/gtest.h>

#include "consolelib/d3d/device_record.h"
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
  for (uint32_t row = 0; row < kListRows; ++row) {
    const float row_y = float(kListTop + kRowHeight * int32_t(row));
    for (uint32_t k = 0; k < 6; ++k) {
      const GlyphQuad& q = quads[6 * (row + 1) + k];
      SCOPED_TRACE(testing::Message() << "row " << row << " glyph " << k);
      // The glyphs' cells: 1 in from the pen, 10 apart, inside the row's band.
      EXPECT_FLOAT_EQ(q.left, float(kListX + 1 + 10 * k));
      EXPECT_FLOAT_EQ(q.right - q.left, float(kGlyphWidth));
      EXPECT_FLOAT_EQ(q.bottom - q.top, float(kGlyphHeight));
      EXPECT_GE(q.top, row_y);
      EXPECT_LE(q.bottom, row_y + float(kRowHeight));
      EXPECT_EQ(q.alpha, 255);  // an enabled row
    }
  }
  // The caption sits above the list.
  EXPECT_LT(quads[0].bottom, float(kListTop));
  // The highlighted row's bar spans that row's glyphs.
  const auto bars = Calls("DrawSelectionBar");
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].s(3), kListX - 2);
  EXPECT_EQ(bars[0].s(4), kListTop + 3 * kRowHeight - 1);
  // Its right end: the row's measured width (six advances of 10) and 3.
  EXPECT_EQ(bars[0].s(5), kListX + 60 + 3);
  for (uint32_t k = 0; k < 6; ++k) {
    const GlyphQuad& q = quads[6 * 4 + k];
    EXPECT_GE(q.left, float(bars[0].s(3)));
    EXPECT_LE(q.right, float(bars[0].s(5)));
    EXPECT_GE(q.top, float(bars[0].s(4)));
    EXPECT_LE(q.bottom, float(bars[0].s(6)));
  }
  // The bar reaches the device as a two-triangle batch under the row's
  // glyphs (after the caption's and three rows' fans); the cursor's sprite
  // is the frame's last draw.
  std::vector<size_t> batches;
  for (size_t i = 0; i < d3d::Draws().size(); ++i)
    if (d3d::Draws()[i].kind == "vertices") batches.push_back(i);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0], 6u * (1 + 3));
  EXPECT_EQ(batches[1], d3d::Draws().size() - 1);
  for (size_t b : batches) EXPECT_EQ(d3d::Draws()[b].count, 6u);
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
