// The view range each frame: the scene parameters handed to the renderer
// (fade switch, far distance by graphics mode, the stage's height ramp) and
// the cutoff test.
#include <string>
#include <vector>

#include "core_view/view.h"
#include "stage_words/stage_words.h"
#include "players/record_accessors.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "support/guest_bench.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {
namespace {

// Runs the per-frame view range routines against guest memory filled by the fixture and checks
// what they hand on. SetUp writes the range parameters, the state colours and the ramp values,
// then puts recording doubles on the scene parameter setters, so a test calls
// ApplyViewRangeSceneParams and reads the arguments the setters last got. The cutoff test instead
// places an eye, an axis and a point and reads WithinViewCutoff's return value. Both routines read
// kViewRangeActive, which starts at 1 here.
constexpr uint32_t kPlayer = 0x3D500000, kEye = 0x3D510000, kAxes = 0x3D520000, kPoint = 0x3D530000;

class ViewRangeFrameTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteU8(0x82420242, 1);
    WriteU32(kViewRangeActive, 1);
    // Far distance for graphics mode 1; the 800 after it is the one for mode 0, and the base the
    // height ramp adds to.
    WriteF32(kViewRangeParams + 4, 400.0f);
    WriteF32(kViewRangeParams + 8, 800.0f);
    WriteU32(kViewRangeParams + 88, 1);
    WriteU32(kViewRangeParams + 92, 0x1234);
    // Six colour bytes, 0x10 to 0x15: mode 0 sends the first three, mode 1 the three from 0x13.
    for (uint32_t i = 0; i < 6; ++i) WriteU8(kViewRangeState + 8 + i, static_cast<uint8_t>(0x10 + i));
    WriteU8(0x8285884C, 0x80);
    WriteF32(0x82858850, 5.0f);
    WriteF32(0x82858854, 100.0f);  // ramp extent
    WriteF32(0x82858858, 20.0f);   // high
    WriteF32(0x8285885C, 10.0f);   // low
    WriteF32(0x82858840, 1.5f);
    WriteF32(0x82858844, 2.5f);
    WriteF32(0x82858848, 3.5f);
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteU32(kCurrentPlayerWord, kPlayer);
    // The body reads the member when called, so a test may change the stage after SetUp.
    Double(slots::CurrentStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stage; });
    reset = &Double(slots::SceneParamsReset);
    set_a = &Double(slots::SceneParamsSetA);
    colour = &Double(slots::SceneParamsSetColour);
    set_c = &Double(slots::SceneParamsSetC);
    bit30 = &Double(slots::SetWordBit30);
    for (auto* s : SlotList{&slots::StoreFloatAt20, &slots::StoreFloatAt24,
                                                                  &slots::StoreFloatAt28}) {
      Double(*s, [this, s](PPCContext& c, uint8_t*) {
        // Logs setter and value in call order; a trailing "?" marks a call on some other word and
        // makes the comparison fail.
        floats.push_back(std::string(s->name()) + "=" + std::to_string(static_cast<float>(c.f1.f64)) +
                         (c.r3.u32 == kSceneParamWord ? "" : "?"));
      });
    }
  }
  float Far() const { return static_cast<float>(set_a->last().f[1]); }

  uint32_t stage = 4;
  CallRecorder *reset, *set_a, *colour, *set_c, *bit30;
  std::vector<std::string> floats;
};

TEST_F(ViewRangeFrameTest, SceneSwitchOffOnlyClearsTheFade) {
  WriteU8(0x82420242, 0);
  Call(slots::ApplyViewRangeSceneParams);
  ASSERT_EQ(reset->count(), 1u);
  EXPECT_EQ(reset->last().r[0], 0u);
  EXPECT_EQ(set_a->count() + colour->count() + set_c->count() + bit30->count() + floats.size(), 0u);
}

TEST_F(ViewRangeFrameTest, WritesTheBlockByGraphicsMode) {
  struct Case {
    uint8_t mode;
    uint32_t active;
    float far;
    uint8_t red;
  };
  // The third case shows that an inactive range still has its whole block written; only the flag
  // given to the reset changes.
  for (const Case& c : {Case{0, 1, 800.0f, 0x10}, Case{1, 1, 400.0f, 0x13}, Case{0, 0, 800.0f, 0x10}}) {
    WriteU8(kGraphicsMode, c.mode);
    WriteU32(kViewRangeActive, c.active);
    // The log grows across calls, so without this the second case would compare six strings with
    // three.
    floats.clear();
    Call(slots::ApplyViewRangeSceneParams);
    EXPECT_EQ(reset->last().r[0], c.active);
    EXPECT_EQ(set_a->last().f[0], 5.0);
    EXPECT_EQ(Far(), c.far) << int(c.mode);
    EXPECT_EQ(colour->last().r[0], c.red);
    EXPECT_EQ(colour->last().r[1], c.red + 1u);
    EXPECT_EQ(colour->last().r[2], c.red + 2u);
    EXPECT_EQ(colour->last().r[3], 0x80u);
    EXPECT_EQ(set_c->last().r[0], 0x1234u);
    EXPECT_EQ(bit30->last().r[0], kSceneParamWord);
    EXPECT_EQ(bit30->last().r[1], 1u);
    EXPECT_EQ(floats, (std::vector<std::string>{"StoreFloatAt24=3.500000", "StoreFloatAt28=2.500000",
                                                 "StoreFloatAt20=1.500000"}));
  }
}

// The far distance is 800 plus the extent times the height's place between low and high: at 15
// that is 800 + 100 x (15 - 10) / (20 - 10) = 850. Heights outside 10 to 20 are held at the ends.
TEST_F(ViewRangeFrameTest, RampStageFarGrowsWithHeightWithinTheClamp) {
  stage = 33;
  struct Case {
    float height, far;
  };
  for (const Case& c : {Case{10.0f, 800.0f}, Case{15.0f, 850.0f}, Case{20.0f, 900.0f}, Case{40.0f, 900.0f},
                        Case{0.0f, 800.0f}}) {
    WriteF32(kPlayer + 1468, c.height);
    Call(slots::ApplyViewRangeSceneParams);
    EXPECT_EQ(Far(), c.far) << c.height;
  }
  WriteU8(kGraphicsMode, 1);  // no ramp in the other mode
  WriteF32(kPlayer + 1468, 20.0f);
  Call(slots::ApplyViewRangeSceneParams);
  EXPECT_EQ(Far(), 400.0f);
}

TEST_F(ViewRangeFrameTest, CutoffAlongTheViewAxis) {
  DoubleReturning(slots::PlayerViewPosition, kEye);
  DoubleReturning(slots::CurrentPlayerWord4484, kAxes);
  for (uint32_t k = 0; k < 3; ++k) WriteF32(kEye + 4 * k, 10.0f);
  WriteF32(kAxes, 0.0f);
  WriteF32(kAxes + 4, 0.0f);
  WriteF32(kAxes + 8, 1.0f);  // the axis is +z
  WriteF32(kViewCutoffDistance, 100.0f);
  struct Case {
    float z, radius;
    uint64_t within;
  };
  // Depth is measured from the eye at z 10 and the limit is inclusive: 110 gives exactly 100 and
  // passes, 110.5 does not. The radius is taken off, so 115 - 10 - 5 passes too, and a point
  // behind the eye counts as within.
  for (const Case& c : {Case{110.0f, 0.0f, 1}, Case{110.5f, 0.0f, 0}, Case{115.0f, 5.0f, 1}, Case{-500.0f, 0.0f, 1}}) {
    WriteF32(kPoint, 999.0f);  // off the axis: does not count
    WriteF32(kPoint + 4, -3.0f);
    WriteF32(kPoint + 8, c.z);
    EXPECT_EQ(Call(slots::WithinViewCutoff, {kPoint}, {c.radius}).r3, c.within) << c.z << " " << c.radius;
  }
  // With the range inactive there is no cutoff, however far the point.
  WriteU32(kViewRangeActive, 0);
  WriteF32(kPoint + 8, 1e6f);
  EXPECT_EQ(Call(slots::WithinViewCutoff, {kPoint}, {0.0f}).r3, 1u);
}

}  // namespace
}  // namespace tb::test
