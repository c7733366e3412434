/*
 * Checks how the per-frame view setup picks an eye, a direction and an up vector, and how it turns
 * the aim ray into two angles. Doubles capture the three vectors handed to the matrix builder,
 * supply a fixed aim ray and answer the angle calls from a short list, so the setup's own choices
 * and arithmetic are what is measured. The last test calls the scene range setter directly.
 */
#include <cmath>

#include "core_matrix/matrix.h"
#include "player_control/player_control.h"
#include "player_control/player_view.h"
#include "player_control/view_setup.h"
#include "player_control/scene_steps.h"
#include "player_control/view_matrices.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "image_constants.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;
using Vec = std::array<float, 3>;

class ViewSetupTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current();
    WriteF32(kViewZero, 0.0f);
    WriteF32(kViewUnit, 1.0f);
    // Round numbers in place of the real conversion, so that the wrap can be worked out by hand:
    // half a radian per degree, a threshold of 3 and a full turn of 6.
    WriteF32(kDegreesToRadians, 0.5f);
    WriteF32(kAngleWrapThreshold, 3.0f);
    WriteF32(kFullTurnRadians, 6.0f);
    // A marker value: if it is still there after a call, the range was not written.
    WriteU32(kSceneRangeWord, 0x55);
    WriteU32(kSceneRangeWordB, 0x55);
    WriteF32(kSceneRangeLimit, 5.0f);
    Double(slots::ViewMatrixBuild, [this](PPCContext& c, uint8_t* b) {
      auto read = [b](uint32_t a) { return Vec{LoadF32(b, a), LoadF32(b, a + 4), LoadF32(b, a + 8)}; };
      built_ = {read(c.r3.u32), read(c.r4.u32), read(c.r5.u32)};
    });
    Double(slots::AimRayFromScreenPoint, [this](PPCContext& c, uint8_t* b) {
      for (int i = 0; i < 3; ++i) {
        StoreF32(b, c.r3.u32 + 4 * i, 0.0f);
        StoreF32(b, c.r4.u32 + 4 * i, aim_[i]);
      }
    });
    // Answers are taken in call order, elevation first and heading second. The list holds two,
    // enough for one setup pass per test.
    angles_ = &Double(slots::AngleOfVector2, [this](PPCContext& c, uint8_t*) { c.f1.f64 = answers_[angles_->count() - 1]; });
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }

  CallRecorder* angles_ = nullptr;
  std::array<Vec, 3> built_{};
  Vec aim_{0.6f, 0.0f, -0.8f};
  std::array<double, 2> answers_{1.0, 4.0};
};

// With the target on the eye the direction has no length, so the x axis stands in for it; a zero
// up vector becomes the y axis.
TEST_F(ViewSetupTest, FixedCameraLooksAtItsTargetAndGuardsAZeroDirection) {
  PlayerRecord& p = player();
  p.view_mode_word = 1;
  for (int i = 0; i < 3; ++i) {
    p.fixed_eye[i] = 5.0f;
    p.fixed_target[i] = 5.0f;  // target on the eye
    p.fixed_up[i] = 0.0f;
  }
  p.fixed_target[1] = 5.0f;
  p.pitch = 2.0f;
  Call(slots::PlayerViewSetupPass);
  EXPECT_EQ(built_[0], (Vec{5, 5, 5}));
  EXPECT_EQ(built_[1], (Vec{1, 0, 0}));
  EXPECT_EQ(built_[2], (Vec{0, 1, 0}));
  EXPECT_EQ(ReadU32(kSceneRangeWord), 0x55u);  // a fixed camera leaves the scene range
  EXPECT_EQ(ReadU32(kSceneRangeWordB), 0x55u);
  ASSERT_EQ(angles_->count(), 2u);
  EXPECT_DOUBLE_EQ(angles_->calls[0].f[0], 0.0);  // dy
  // The horizontal length of the aim ray: the root of 0.36 + 0.64 is 1. The heading call then gets
  // the negated x and z, -0.6 and 0.8.
  EXPECT_FLOAT_EQ(static_cast<float>(angles_->calls[0].f[1]), 1.0f);
  EXPECT_DOUBLE_EQ(angles_->calls[1].f[0], static_cast<float>(-0.6f));
  EXPECT_DOUBLE_EQ(angles_->calls[1].f[1], static_cast<float>(0.8f));
  // 1 + 0.5 x 2 = 2, not above 3: wrapped by 6. The heading 4 stays.
  EXPECT_FLOAT_EQ(p.aim_elevation, 2.0f - 6.0f);
  EXPECT_FLOAT_EQ(p.aim_heading, 4.0f);
}

TEST_F(ViewSetupTest, OwnViewSetsTheSceneRangeAndGuardsAZeroUp) {
  PlayerRecord& p = player();
  for (int i = 0; i < 3; ++i) {
    p.view_eye[i] = static_cast<float>(i);
    p.view_direction[i] = 0.0f;
    p.view_up[i] = 0.0f;
  }
  p.view_direction[2] = -1.0f;
  // The two pitch values fall on either side of the threshold: here 4 is kept, while 2 in the
  // fixed camera test becomes -4.
  p.pitch = 6.0f;  // 1 + 3 = 4 is above the threshold
  Call(slots::PlayerViewSetupPass);
  EXPECT_EQ(ReadU32(kSceneRangeWord), 0u);
  EXPECT_EQ(ReadU32(kSceneRangeWordB), 10u);
  EXPECT_EQ(built_[0], (Vec{0, 1, 2}));
  EXPECT_EQ(built_[1], (Vec{0, 0, -1}));
  EXPECT_EQ(built_[2], (Vec{0, 1, 0}));
  EXPECT_FLOAT_EQ(p.aim_elevation, 4.0f);
}

// The value is capped at 5 and then cut toward zero, so 5.5 gives 5 and -1.5 gives -1. NaN must
// get past the cap and end as the lowest integer, the result of a PowerPC float-to-integer
// conversion; a plain C++ cast of NaN is undefined.
TEST_F(ViewSetupTest, TheSceneRangeIsTheWholePartAtMostTheBound) {
  struct Case {
    float value;
    int32_t word;
  } cases[] = {{3.7f, 3}, {4.99f, 4}, {5.0f, 5}, {5.5f, 5}, {-1.5f, -1}, {std::nanf(""), INT32_MIN}};
  for (const Case& c : cases) {
    Call(slots::SetSceneRangeWord, {}, {c.value});
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kSceneRangeWord)), c.word) << c.value;
    EXPECT_EQ(ReadU32(kSceneRangeWordB), 10u);
  }
}

}  // namespace
}  // namespace tb::test
