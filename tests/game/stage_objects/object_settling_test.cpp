// The settling turn of a landed object.
#include <cmath>

#include "core_matrix/matrix.h"
#include "stage_objects/object_motion.h"
#include "support/collision_stage.h"
#include "game_state.h"
#include "image_constants.h"

namespace tb::test {
namespace {

class ObjectSettlingTest : public CollisionBench {
 protected:
  static constexpr uint32_t kModel = kFixture + 0x400, kV = kFixture + 0x500;

  void SetUp() override {
    CollisionBench::SetUp();
    WriteF32(kImageMinusOne, -1.0f);
    WriteF32(kTurnRateA, 2.0f);
    WriteF32(kConst3724, 1.0f);
    WriteF32(kConst3838, 0.01f);
    WriteF32(kConst383C, 2.0f);
    WriteF32(kFrameStepFloat, 2.0f);
    // The present orientation reads as no turn, so the heading angle is
    // the angle of the rest matrix's first row from the x axis.
    Double(slots::MatrixFacingDirection, [this](PPCContext& c, uint8_t* b) {
      std::array<float, 16> m;
      for (unsigned k = 0; k < 16; ++k) m[k] = LoadF32(b, c.r3.u32 + 4 * k);
      facing.push_back(m);
      for (unsigned k = 0; k < 3; ++k) StoreF32(b, c.r4.u32 + 4 * k, 0.0f);
      if (facing.size() == 1) StoreF32(b, c.r4.u32 + 4, present_yaw);
    });
    Double(slots::AngleFromCosine, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::acos(static_cast<float>(c.f1.f64)); });
    WriteF32(kModel + 20, 1.0f);
  }
  // An object lying with the given matrix rows (translation 0).
  uint32_t Landed(std::array<float, 3> r0, std::array<float, 3> r1, std::array<float, 3> r2, uint32_t kind = 3) {
    const uint32_t o = PutMovingObject(1, static_cast<uint8_t>(kind), 0, 0, 0, kMotionDropped | kMotionFlight | 0x02);
    WriteU32(o + 20, kModel);
    const std::array<float, 3> rows[3] = {r0, r1, r2};
    for (unsigned r = 0; r < 3; ++r)
      for (unsigned k = 0; k < 4; ++k) WriteF32(o + 24 + 16 * r + 4 * k, k < 3 ? rows[r][k] : 0.0f);
    WriteF32(o + 84, 1.0f);
    WriteU32(o + 100, 0x10080);
    View<MotionRecord>(base(), MotionOf(o)).word136 = 0x1234;
    return o;
  }
  void Settle(uint32_t o, std::array<float, 3> v) {
    for (unsigned k = 0; k < 3; ++k) WriteF32(kV + 4 * k, v[k]);
    Call(slots::ActiveObjectRotateStep, {o, kV});
  }
  std::array<float, 16> Rest() const { return facing.at(1); }
  std::vector<std::array<float, 16>> facing;
  float present_yaw = 0.0f;  // the y angle the present orientation reads as
};

TEST_F(ObjectSettlingTest, AnUprightObjectKeepsItsHeadingAndItsScale) {
  const uint32_t o = Landed({1.2f, 0, 1.6f}, {0, 2, 0}, {-1.6f, 0, 1.2f});
  WriteF32(kModel + 20, 2.0f);
  Settle(o, {0, 0, 1});
  EXPECT_EQ(ReadU32(o + 100), 0x80u);
  const auto& m = View<MotionRecord>(base(), MotionOf(o));
  EXPECT_EQ(m.flags.get(), 0x02u);
  EXPECT_EQ(m.word136.get(), 0u);
  EXPECT_EQ(m.motion96.get(), 0.0f);
  for (unsigned k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(m.motion192[k].get(), 2.0f);
  const auto r = Rest();
  EXPECT_EQ(r, (std::array<float, 16>{0.6f, 0, 0.8f, 0, 0, 1, 0, 0, -0.8f, 0, 0.6f, 0, 0, 0, 0, 1}));
  // The row stays level (c = 0): the rate is the turn still to go toward V,
  // over the frame step and the heading angle.
  const float a = std::acos(0.6f), b = std::acos(1.6f * 1.0f / 4.0f);
  EXPECT_FLOAT_EQ(m.turn_rate.get(), b / 2.0f / a);
}

TEST_F(ObjectSettlingTest, TheScalesAreReadInTheObjectsOwnFrame) {
  // The present orientation reads as a quarter turn about y. The scales are
  // the row lengths of the matrix times the transposed turn, which keeps each
  // row's length; the turn times the matrix would mix the rows and give
  // them in the other order.
  present_yaw = static_cast<float>(M_PI / 2);
  const uint32_t o = Landed({1, 0, 0}, {0, 2, 0}, {0, 0, 3});
  Settle(o, {0, 0, 1});
  const auto& m = View<MotionRecord>(base(), MotionOf(o));
  EXPECT_NEAR(m.motion192[0].get(), 1.0f, 1e-5f);
  EXPECT_NEAR(m.motion192[1].get(), 2.0f, 1e-5f);
  EXPECT_NEAR(m.motion192[2].get(), 3.0f, 1e-5f);
}

TEST_F(ObjectSettlingTest, AnObjectLyingUpsideDownRestsUpsideDown) {
  const uint32_t o = Landed({0.6f, 0.1f, 0.8f}, {0, -1, 0}, {0.8f, 0, -0.6f});
  Settle(o, {0, 0, 1});
  const auto r = Rest();
  EXPECT_FLOAT_EQ(r[0], 0.6f);
  EXPECT_FLOAT_EQ(r[2], 0.8f);
  EXPECT_EQ(r[5], -1.0f);
  EXPECT_FLOAT_EQ(r[8], 0.8f);
  EXPECT_FLOAT_EQ(r[10], -0.6f);
  // Its first row rises above V: the rate comes from the heading angle alone.
  EXPECT_FLOAT_EQ(View<MotionRecord>(base(), MotionOf(o)).turn_rate.get(), 1.0f / (2.0f * std::acos(0.6f)));
}

TEST_F(ObjectSettlingTest, AnObjectPointingStraightUpHasNoHeading) {
  const uint32_t o = Landed({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  Settle(o, {0, 0, 0});
  const auto r = Rest();
  EXPECT_EQ(r[0], 0.0f);
  EXPECT_EQ(r[2], 0.0f);
  EXPECT_EQ(r[8], 0.0f);
  EXPECT_EQ(r[10], 0.0f);
}

TEST_F(ObjectSettlingTest, TheRateIsPositiveAndWithinItsLimits) {
  struct Case {
    float step, highest, rate;
  } cases[] = {
      {-2.0f, 2.0f, std::acos(0.8f) / 2.0f / std::acos(0.6f)},  // negative turns count as positive
      {2.0f, 0.3f, 0.3f},
      {1e6f, 2.0f, 0.01f},
  };
  for (const auto& c : cases) {
    facing.clear();
    WriteF32(kFrameStepFloat, c.step);
    WriteF32(kConst383C, c.highest);
    const uint32_t o = Landed({0.6f, 0, 0.8f}, {0, 1, 0}, {-0.8f, 0, 0.6f});
    Settle(o, {0, 0, 1});
    EXPECT_FLOAT_EQ(View<MotionRecord>(base(), MotionOf(o)).turn_rate.get(), c.rate) << c.step;
  }
}

TEST_F(ObjectSettlingTest, OnlyObjectsInMotionSettleAndKindOneStopsAtOnce) {
  const uint32_t o = Landed({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  WriteU32(o + 100, 0x10004);
  Settle(o, {0, 0, 1});
  EXPECT_EQ(ReadU32(o + 100), 0x4u);
  EXPECT_TRUE(facing.empty());

  const uint32_t one = Landed({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1);
  const uint32_t motion = MotionOf(one);
  Settle(one, {0, 0, 1});
  EXPECT_EQ(ReadU32(one + 100), 0u);
  EXPECT_EQ(ReadU32(one + 108), 0u);
  EXPECT_NE(View<MotionRecord>(base(), motion).flags.get() & kReleaseFree, 0u);
  EXPECT_TRUE(facing.empty());
}

}  // namespace
}  // namespace tb::test
