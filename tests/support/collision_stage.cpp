/*
 * SetUp puts doubles on the collision slots, and these work out their answers from the stage's
 * constants through CellAt, CellHeight and CrossesWall. The line test and the result query share
 * one flag: a blocked line sets it, the clear call resets it, and the result query turns it into
 * the wall's edge. Tests place objects with PutMovingObject and read the recorders and draw count
 * afterwards.
 */
#include "support/collision_stage.h"

#include <cmath>

#include "core_random/core_random.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {

// The bounds are inclusive: x = -10 is still floor, x = 10 is floor rather than slope, and x = 20
// is still slope.
uint32_t CollisionBench::CellAt(float x, float z) {
  if (std::fabs(z) > kEdgeZ || x < kWallX || x > kSlopeEnd) return 0;
  return x > kSlopeStart ? kSlopeCell : kFloorCell;
}

// On the slope x = 14 gives (14 - 10) * 0.5 = 2; any other cell value gives 0.
float CollisionBench::CellHeight(uint32_t cell, float x) {
  return cell == kSlopeCell ? (x - kSlopeStart) * 0.5f : 0.0f;
}

uint32_t CollisionBench::PutMovingObject(int32_t index, uint8_t kind, float x, float y, float z,
                                         uint32_t motion_flags) {
  const uint32_t object = kMovingObjects + 0x100u * static_cast<uint32_t>(index);
  const uint32_t position = PutPosition(base(), index, {kThingObject, 0, x, y, z, {1}, CellAt(x, z)});
  PutObject(base(), object, {kind, position, 0, 0, 0, 0x80});
  WriteF32(object + 88, x);
  WriteF32(object + 92, y);
  WriteF32(object + 96, z);
  // The index wraps at the pool's size, so two objects whose indices differ by kReleaseRecordCount
  // share one motion record.
  const uint32_t motion = kReleaseRecords + static_cast<uint32_t>(sizeof(MotionRecord)) * (static_cast<uint32_t>(index) % kReleaseRecordCount);
  View<MotionRecord>(base(), motion) = MotionRecord{};
  View<MotionRecord>(base(), motion).flags = motion_flags;
  View<MotionRecord>(base(), motion).rooms[0] = 1;
  View<MotionRecord>(base(), motion).rooms[1] = kNoRoom;
  WriteU32(object + 108, motion);
  return object;
}

void CollisionBench::SetUp() {
  WorldBench::SetUp();
  WriteU8(kFloorCell + 3, 1);
  WriteU8(kSlopeCell + 3, 2);
  Double(slots::TileFloorHeight, [](PPCContext& c, uint8_t*) {
    c.f1.f64 = CellHeight(c.r3.u32, static_cast<float>(c.f1.f64));
  });
  walks = &Double(slots::CollisionWalkTilesPlain, [](PPCContext& c, uint8_t* b) {
    const float x0 = static_cast<float>(c.f1.f64), x1 = static_cast<float>(c.f3.f64);
    const uint32_t end = CellAt(x1, static_cast<float>(c.f4.f64));
    const bool reached = !CrossesWall(x0, x1) && end != 0;
    // r3 is both the cell pointer and the return value, so the store comes first. A failed walk
    // leaves the caller's cell as it was.
    if (reached) Store32(b, c.r3.u32, end);
    c.r3.u64 = reached;
  });
  cell_searches = &Double(slots::FindFloorTileBelowPoint, [](PPCContext& c, uint8_t* b) {
    c.r3.u64 = CellAt(LoadF32(b, c.r3.u32), LoadF32(b, c.r3.u32 + 8));
  });
  Double(slots::ClearCollisionResult, [this](PPCContext&, uint8_t*) { wall_recorded_ = false; });
  line_tests = &Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
    const float x0 = static_cast<float>(c.f1.f64), x1 = static_cast<float>(c.f3.f64);
    line_band[0] = static_cast<float>(c.f5.f64);
    line_band[1] = static_cast<float>(c.f6.f64);
    if (CrossesWall(x0, x1)) {
      // The flag stays set through later lines that pass, until ClearCollisionResult is called.
      wall_recorded_ = true;
      c.r3.u64 = 0;
      return;
    }
    const uint32_t end = CellAt(x1, static_cast<float>(c.f4.f64));
    // A line that ends off the floor passes but keeps the caller's old cell.
    if (end != 0) Store32(b, c.r3.u32, end);
    c.r3.u64 = 1;
  });
  place_tests = &Double(slots::CollisionDiscTest, [](PPCContext& c, uint8_t*) {
    const float x = static_cast<float>(c.f1.f64), radius = static_cast<float>(c.f3.f64);
    // A disc that just touches the wall fits: x = -8 with radius 2 gives 2 >= 2 and returns all
    // ones.
    c.r3.u64 = x - kWallX >= radius ? ~0ull : 0;
  });
  Double(slots::GetCollisionResult, [this](PPCContext& c, uint8_t* b) {
    if (!wall_recorded_) {
      c.r3.u64 = 0;
      return;
    }
    const float ends[2][3] = {{kWallX, 0, -kEdgeZ}, {kWallX, 0, kEdgeZ}};
    for (unsigned k = 0; k < 3; ++k) {
      StoreF32(b, c.r3.u32 + 4 * k, ends[0][k]);
      StoreF32(b, c.r4.u32 + 4 * k, ends[1][k]);
    }
    c.r3.u64 = 1;
  });
  Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
    // The count keeps rising after the script runs out, so it can exceed random_draws.size().
    c.r3.u64 = draws_taken < random_draws.size() ? random_draws[draws_taken] : 0;
    ++draws_taken;
  });
}

}  // namespace tb::test
