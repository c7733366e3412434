#include <cmath>

#include "consolelib/crt.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"
#include "unplaced_values/built_in_block.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;
using namespace tb::test;

// A vehicle over a floor plane y = a x + b z + c that ends beyond x = edge.
class VehicleFloorTest : public WorldBench {
 protected:
  static constexpr uint32_t kObject = kFixture + 0x10000, kModel = kFixture + 0x11000;
  static constexpr uint32_t kHeader = kModel + 0x100, kNodeTable = kModel + 0x200, kNodes = kModel + 0x300;
  static constexpr uint32_t kData = kModel + 0x400, kFloor = kFixture + 0x12000;

  void SetUp() override {
    WorldBench::SetUp();
    position = PutPosition(base(), 1, {kThingObject, kObject, 0, 0, 0, {0}, kFloor});
    PutObject(base(), kObject, {39, position, kModel});
    WriteU32(kModel + 8, kHeader);
    WriteU32(kHeader + 8, kNodeTable);
    for (uint32_t i = 0; i < 7; ++i) {
      WriteU32(kNodeTable + 4 * i, kNodes + 16 * i);
      WriteU32(kNodes + 16 * i + 4, kData + 16 * i);
    }
    // Contact corners wound so that (P2 - P1) x (P4 - P2) points up.
    Node(1, 0, 0, 0);
    Node(2, 0, 0, 1);
    Node(3, 1, 0, 0);
    Node(4, 1, 0, 1);
    Floor(0, 0, 2);
    Double(slots::CollisionWalkTilesPlain, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = c.f3.f64 <= edge ? 1 : 0;
    });
    Double(slots::TileFloorHeight, [](PPCContext& c, uint8_t* b) {
      const uint32_t t = c.r3.u32;
      c.f1.f64 = LoadF32(b, t) * static_cast<float>(c.f1.f64) + LoadF32(b, t + 4) * static_cast<float>(c.f2.f64) +
                 LoadF32(b, t + 8);
    });
    WriteF32(kImageDistanceLevelScale, 255.0f);
  }
  void Node(uint32_t i, float x, float y, float z) {
    WriteF32(kData + 16 * i, x);
    WriteF32(kData + 16 * i + 4, y);
    WriteF32(kData + 16 * i + 8, z);
  }
  void Floor(float a, float b, float c) {
    WriteF32(kFloor, a);
    WriteF32(kFloor + 4, b);
    WriteF32(kFloor + 8, c);
  }
  void Place(float x, float z, float heading, float scale, float offset) {
    WriteF32(kObject + 88, x);
    WriteF32(kObject + 96, z);
    WriteF32(kObject + 172, heading);
    WriteF32(kModel + 20, scale);
    WriteF32(kData + 16 * 6 + 12, offset);
  }
  void ExpectRow(uint32_t row, float x, float y, float z, float w = 0.0f) {
    const uint32_t at = kObject + 24 + 16 * row;
    EXPECT_NEAR(ReadF32(at), x, 1e-5f) << "row " << row;
    EXPECT_NEAR(ReadF32(at + 4), y, 1e-5f) << "row " << row;
    EXPECT_NEAR(ReadF32(at + 8), z, 1e-5f) << "row " << row;
    EXPECT_EQ(ReadF32(at + 12), w) << "row " << row;
  }

  uint32_t position = 0;
  double edge = 100.0;
};

TEST_F(VehicleFloorTest, LevelFloorGivesTheHeadingRotationScaledAndRestsTheFirstCorner) {
  const float h = 0.5f, s = 2.0f;
  Place(3, 4, h, s, 0.25f);
  EXPECT_EQ(Call(slots::ActiveObjectMotionStep, {kObject}).u32(), 1u);
  const float c = std::cos(h), n = std::sin(h);
  ExpectRow(0, c * s, 0, -n * s);
  ExpectRow(1, 0, s, 0);
  ExpectRow(2, n * s, 0, c * s);
  ExpectRow(3, 0, 0, 0, 1);
  EXPECT_FLOAT_EQ(ReadF32(kObject + 92), 2.0f - 0.25f * s);
  EXPECT_EQ(ReadU32(position + 16), ReadU32(kObject + 92));
  EXPECT_FLOAT_EQ(ReadF32(kObject + 172), h);
}

TEST_F(VehicleFloorTest, OppositeWindingTurnsTheObjectOver) {
  Node(2, 1, 0, 0);
  Node(3, 0, 0, 1);
  Place(0, 0, 0, 1, 0);
  EXPECT_EQ(Call(slots::ActiveObjectMotionStep, {kObject}).u32(), 1u);
  EXPECT_LT(ReadF32(kObject + 24 + 20), 0.0f);
}

TEST_F(VehicleFloorTest, ACornerOffTheFloorStandsItUprightUnderItsOwnPlace) {
  edge = 3.0;
  Floor(0.5f, 0.25f, 1);  // tilted, but the tilt must not be taken over
  Node(1, 0, 0.1f, 0);
  Place(2.5f, 4, 0, 2, 0.25f);
  WriteF32(kObject + 92, 7);  // the height it had: the floor is read under x and z
  EXPECT_EQ(Call(slots::ActiveObjectMotionStep, {kObject}).u32(), 0u);
  ExpectRow(0, 2, 0, 0);
  ExpectRow(1, 0, 2, 0);
  ExpectRow(2, 0, 0, 2);
  ExpectRow(3, 0, 0, 0, 1);
  EXPECT_FLOAT_EQ(ReadF32(kObject + 92), (0.5f * 2.5f + 0.25f * 4 + 1.0f) - (0.1f + 0.25f) * 2.0f);
  EXPECT_EQ(ReadU32(position + 16), ReadU32(kObject + 92));
}

TEST_F(VehicleFloorTest, FloorRisingAlongTheHeadingLeansTheUpAxisBack) {
  Floor(0, 0.5f, 0);
  Place(0, 0, 0, 1, 0.25f);
  EXPECT_EQ(Call(slots::ActiveObjectMotionStep, {kObject}).u32(), 1u);
  // The unit normal of the plane (all four corner normals tie; the first wins).
  const float k = 1.0f / std::sqrt(1.25f);
  ExpectRow(1, 0, k, -0.5f * k);
  ExpectRow(0, k, 0, 0);
  EXPECT_FLOAT_EQ(ReadF32(kObject + 92), -0.25f);
}

TEST_F(VehicleFloorTest, DistanceLevelRampsBetweenNearAndFar) {
  const uint32_t body = PutPosition(base(), 2, {kThingPlayerBody, 0, 0, 0, 0, {0}});
  Double(slots::GetPlayerBodyObject, [body](PPCContext& c, uint8_t*) { c.r3.u64 = body; });
  const uint32_t point = kFixture + 0x13000;
  // The scale is the program's own value of the port's block.
  WriteF32(kImageDistanceLevelScale, 0.0f);
  ApplyBuiltInBlock(base());
  struct Case {
    float distance, near_level;
    int32_t level;
  } cases[] = {
      {10, 0.5f, 255},  // beyond far, whatever the near level
      {1, 0, 0},        // inside near
      {1, 0.5f, 127},   // truncated
      {8, 0.0f, 255},   // at far: the ramp's end
      {5, 0.0f, 127},   // halfway
      {2, 0.2f, 51},    // at near: the ramp's start
  };
  for (const Case& c : cases) {
    WriteF32(point, 0);
    WriteF32(point + 4, 0);
    WriteF32(point + 8, c.distance);
    EXPECT_EQ(Call(slots::PlayerDistanceLevel, {point}, {2.0, 8.0, c.near_level}).s32(), c.level)
        << c.distance << " " << c.near_level;
  }
  // A ramp of no length answers its start, not a level made of 0 / 0.
  WriteF32(point + 8, 4);
  EXPECT_EQ(Call(slots::PlayerDistanceLevel, {point}, {4.0, 4.0, 0.2}).s32(), 51);
}

}  // namespace
