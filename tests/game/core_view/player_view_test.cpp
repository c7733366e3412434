/*
 * Checks the current player's view state by driving its setters and recalculation through guest
 * calls, then reading the fields back from the player record. SetExtentAndLens supplies the extent
 * and lens before asking for the derived scales, zoom values and side-plane normals, which are
 * compared with host trigonometry. The remaining tests cover word and float accessors at fixed
 * byte offsets from the player, and the clamped view level kept in separate words. The accessors
 * find the record through kCurrentPlayerWord, so redirecting that word redirects them.
 */
#include <climits>
#include <cmath>
#include <cstring>

#include "view_bench.h"
#include "image_constants.h"

namespace {

class PlayerViewTest : public tb::test::ViewBench {
 protected:
  // The recalculation runs last so that the derived values reflect the extent and lens just
  // stored. The leading 7.0 of the lens call ends up in range_first.
  void SetExtentAndLens(float width, float height, float fov, float aspect) {
    Call(tb::slots::CurrentPlayerSetViewExtent, {}, {width, height});
    Call(tb::slots::CurrentPlayerSetViewLens, {}, {7.0, fov, aspect});
    Call(tb::slots::RecalcPlayerViewScales);
  }
};

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST_F(PlayerViewTest, FullScreenExtentGivesScalesOfTheLens) {
  const float fov = 40.0f, aspect = 1.5f;
  // Normals left from an earlier lens: their zero parts are written too.
  view().top_normal.x = 9.0f;
  view().left_normal.y = 9.0f;
  SetExtentAndLens(320, 240, fov, aspect);
  auto& v = view();
  EXPECT_EQ(v.extent_width, 320.0f);
  EXPECT_EQ(v.extent_height, 240.0f);
  EXPECT_EQ(v.half_width, 160.0f);
  EXPECT_EQ(v.half_height, 120.0f);
  EXPECT_EQ(v.range_first, 7.0f);
  EXPECT_EQ(v.field_of_view, fov);
  EXPECT_EQ(v.aspect_ratio, aspect);

  // The angle is 40 x 0.0078125 = 0.3125, whose tangent is about 0.3231, so scale_y is about
  // 0.00269. Aspect 1.5 and the 120/160 extent ratio then make scale_x about 0.00303.
  const double a = kAngleFactor * fov;
  const float sy = v.scale_y, sx = v.scale_x;
  EXPECT_NEAR(sy, std::tan(a) / 120.0, 1e-6 * sy);
  EXPECT_NEAR(sx, sy * aspect * 120.0 / 160.0, 1e-6 * sx);
  // Exact equality holds because the inverses come from the scales already rounded to float, not
  // from the wider intermediate values.
  EXPECT_EQ(v.inverse_scale_x, 1.0f / sx);
  EXPECT_EQ(v.inverse_scale_y, 1.0f / sy);
  EXPECT_EQ(Bits(v.scale_y_copy), Bits(sy));

  const double reference = std::tan(kReferenceAngle) / kReferenceHalfHeight;
  EXPECT_NEAR(v.reference_scale, reference, 1e-6 * reference);
  EXPECT_NEAR(v.zoom_ratio, sy / reference, 1e-5);

  // Side planes at the half-angles of the view: tan v = Sy hh, tan h = Sx hw.
  const double half_v = std::atan(sy * 120.0), half_h = std::atan(sx * 160.0);
  EXPECT_EQ(v.top_normal.x, 0.0f);
  EXPECT_NEAR(v.top_normal.y, std::cos(half_v), 1e-6);
  EXPECT_NEAR(v.top_normal.z, std::sin(half_v), 1e-6);
  EXPECT_NEAR(v.left_normal.x, -std::cos(half_h), 1e-6);
  EXPECT_EQ(v.left_normal.y, 0.0f);
  EXPECT_NEAR(v.left_normal.z, std::sin(half_h), 1e-6);
}

// Field of view 64 gives the angle 0.5, the reference angle: with the
// reference half height the zoom ratio is exactly 1, so the level is the
// factor itself against the threshold.
TEST_F(PlayerViewTest, ZoomLevelAgainstTheThreshold) {
  struct Case {
    float factor, threshold;
    int32_t level;
  };
  const Case cases[] = {
      {2.75f, 3.0f, -1},   // below the threshold
      {3.0f, 3.0f, 3},     // at it
      {7.9f, 3.0f, 7},     // truncated
      {-2.5f, -5.0f, -2},  // truncated toward zero
  };
  for (const Case& c : cases) {
    // Both constants must be in place before the recalculation, which derives the level from them.
    // A factor of -2.5 gives -2, where rounding down would give -3.
    WriteF32(tb::kConst3F1C, c.factor);
    WriteF32(tb::kImageZoomLevelThreshold, c.threshold);
    SetExtentAndLens(320, 2 * kReferenceHalfHeight, 64.0f, 1.0f);
    EXPECT_EQ(view().zoom_ratio, 1.0f);
    EXPECT_EQ(view().zoom_level, c.level) << c.factor << " " << c.threshold;
  }
}

TEST_F(PlayerViewTest, ZeroHalfHeightGivesInfiniteScalesUnguarded) {
  SetExtentAndLens(320, 0, 64.0f, 1.0f);
  EXPECT_TRUE(std::isinf(static_cast<float>(view().scale_y)));
  EXPECT_TRUE(std::isinf(static_cast<float>(view().zoom_ratio)));
  // An infinite ratio passes the threshold, and its conversion to an integer saturates at the
  // largest value instead of wrapping.
  EXPECT_EQ(view().zoom_level, INT32_MAX);
}

TEST_F(PlayerViewTest, OriginDoesNotTouchTheScales) {
  SetExtentAndLens(320, 240, 40.0f, 1.5f);
  const float sx = view().scale_x;
  Call(tb::slots::CurrentPlayerSetViewOrigin, {}, {12.5, -3.0});
  EXPECT_EQ(view().origin_x, 12.5f);
  EXPECT_EQ(view().origin_y, -3.0f);
  EXPECT_EQ(view().scale_x, sx);
}

TEST_F(PlayerViewTest, WordAccessorsStoreAndReturnTheirField) {
  struct Case {
    rex::GuestFunctionSlot& set;
    rex::GuestFunctionSlot& get;
    uint32_t offset;
  };
  const Case cases[] = {
      {tb::slots::CurrentPlayerSetWord4476, tb::slots::CurrentPlayerWord4476, 4476},
      {tb::slots::CurrentPlayerSetWord4480, tb::slots::CurrentPlayerWord4480, 4480},
      {tb::slots::CurrentPlayerSetWord4484, tb::slots::CurrentPlayerWord4484, 4484},
      {tb::slots::CurrentPlayerSetWord4492, tb::slots::CurrentPlayerWord4492, 4492},
      {tb::slots::CurrentPlayerSetWord4496, tb::slots::CurrentPlayerWord4496, 4496},
      {tb::slots::CurrentPlayerSetWord4500, tb::slots::CurrentPlayerWord4500, 4500},
      {tb::slots::CurrentPlayerSetWord4504, tb::slots::CurrentPlayerWord4504, 4504},
  };
  uint32_t value = 0x82A00000;
  for (const Case& c : cases) {
    // Each pair gets its own value, so a getter that read another pair's field would not match.
    // Checking raw memory before calling the getter also catches a setter and getter that agree on
    // a wrong offset.
    value += 0x40;
    Call(c.set, {value});
    EXPECT_EQ(ReadU32(kPlayer + c.offset), value) << c.offset;
    EXPECT_EQ(Call(c.get).u32(), value) << c.offset;
  }
}

TEST_F(PlayerViewTest, TwoSettersKeepTheWordTheyReplace) {
  // The first call plants a known word and the second displaces it. The displaced word moves to
  // 4508 for field 4484, and to 4512 for field 4492.
  Call(tb::slots::CurrentPlayerSetWord4484, {0x1111});
  Call(tb::slots::CurrentPlayerSetWord4484, {0x2222});
  EXPECT_EQ(ReadU32(kPlayer + 4484), 0x2222u);
  EXPECT_EQ(ReadU32(kPlayer + 4508), 0x1111u);

  Call(tb::slots::CurrentPlayerSetWord4492, {0x82A00000});
  Call(tb::slots::CurrentPlayerSetWord4492, {0x82A00040});
  EXPECT_EQ(Call(tb::slots::CurrentPlayerWord4492).u32(), 0x82A00040u);
  EXPECT_EQ(Call(tb::slots::CurrentPlayerWord4512).u32(), 0x82A00000u);
}

TEST_F(PlayerViewTest, AccessorsFollowTheCurrentPlayer) {
  // 0x8000 bytes past kPlayer, well beyond offset 4480, so the two records' fields cannot overlap.
  constexpr uint32_t kOther = 0x82E08000;
  WriteU32(tb::kCurrentPlayerWord, kOther);
  Call(tb::slots::CurrentPlayerSetWord4480, {0xABCD});
  EXPECT_EQ(ReadU32(kOther + 4480), 0xABCDu);
  EXPECT_EQ(ReadU32(kPlayer + 4480), 0u);
}

TEST_F(PlayerViewTest, FloatGettersReturnTheirField) {
  struct Case {
    rex::GuestFunctionSlot& get;
    uint32_t offset;
  };
  const Case cases[] = {
      {tb::slots::CurrentPlayerFloat4524, 4524}, {tb::slots::CurrentPlayerFloat4424, 4424},
      {tb::slots::CurrentPlayerFloat4428, 4428}, {tb::slots::CurrentPlayerFloat4432, 4432},
      {tb::slots::CurrentPlayerFloat4436, 4436}, {tb::slots::CurrentPlayerFloat4448, 4448},
  };
  float value = 1.25f;
  for (const Case& c : cases) {
    // Runs -2.5, 5, -10, 20, -40, 80: distinct values, exact in single precision, so equality is a
    // fair test and a wrong offset shows.
    value *= -2.0f;
    WriteF32(kPlayer + c.offset, value);
    EXPECT_EQ(Call(c.get).f32(), value) << c.offset;
  }
}

TEST_F(PlayerViewTest, ClampedViewLevel) {
  struct Case {
    double level;
    int32_t stored;
  };
  // Each bound with a level a unit past it that truncation alone would not bring back.
  const Case cases[] = {{3.7, 3},  {100.0, 6}, {-4.0, 0}, {kLevelBound, 6}, {kLevelBound - 0.75, 5},
                        {0.0, 0},  {kLevelBound + 0.75, 6}, {-1.0, 0}};
  // Clamping to the range 0 to 6.5 comes before truncation: 7.25 becomes 6.5 and then 6, where
  // truncation alone would leave 7. Likewise -1 becomes 0.
  for (const Case& c : cases) {
    // Cleared on each pass so that the 10 must come from this call and not from the previous one.
    WriteU32(tb::kViewLevelSecond, 0);
    Call(tb::slots::SetClampedViewLevel, {}, {c.level});
    EXPECT_EQ(static_cast<int32_t>(ReadU32(tb::kViewLevel)), c.stored) << c.level;
    EXPECT_EQ(ReadU32(tb::kViewLevelSecond), 10u);
  }
}

}  // namespace
