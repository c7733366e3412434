/*
 * Checks the quad drawn under a model from its height band, strength and part matrix. SetUp lays
 * out a model, node and state in guest memory, and Height sets the two values whose difference h
 * picks the band. The vertex double collects what the routine emits between batch begin and
 * finish, and the tests compare those six corners. A strength or part number that rules the shadow
 * out must leave the batch unopened.
 */
#include <cmath>

#include "draw_bench.h"
#include "core_view/view.h"
#include "image_constants.h"
#include "characters/character_drawing.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kModel = 0x30000000;
constexpr uint32_t kNode = 0x30000100;
constexpr uint32_t kData = 0x30000200;
constexpr uint32_t kState = 0x30000300;
constexpr uint32_t kParts = 0x30001000;
constexpr uint32_t kPlayer = 0x30002000;
constexpr uint32_t kCamera = 0x30003000;

// A host copy of the fields checked. In guest memory the halfword kept in zero sits at +12, before
// u at +16, so the member order here is not the guest layout.
struct Vertex {
  float x, y, z, u, v;
  uint8_t colour[4];
  uint16_t zero;
};

class GroundShadowTest : public DrawBench {
 protected:
  void SetUp() override {
    DrawBench::SetUp();
    WriteF32(kImageTwo, 2.0f);
    WriteF32(0x82000B90, 10.0f);  // low height
    WriteF32(0x82002EF4, 50.0f);  // fade height
    WriteF32(0x82002EF8, 1.5f);   // low factor
    WriteF32(0x82002EF0, 0.25f);  // fade factor
    WriteU32(kModel + 12, kParts);
    WriteF32(kModel + 20, 0.5f);
    WriteU32(kNode + 4, kData);
    WriteF32(kData + 0, 100.0f);
    WriteF32(kData + 4, 200.0f);
    WriteF32(kData + 8, 4.0f);
    WriteF32(kData + 12, 8.0f);
    WriteU32(kData + 16, 0x30000400);
    WriteU32(tb::kCurrentPlayerWord, kPlayer);
    WriteU32(kPlayer + 4496, kCamera);
    DoubleReturning(slots::ModelNodeState, kState);
    DoubleReturning(slots::ModelFindPartNumber, 3);
    pick_ = &DoubleReturning(slots::PickAlternateOrDefault, 0x30005000);
    begin_ = &Double(slots::ImmediateBatchBeginTextured);
    finish_ = &Double(slots::ImmediateBatchFinish);
    // The fields are copied out while the call runs, so the checks do not depend on the guest
    // vertex memory staying unchanged afterwards.
    Double(slots::ImmediateBatchVertex, [this](PPCContext& c, uint8_t*) {
      const uint32_t a = c.r3.u32;
      Vertex v{ReadF32(a), ReadF32(a + 4), ReadF32(a + 8), ReadF32(a + 16), ReadF32(a + 20),
               {ReadU8(a + 24), ReadU8(a + 25), ReadU8(a + 26), ReadU8(a + 27)}, ReadU16(a + 12)};
      vertices_.push_back(v);
    });
  }
  void Height(float low, float high) {
    WriteF32(kState + 4, low);
    WriteF32(kState + 12, high);
  }
  CallRecorder* pick_ = nullptr;
  CallRecorder* begin_ = nullptr;
  CallRecorder* finish_ = nullptr;
  std::vector<Vertex> vertices_;
};

TEST_F(GroundShadowTest, QuadUnderTheModelWithTheStrengthAsAlpha) {
  DoubleReturning(slots::ModelOverlayAlpha, 300);
  Height(1.0f, 5.0f);  // h = 4: below the low height

  ASSERT_FALSE(Call(slots::DrawModelGroundShadow, {kModel, kNode}).stopped);

  EXPECT_EQ(pick_->last().r[0], 0x83066B48u);  // the shadow's texture pair
  EXPECT_EQ(begin_->last().r[0], 0x30005000u);
  // Part 3's matrix lies three 64-byte matrices into the array: 0x30001000 + 192 = 0x300010C0.
  EXPECT_EQ(begin_->last().r[1], kParts + 3 * 64);
  EXPECT_EQ(begin_->last().r[2], kCamera);
  const uint64_t states[4] = {2, 1, 2, 0};  // two triangles, then the state arguments
  for (unsigned k = 3; k < 7; ++k) EXPECT_EQ(begin_->last().r[k], states[k - 3]);
  EXPECT_EQ(finish_->count(), 1u);
  ASSERT_EQ(vertices_.size(), 6u);
  // y = (2 - 4) / 0.5 = -4; half sizes 4 x 1.5 and 1.5 x 8. Corners A B D B C D.
  const float ax = 94, cx = 106, az = 188, cz = 212;
  const float expected[6][4] = {{ax, az, 0, 0}, {ax, cz, 0, 1}, {cx, az, 1, 0},
                                {ax, cz, 0, 1}, {cx, cz, 1, 1}, {cx, az, 1, 0}};
  for (size_t i = 0; i < 6; ++i) {
    const Vertex& v = vertices_[i];
    EXPECT_EQ(v.x, expected[i][0]) << i;
    EXPECT_EQ(v.y, -4.0f);
    EXPECT_EQ(v.z, expected[i][1]) << i;
    EXPECT_EQ(v.u, expected[i][2]);
    EXPECT_EQ(v.v, expected[i][3]);
    EXPECT_EQ(v.zero, 0);
    // The AND is 0xFF only when red, green and blue are each 0xFF, so one check covers three
    // bytes.
    EXPECT_EQ(v.colour[0] & v.colour[1] & v.colour[2], 0xFF);
    EXPECT_EQ(v.colour[3], 0x2C);  // 300's low byte, not clamped
  }
}

TEST_F(GroundShadowTest, HeightBandsSizeTheQuadAndTheLiftWrapsAtSixteenBits) {
  DoubleReturning(slots::ModelOverlayAlpha, 128);
  struct Case {
    float low, high;  // h = high - low
    float half_x, half_z, y;
  };
  // Second case: h = 60 gives k = (50 - 60) x 0.25 = -2.5, so the half sizes are 4 x -2.5 = -10
  // and 8 x -2.5 = -20. The factor is not held at zero above the fade height, and the first corner
  // lands at (110, 220), past the centre. Its y is (2 - 60) / 0.5 = -116. In the third, 40000 -
  // 65536 = -25536.
  const Case cases[] = {
      {0, 20, 0, 0, -36},     // between the bands: k = 0
      {0, 60, -10, -20, -116},  // above: (50 - h) x 0.25
      {19998, 0, 6, 12, -25536},  // (2 + 19998) / 0.5 = 40000, kept to 16 bits
  };
  for (const Case& c : cases) {
    // The vertex double appends, so without this the second case would find twelve vertices.
    vertices_.clear();
    Height(c.low, c.high);
    Call(slots::DrawModelGroundShadow, {kModel, kNode});
    ASSERT_EQ(vertices_.size(), 6u);
    EXPECT_EQ(vertices_[0].x, 100.0f - c.half_x) << c.high;
    EXPECT_EQ(vertices_[0].z, 200.0f - c.half_z) << c.high;
    EXPECT_EQ(vertices_[0].y, c.y) << c.high;
  }
}

TEST_F(GroundShadowTest, NoStrengthDrawsNothing) {
  // 0x80000000 is negative as a signed word; it must be refused like zero, although its low byte
  // is zero too.
  for (uint32_t strength : {0u, 0x80000000u}) {
    DoubleReturning(slots::ModelOverlayAlpha, strength);
    Call(slots::DrawModelGroundShadow, {kModel, kNode});
  }
  EXPECT_EQ(begin_->count(), 0u);
  EXPECT_TRUE(vertices_.empty());
}


// A node that lies under no part has no matrix to stand on: nothing is drawn.
TEST_F(GroundShadowTest, NodeOutsideEveryPartDrawsNothing) {
  DoubleReturning(slots::ModelOverlayAlpha, 0x80);
  // This replaces the fixture's part 3 with -1, which as an index would point 64 bytes before the
  // matrix array.
  DoubleReturning(slots::ModelFindPartNumber, 0xFFFFFFFFu);
  Height(0.0f, 1.0f);
  Call(slots::DrawModelGroundShadow, {kModel, kNode});
  EXPECT_EQ(begin_->count(), 0u);
  EXPECT_EQ(finish_->count(), 0u);
  EXPECT_TRUE(vertices_.empty());
}

}  // namespace
