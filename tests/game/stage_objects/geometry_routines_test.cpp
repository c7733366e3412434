#include <array>
#include <vector>

#include "core_view/view.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

class ExtentRoutinesTest : public GuestBench {
 protected:
  static constexpr uint32_t kIn = 0x3C000000, kOut = 0x3C001000;
};

// The extent of a model on screen: the x ends are projected at the point's
// y and z, the y ends at its x and z; the top end gives the first y.
TEST_F(ExtentRoutinesTest, EachEndIsProjectedThroughThePoint) {
  std::vector<std::array<float, 3>> projected;
  Double(slots::ViewPointToScreen, [&](PPCContext& c, uint8_t* b) {
    const std::array<float, 3> p{LoadF32(b, c.r3.u32), LoadF32(b, c.r3.u32 + 4), LoadF32(b, c.r3.u32 + 8)};
    projected.push_back(p);
    StoreF32(b, c.r4.u32, 100 * p[0] + p[2]);
    StoreF32(b, c.r4.u32 + 4, 100 * p[1] - p[2]);
  });
  const uint32_t point = kIn, xs = kIn + 16, ys = kIn + 24, a = kOut, b = kOut + 8;
  WriteF32(point, 1), WriteF32(point + 4, 2), WriteF32(point + 8, 3);
  WriteF32(xs, -4), WriteF32(xs + 4, 5);
  WriteF32(ys, -6), WriteF32(ys + 4, 7);
  Call(slots::ProjectExtentToScreen, {point, xs, ys, a, b});
  const std::vector<std::array<float, 3>> expected{{-4, 2, 3}, {5, 2, 3}, {1, 7, 3}, {1, -6, 3}};
  EXPECT_EQ(projected, expected);
  EXPECT_FLOAT_EQ(ReadF32(a), -397.0f);
  EXPECT_FLOAT_EQ(ReadF32(b), 503.0f);
  EXPECT_FLOAT_EQ(ReadF32(a + 4), 697.0f);
  EXPECT_FLOAT_EQ(ReadF32(b + 4), -603.0f);
}

// The two passes measure the model along x into the first pair of words and
// along y into the second.
TEST_F(ExtentRoutinesTest, TwoPassStepMeasuresXThenY) {
  CallRecorder& extents = Double(slots::ModelAxisExtent);
  Call(slots::TwoPassObjectStep, {0x3C100000, kOut + 4, kOut, kOut + 12, kOut + 8});
  ASSERT_EQ(extents.count(), 2u);
  const uint64_t first[4] = {0x3C100000, kOut + 4, kOut, 0}, second[4] = {0x3C100000, kOut + 12, kOut + 8, 1};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(extents.calls[0].r[k], first[k]) << k;
    EXPECT_EQ(extents.calls[1].r[k], second[k]) << k;
  }
}

}  // namespace
