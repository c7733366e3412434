#include <array>
#include <set>
#include <vector>

#include "core_matrix/matrix.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;
using namespace tb::test;

// An object laid on its back: turned so its z axis points up, with the
// back face of its box (z min) on the target point.
class SeatAlongZTest : public GuestBench {
 protected:
  static constexpr uint32_t kObject = 0x3C000000, kPosition = 0x3C001000, kBox = 0x3C002000;
  static constexpr uint32_t kMatrix = 0x3C003000, kRef = 0x3C004000, kTarget = 0x3C004010;
  static constexpr uint32_t kTriangle = 0x3C005000, kReached = 0x3C005100;

  struct Pose {
    uint32_t object, triangle;
    std::array<float, 3> point;
    std::array<float, 16> matrix;
  };

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kThreeQuarterTurn, 4.712389f);
    WriteF32(kHalfTurn, 3.1415927f);
    WriteU32(kObject + kObjPosition, kPosition);
    for (uint32_t k = 0; k < 16; ++k) WriteF32(kMatrix + 4 * k, k % 5 == 0 ? 2.0f : 0.0f);  // scale 2
    WriteF32(kMatrix + 60, 1.0f);
    const float bounds[6] = {-1, 1, 0, 4, -3, 2};
    for (uint32_t k = 0; k < 6; ++k) WriteF32(kBox + 4 + 4 * k, bounds[k]);
    const float ref[3] = {2, 1.5f, 3}, target[3] = {4, 1.5f, 5};
    for (uint32_t k = 0; k < 3; ++k) WriteF32(kRef + 4 * k, ref[k]), WriteF32(kTarget + 4 * k, target[k]);
    for (uint32_t k = 0; k < 3; ++k) WriteF32(kObject + kObjPlace + 4 * k, -99.0f);
    Double(slots::ObjectModelQuery, [this](PPCContext& c, uint8_t*) { c.r3.u64 = box; });
    Double(slots::CollisionWalkTilesPlain, [this](PPCContext& c, uint8_t* b) {
      walks.push_back({static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64), static_cast<float>(c.f3.f64),
                       static_cast<float>(c.f4.f64)});
      walk_from = Load32(b, c.r3.u32);
      Store32(b, c.r3.u32, kReached);
      c.r3.u64 = arrives ? 1 : 0;
    });
    Double(slots::SetObjectPose, [this](PPCContext& c, uint8_t* b) {
      Pose p{c.r3.u32, c.r6.u32, {}, {}};
      for (uint32_t k = 0; k < 3; ++k) p.point[k] = LoadF32(b, c.r4.u32 + 4 * k);
      for (uint32_t k = 0; k < 16; ++k) p.matrix[k] = LoadF32(b, c.r5.u32 + 4 * k);
      poses.push_back(p);
    });
    steps = &Double(slots::ObjectMatrixStep);
  }
  void Seat() { Call(slots::SeatObjectAlongZ, {kObject, kRef, kMatrix, kTriangle, kTarget}); }
  std::array<float, 3> Place() const {
    return {ReadF32(kObject + kObjPlace), ReadF32(kObject + kObjPlace + 4), ReadF32(kObject + kObjPlace + 8)};
  }

  uint32_t box = kBox;
  bool arrives = true;
  uint32_t walk_from = 0;
  std::vector<std::array<float, 4>> walks;
  std::vector<Pose> poses;
  CallRecorder* steps = nullptr;
};

// The turn lays the model's z axis along +y (scale 2 kept, x reversed); the
// seated point lifts the target by -z min along it: 1.5 + 3 * 2.
// The object under a point: the first of the active list, from its tail,
// that stands on a tile of the room and whose outline holds the point.
class ObjectAtPointTest : public WorldBench {
 protected:
  static constexpr uint32_t kPoint = kFixture, kRoom3 = kFixture + 0x100, kRoom4 = kFixture + 0x200;
  void SetUp() override {
    WorldBench::SetUp();
    WriteU8(kRoom3 + offsetof(CollisionTile, room), 3);
    WriteU8(kRoom4 + offsetof(CollisionTile, room), 4);
    // The position stands for its own outline.
    Double(slots::PositionCollisionDataFull, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r4.u32, c.r3.u32);
      Store32(b, c.r5.u32, 4);
    });
    Double(slots::PositionRangeScan, [this](PPCContext& c, uint8_t*) { c.r3.u64 = holding.count(c.r4.u32); });
    // Every record of the pool on the active list, record 0 its tail.
    WriteU32(kActiveTailWord, PositionAddress(0));
  }
  // Record i as a thing of `type` on `tile`, owned by 0x5000 + i, still linked to record i + 1.
  uint32_t Thing(int32_t i, uint32_t tile, uint8_t type = kThingObject) {
    const uint32_t p = PutPosition(base(), i, {type, 0x5000u + static_cast<uint32_t>(i), 0, 0, 0, {}, tile});
    WriteU32(p + 40, static_cast<uint32_t>(i) + 1 < kPositionCount ? PositionAddress(i + 1) : 0);
    return p;
  }
  uint32_t Find(uint8_t room) { return Call(slots::FindObjectAtPoint, {kPoint, room}).u32(); }
  std::set<uint32_t> holding;
};

TEST_F(ObjectAtPointTest, TheFirstObjectOfTheRoomWhoseOutlineHoldsThePoint) {
  holding = {Thing(2, kRoom4), Thing(3, kRoom3), Thing(4, kRoom3, kThingCharacter), Thing(5, kRoom3),
             Thing(6, kRoom3), Thing(7, 0)};
  holding.erase(PositionAddress(3));
  EXPECT_EQ(Find(3), 0x5005u);  // 3 does not hold the point, 4 is no object
  EXPECT_EQ(Find(4), 0x5002u);
  EXPECT_EQ(Find(9), 0u);
  // A list of the whole pool is walked to its last record.
  holding = {Thing(kPositionCount - 1, kRoom3)};
  EXPECT_EQ(Find(3), 0x5000u + kPositionCount - 1);
}

TEST_F(SeatAlongZTest, TheBackFaceRestsOnTheTarget) {
  const std::array<float, 16> turned{-2, 0, 0, 0, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 0, 1};
  const std::array<float, 16> unturned{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  const std::array<float, 3> seated{4, 7.5f, 5}, ref{2, 1.5f, 3}, untouched{-99, -99, -99};
  struct Case {
    const char* what;
    uint32_t box, exclusion;
    bool arrives, walked;
    std::array<float, 3> posed_at;
    const std::array<float, 16>* matrix;
    uint32_t triangle;
    std::array<float, 3> place;
  };
  const Case cases[] = {
      {"the walk arrives: posed on the seated point", kBox, 0, true, true, seated, &turned, kReached, untouched},
      {"the walk fails: posed at the reference, placed seated", kBox, 0, false, true, ref, &turned, kTriangle,
       seated},
      {"a pad point is not walked to", kBox, kObjExclPadPoint, true, false, ref, &turned, kTriangle, seated},
      {"no box: posed as given", 0, 0, true, false, ref, &unturned, kTriangle, untouched},
  };
  for (const Case& k : cases) {
    for (uint32_t n = 0; n < 3; ++n) WriteF32(kObject + kObjPlace + 4 * n, -99.0f);
    WriteU32(kObject + kObjExclusion, k.exclusion);
    box = k.box, arrives = k.arrives;
    walks.clear(), poses.clear(), steps->calls.clear(), walk_from = 0;
    LogCapture logs;
    Seat();
    ASSERT_EQ(poses.size(), 1u) << k.what;
    EXPECT_EQ(poses[0].object, kObject) << k.what;
    EXPECT_EQ(poses[0].point, k.posed_at) << k.what;
    for (uint32_t n = 0; n < 16; ++n) EXPECT_NEAR(poses[0].matrix[n], (*k.matrix)[n], 1e-6) << k.what << " " << n;
    EXPECT_EQ(poses[0].triangle, k.triangle) << k.what;
    EXPECT_EQ(Place(), k.place) << k.what;
    if (k.walked) {
      ASSERT_EQ(walks.size(), 1u) << k.what;
      EXPECT_EQ(walks[0], (std::array<float, 4>{2, 3, 4, 5})) << k.what;
      EXPECT_EQ(walk_from, kTriangle) << k.what;
    } else {
      EXPECT_TRUE(walks.empty()) << k.what;
    }
    ASSERT_EQ(steps->count(), 1u) << k.what;
    EXPECT_EQ(steps->calls[0].r[0], kObject) << k.what;
    EXPECT_EQ(logs.Contains("has no box"), k.box == 0) << k.what;
  }
}

// A matrix that already tips the model a quarter about x: its z axis ends
// up along +z, so the lift goes along z.
TEST_F(SeatAlongZTest, ATippedObjectIsLiftedAlongItsOwnZ) {
  const float tipped[16] = {2, 0, 0, 0, 0, 0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 1};
  for (uint32_t n = 0; n < 16; ++n) WriteF32(kMatrix + 4 * n, tipped[n]);
  Seat();
  ASSERT_EQ(poses.size(), 1u);
  const float expected[16] = {-2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  for (uint32_t n = 0; n < 16; ++n) EXPECT_NEAR(poses[0].matrix[n], expected[n], 1e-6) << n;
  const float point[3] = {4, 1.5f, 11};
  for (uint32_t n = 0; n < 3; ++n) EXPECT_NEAR(poses[0].point[n], point[n], 1e-5) << n;
}

// A pose: the matrix and place on the object, the point and the floor on its
// position, and the floor's light halved into the colour it shows now; an
// object that keeps its colour shows the one it faded into, and one not in
// play takes only its own fields.
class SetObjectPoseTest : public GuestBench {};

TEST_F(SetObjectPoseTest, PlacesThePositionAndShowsTheFloorsLight) {
  constexpr uint32_t kObject = 0x3C000000, kPos = 0x3C001000, kPoint = 0x3C002000, kMatrix = 0x3C003000;
  constexpr uint32_t kTriangle = 0x3C005000;
  const auto pose = [&](uint32_t position, uint32_t flags) {
    WriteU32(kObject + kObjPosition, position);
    WriteU32(kObject + 8, flags);
    WriteU32(kObject + kObjColour, 0x01020304);
    WriteU32(kObject + kObjTargetColour, 0x10203040);
    WriteU32(kPos + 24, 0);
    for (uint32_t k = 0; k < 3; ++k) WriteF32(kPos + kPositionPoint + 4 * k, -1.0f);
    Call(slots::SetObjectPose, {kObject, kPoint, kMatrix, kTriangle});
  };
  for (uint32_t k = 0; k < 16; ++k) WriteF32(kMatrix + 4 * k, static_cast<float>(k));
  for (uint32_t k = 0; k < 3; ++k) WriteF32(kPoint + 4 * k, 5.0f + static_cast<float>(k));
  auto& light = Double(slots::PositionLightColour, [](PPCContext& c, uint8_t* b) {
    for (uint32_t n = 0; n < 4; ++n) Store8(b, c.r4.u32 + n, static_cast<uint8_t>(200 - 20 * n));
  });
  pose(kPos, 0);
  EXPECT_EQ(ReadF32(kObject + kObjMatrix + 4 * 15), 15.0f);
  EXPECT_EQ(ReadF32(kObject + kObjPlace + 8), 7.0f);
  EXPECT_EQ(ReadF32(kPos + kPositionPoint), 5.0f);
  EXPECT_EQ(ReadF32(kPos + kPositionPoint + 8), 7.0f);
  EXPECT_EQ(ReadU32(kPos + 24), kTriangle);
  ASSERT_EQ(light.count(), 1u);
  EXPECT_EQ(light.last().r[0], kPos);
  EXPECT_EQ(ReadU32(kObject + kObjTargetColour), 0x645A508Cu);  // 200, 180, 160 halved; 140 kept
  EXPECT_EQ(ReadU32(kObject + kObjColour), 0x645A508Cu);
  pose(kPos, 0x400);  // keeps its colour
  EXPECT_EQ(light.count(), 1u);
  EXPECT_EQ(ReadU32(kObject + kObjColour), 0x10203040u);
  EXPECT_EQ(ReadU32(kPos + 24), kTriangle);
  pose(0, 0);  // not in play
  EXPECT_EQ(light.count(), 1u);
  EXPECT_EQ(ReadF32(kObject + kObjPlace + 4), 6.0f);
  EXPECT_EQ(ReadU32(kObject + kObjColour), 0x01020304u);
  EXPECT_EQ(ReadU32(kPos + 24), 0u);
}

// The light a placed thing takes from its floor: the floor colour with its
// smallest part taken off the others (the middle one in proportion), halved;
// the alpha grows as the floor darkens. Off any floor it is all zero.
class LightColourTest : public GuestBench {};

TEST_F(LightColourTest, AThingTakesTheFloorsHueAndItsDarkness) {
  constexpr uint32_t kPos = 0x3C000000, kColour = 0x3C000100, kFloor = 0x3C000200;
  WriteF32(kConst3258, 0.5f);
  std::array<uint8_t, 3> floor{};
  Double(slots::TileColour, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r3.u32, kFloor);
    for (uint32_t k = 0; k < 3; ++k) Store8(b, c.r6.u32 + k, floor[k]);
    Store8(b, c.r6.u32 + 3, 0xEE);
  });
  struct Case {
    std::array<uint8_t, 3> floor;
    std::array<uint8_t, 4> light;
  };
  const Case cases[] = {
      {{200, 100, 50}, {75, 37, 0, 64}},    // red over green over blue
      {{50, 100, 200}, {0, 37, 75, 81}},    // blue the largest
      {{100, 200, 150}, {0, 50, 37, 45}},   // blue between
      {{100, 100, 50}, {25, 25, 0, 80}},    // a tie of the two largest
      {{200, 100, 100}, {50, 25, 0, 62}},   // a tie of the two smallest: blue is the one cleared
      {{0, 0, 0}, {0, 0, 0, 127}},          // black: no hue to keep
  };
  WriteU32(kPos + 24, kFloor);
  for (const Case& k : cases) {
    floor = k.floor;
    WriteU32(kColour, 0xCDCDCDCD);
    Call(slots::PositionLightColour, {kPos, kColour});
    for (uint32_t n = 0; n < 4; ++n)
      EXPECT_EQ(ReadU8(kColour + n), k.light[n]) << int(k.floor[0]) << "," << int(k.floor[1]) << "," << int(k.floor[2]) << " part " << n;
  }
  WriteU32(kPos + 24, 0);
  WriteU32(kColour, 0xCDCDCDCD);
  Call(slots::PositionLightColour, {kPos, kColour});
  EXPECT_EQ(ReadU32(kColour), 0u);
}

}  // namespace
