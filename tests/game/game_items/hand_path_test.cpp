#include <gtest/gtest.h>

#include <cmath>

#include "tb_pch/math_types.h"
#include "game_items/items.h"
#include "held_items_fixture.h"
#include "image_constants.h"

namespace {

using namespace tb::test::held_items;
namespace slots = tb::slots;

constexpr uint32_t kPath = 0x82423310;
constexpr uint32_t kOut = 0x82E80000;
constexpr float kTurn = 0.1f;  // z angle per entry

// Entry i sits at x = 10 i, y = 1, turned kTurn i about z. On evenly spaced
// keys the curves run linearly at tension 0.5, so the expected pose is
// known; only entries 1 and 2 have that tension, so a segment reading
// another entry's tension shows.
class HandPathTest : public HeldItemsBench {
 protected:
  void SetUp() override {
    HeldItemsBench::SetUp();
    // The literal floats and thresholds the maths library reads; its table
    // arc cosine is stood in for by the host's.
    WriteF32(tb::kImageHalf, 0.5f);
    WriteF32(tb::kImageTwo, 2.0f);
    WriteF32(tb::kImageThree, 3.0f);
    WriteF32(tb::kImageMinusOne, -1.0f);
    WriteF32(0x82006498, -0.9999f);  // slerp: nearly opposite keys
    WriteF32(0x82006494, 0.9999f);   // slerp: nearly equal keys
    WriteF32(0x8200649C, -0.25f);    // squad control point factor
    Double("AngleFromCosine", [](tb::PPCContext& c, uint8_t*) {
      c.f1.f64 = static_cast<float>(std::acos(std::fmax(-1.0, std::fmin(1.0, c.f1.f64))));
    });
    const float durations[] = {99, 10, 20, 30, 40, 50};
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t e = Entry(i);
      WriteU32(e, i == 5 ? 1 : 0x100);  // other flag bits do not end the path
      WriteF32(e + 4, 10.0f * float(i));
      WriteF32(e + 8, 1.0f);
      WriteF32(e + 12, 0.0f);
      WriteF32(e + 16, 0.0f);
      WriteF32(e + 20, 0.0f);
      WriteF32(e + 24, kTurn * float(i));
      WriteF32(e + 28, i == 1 || i == 2 ? 0.5f : 0.0f);
      WriteF32(e + 32, durations[i]);
    }
  }
  static uint32_t Entry(uint32_t i) { return kPath + 36 * i; }
  float M(int row, int col) const { return ReadF32(kOut + 16 * row + 4 * col); }
  void ExpectPose(float angle, float x, float y) {
    EXPECT_NEAR(M(0, 0), std::cos(angle), 1e-5);
    EXPECT_NEAR(M(0, 1), std::sin(angle), 1e-5);
    EXPECT_NEAR(M(1, 0), -std::sin(angle), 1e-5);
    EXPECT_NEAR(M(2, 2), 1.0f, 1e-5);
    EXPECT_NEAR(M(0, 2), 0.0f, 1e-5);
    EXPECT_NEAR(M(3, 0), x, 1e-4);
    EXPECT_NEAR(M(3, 1), y, 1e-5);
    EXPECT_NEAR(M(3, 2), 0.0f, 1e-5);
    EXPECT_EQ(M(3, 3), 1.0f);
  }
};

TEST_F(HandPathTest, InterpolatesTheSegmentTheTimeFallsIn) {
  const struct {
    float t;
    float segment_position;  // k + s
  } cases[] = {{5, 1.5f}, {15, 2.25f}, {0, 1.0f}, {29.5f, 2.975f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(Call(slots::EvaluateHandPath, {kPath, 0, kOut, 0}, {c.t}).r3, 1u);
    ExpectPose(kTurn * c.segment_position, 10.0f * c.segment_position, 1.0f);
  }
}

TEST_F(HandPathTest, EndReturnsTheLastReachedPoseExactly) {
  // Entry 5 ends the path: entry 3 (k + 2 = 5) is where it stops.
  for (float t : {30.0f, 100.0f}) {
    EXPECT_EQ(Call(slots::EvaluateHandPath, {kPath, 0, kOut, 1}, {t}).r3, 0u);
    ExpectPose(3 * kTurn, 30.0f, 1.0f);  // and no mirror at the end
  }
}

TEST_F(HandPathTest, EndBitIsLookedForTwoEntriesAhead) {
  WriteU32(Entry(3), 1);
  EXPECT_EQ(Call(slots::EvaluateHandPath, {kPath, 0, kOut, 0}, {5.0}).r3, 0u);
  ExpectPose(kTurn, 10.0f, 1.0f);
  // Past entry 1 the search moves on and tests entry 4; the end of
  // segment 1 is already past it.
  WriteU32(Entry(4), 1);
  for (float t : {15.0f, 10.0f}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(Call(slots::EvaluateHandPath, {kPath, 0, kOut, 0}, {t}).r3, 0u);
    ExpectPose(2 * kTurn, 20.0f, 1.0f);
  }
}

TEST_F(HandPathTest, EachKeyJoinsItsNeighboursHemisphere) {
  // Keys 2 rad apart: each key's quaternion lies in its neighbour's
  // hemisphere but not in the one two keys away, so a key aligned with the
  // wrong neighbour bends the curve; aligned right, the turn stays even.
  for (uint32_t i = 0; i < 6; ++i) WriteF32(Entry(i) + 24, 2.0f * (float(i) - 1.0f));
  EXPECT_EQ(Call(slots::EvaluateHandPath, {kPath, 0, kOut, 0}, {5.0}).r3, 1u);
  ExpectPose(1.0f, 15.0f, 1.0f);
}

TEST_F(HandPathTest, MirrorOneFlipsXAndTheTurn) {
  EXPECT_EQ(Call(slots::EvaluateHandPath, {kPath, 0, kOut, 1}, {5.0}).r3, 1u);
  ExpectPose(-1.5f * kTurn, -15.0f, 1.0f);
  EXPECT_EQ(Call(slots::EvaluateHandPath, {kPath, 0, kOut, 2}, {5.0}).r3, 1u);
  ExpectPose(1.5f * kTurn, 15.0f, 1.0f);
}

TEST_F(HandPathTest, KeysOnOppositeHemispheresStillTakeTheShortWay) {
  // A full turn more flips the sign of a key's quaternion but not its pose;
  // the keys are brought to one hemisphere before the curve is built.
  for (uint32_t flipped : {0u, 2u, 3u}) {
    SCOPED_TRACE(flipped);
    const float angle = kTurn * float(flipped);
    WriteF32(Entry(flipped) + 24, angle + 2.0f * float(M_PI));
    EXPECT_EQ(Call(slots::EvaluateHandPath, {kPath, 0, kOut, 0}, {2.5}).r3, 1u);
    EXPECT_NEAR(M(0, 0), std::cos(1.25f * kTurn), 1e-4);
    EXPECT_NEAR(M(0, 1), std::sin(1.25f * kTurn), 1e-4);
    WriteF32(Entry(flipped) + 24, angle);
  }
}

TEST_F(HandPathTest, PosePresetSetsHand0Once) {
  const uint32_t table = 0x82423948;
  const uint32_t e = table + 36 * 2;
  WriteF32(e + 4, 1.0f);
  WriteF32(e + 8, 2.0f);
  WriteF32(e + 12, 3.0f);
  WriteF32(e + 24, 0.25f);
  WriteU32(0x82F1F0F0, 2);
  WriteU32(0x82F1F0EC, 1);
  Call(slots::ApplyHandPosePreset);
  const uint32_t m = HandField(0, kPose);
  EXPECT_EQ(ReadU32(HandField(0, kPoseActive)), 1u);
  EXPECT_EQ(ReadU32(0x82F1F0EC), 0u);
  EXPECT_NEAR(ReadF32(m + 0), std::cos(0.25f), 1e-6);
  EXPECT_NEAR(ReadF32(m + 4), std::sin(0.25f), 1e-6);
  EXPECT_EQ(ReadF32(m + 48), 1.0f);
  EXPECT_EQ(ReadF32(m + 52), 2.0f);
  EXPECT_EQ(ReadF32(m + 56), 3.0f);
  EXPECT_EQ(ReadF32(m + 60), 1.0f);
  EXPECT_EQ(ReadU32(HandField(1, kPose)), 0u);

  // Nothing pending: nothing is written.
  WriteU32(HandField(0, kPoseActive), 0);
  WriteF32(m + 48, 7.0f);
  Call(slots::ApplyHandPosePreset);
  EXPECT_EQ(ReadU32(HandField(0, kPoseActive)), 0u);
  EXPECT_EQ(ReadF32(m + 48), 7.0f);
}

}  // namespace
