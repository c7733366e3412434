/*
 * Tests the viewport record's setters and getters and the copy of its values that the player's
 * view keeps. Setters take full registers but store 16-bit or single-precision fields, and those
 * of the extent, origin and lens also write the view as floats. Setting the extent or the lens
 * then recalculates the view's scales, so tests that look at the copying alone double that
 * routine.
 */
#include <cstring>

#include "view_bench.h"

namespace {

class ViewportTest : public tb::test::ViewBench {};

TEST_F(ViewportTest, ExtentReadsBackAndSetsThePlayersHalfExtent) {
  Call(tb::slots::ViewportSetExtent, {320, 240});
  EXPECT_EQ(Call(tb::slots::ViewportExtentWidth).u32(), 320u);
  EXPECT_EQ(Call(tb::slots::ViewportExtentHeight).u32(), 240u);
  EXPECT_EQ(view().extent_width, 320.0f);
  EXPECT_EQ(view().half_width, 160.0f);
  EXPECT_EQ(view().half_height, 120.0f);
}

// Getters see 16 bits zero-extended; the player's view uses them signed.
TEST_F(ViewportTest, NegativeFieldsReadBackUnsigned) {
  // The fields keep the low 16 bits: -20 reads back as 65536 - 20 = 65516, and 0x10000 + 240 as
  // 240. The view takes the same bits as signed, hence -20.0.
  Call(tb::slots::ViewportSetExtent, {static_cast<uint64_t>(-20), 0x10000 + 240});
  Call(tb::slots::ViewportSetOrigin, {static_cast<uint64_t>(-5), 7});
  EXPECT_EQ(Call(tb::slots::ViewportExtentWidth).u32(), 65516u);
  EXPECT_EQ(Call(tb::slots::ViewportExtentHeight).u32(), 240u);
  EXPECT_EQ(Call(tb::slots::ViewportOriginX).u32(), 65531u);
  EXPECT_EQ(Call(tb::slots::ViewportOriginY).u32(), 7u);
  EXPECT_EQ(view().extent_width, -20.0f);
  EXPECT_EQ(view().extent_height, 240.0f);
  EXPECT_EQ(view().origin_x, -5.0f);
}

// Every setter of the extent or lens recalculates the player's scales; the
// origin does not.
TEST_F(ViewportTest, WhichSettersRecalculate) {
  // The double counts the calls and does no calculation, so the cases can run in any order; each
  // one compares the count before and after its own call.
  auto& recalc = Double(tb::slots::RecalcPlayerViewScales);
  struct Case {
    const char* name;
    std::function<void()> call;
    size_t recalcs;
  };
  const Case cases[] = {
      {"extent", [&] { Call(tb::slots::ViewportSetExtent, {160, 120}); }, 1},
      {"origin", [&] { Call(tb::slots::ViewportSetOrigin, {160, 120}); }, 0},
      {"fov", [&] { Call(tb::slots::ViewportSetFloat8, {}, {55.0}); }, 1},
      {"aspect", [&] { Call(tb::slots::ViewportSetFloat12, {}, {1.25}); }, 1},
      {"range", [&] { Call(tb::slots::ViewportSetRange, {}, {4.0, 9000.0}); }, 1},
      {"size pair", [&] { Call(tb::slots::ViewportSetSizePair, {320, 240}); }, 0},
  };
  for (const Case& c : cases) {
    const size_t before = recalc.count();
    c.call();
    EXPECT_EQ(recalc.count() - before, c.recalcs) << c.name;
  }
  EXPECT_EQ(view().origin_x, 160.0f);
  EXPECT_EQ(view().origin_y, 120.0f);
}

TEST_F(ViewportTest, LensSettersCopyTheWholeLensToThePlayer) {
  Double(tb::slots::RecalcPlayerViewScales);
  Call(tb::slots::ViewportSetFloat8, {}, {55.0});
  Call(tb::slots::ViewportSetFloat12, {}, {1.25});
  EXPECT_EQ(view().field_of_view, 55.0f);
  EXPECT_EQ(view().aspect_ratio, 1.25f);
  // The range has not been set yet, so the copy made by the two earlier setters carries its
  // initial zero.
  EXPECT_EQ(view().range_first, 0.0f);
  Call(tb::slots::ViewportSetRange, {}, {4.0, 9000.0});
  EXPECT_EQ(view().range_first, 4.0f);
  EXPECT_EQ(view().field_of_view, 55.0f);
  EXPECT_EQ(view().aspect_ratio, 1.25f);
  EXPECT_EQ(Call(tb::slots::ViewportFloat8).f32(), 55.0f);
}

TEST_F(ViewportTest, RangeComesBackBitForBit) {
  Double(tb::slots::RecalcPlayerViewScales);
  // A float comparison would take -0.0 for 0.0, and 1.0e-40 lies below the smallest normal float,
  // so flushing denormals would turn it into zero. Comparing the words shows either loss.
  const float first = -0.0f, second = 1.0e-40f;  // a negative zero and a denormal
  Call(tb::slots::ViewportSetRange, {}, {first, second});
  constexpr uint32_t kOut = 0x82E30000;
  Call(tb::slots::ViewportGetRange, {kOut});
  uint32_t want[2];
  std::memcpy(&want[0], &first, 4);
  std::memcpy(&want[1], &second, 4);
  EXPECT_EQ(ReadU32(kOut), want[0]);
  EXPECT_EQ(ReadU32(kOut + 4), want[1]);
}

TEST_F(ViewportTest, PlainFields) {
  // Each argument is cut to its low half: 0x12345678 is stored as 0x5678, and 0x20007 below as 7.
  Call(tb::slots::ViewportSetSizePair, {320, 0x12345678});
  Call(tb::slots::ViewportSetPair24, {static_cast<uint64_t>(-1), 0x20007});
  Call(tb::slots::ViewportSetWord36, {0xCAFEF00D});
  EXPECT_EQ(Call(tb::slots::ViewportWidth).u32(), 320u);
  EXPECT_EQ(Call(tb::slots::ViewportHeight).u32(), 0x5678u);
  EXPECT_EQ(ReadU16(kViewport + 24), 0xFFFFu);
  EXPECT_EQ(ReadU16(kViewport + 26), 7u);
  EXPECT_EQ(ReadU32(kViewport + 36), 0xCAFEF00Du);
  // The words around the fields are left alone.
  EXPECT_EQ(ReadU32(kViewport), 0u);
  // This is the halfword just after the pair at 24 and 26, so a pair stored as wider words would
  // show here.
  EXPECT_EQ(ReadU16(kViewport + 28), 0u);
}

}  // namespace
