#pragma once
// A small stage of floor geometry answered by doubles of the collision
// queries, and scripted random draws, for the tests of moving objects.
//
// Ground plane (x, z), height y:
//   floor  cell kFloorCell (room 1): y = 0 over x in [-10, 10], z in [-10, 10]
//   slope  cell kSlopeCell (room 2): y = (x - 10) / 2 over x in (10, 20], z in [-10, 10]
//   wall   along x = -10: a line test that crosses it is blocked and records
//          the edge (-10, -10)..(-10, 10); a place nearer to it than the
//          radius is taken
//   edge   past z = 10 (and past x = 20) there is no floor: walks there fail
//          and cell look-ups answer 0, line tests still pass (things drop off)
//
// CollisionBench (a WorldBench) answers TileFloorHeight,
// CollisionWalkTilesPlain, FindFloorTileBelowPoint, ClearCollisionResult,
// CollisionLineTest, CollisionDiscTest and GetCollisionResult from that
// stage, and RandomInt from `random_draws` in order (0 once they run out;
// `draws_taken` counts the draws). PutMovingObject puts an object in motion
// on the floor: its position record (pool index, room 1, the cell under it)
// and motion record `index` of the pool, state bit 0x80.
#include <array>
#include <cstdint>
#include <vector>

#include "support/world_bench.h"

namespace tb::test {

class CollisionBench : public WorldBench {
 protected:
  static constexpr uint32_t kCells = 0x3D400000;  // fixture memory of the stage
  static constexpr uint32_t kFloorCell = kCells;
  static constexpr uint32_t kSlopeCell = kCells + 0x20;
  static constexpr float kWallX = -10, kEdgeZ = 10, kSlopeStart = 10, kSlopeEnd = 20;

  void SetUp() override;

  // The cell under (x, z), 0 off the floor.
  static uint32_t CellAt(float x, float z);
  // The floor's height at (x, z) on the given cell's plane.
  static float CellHeight(uint32_t cell, float x);
  static bool CrossesWall(float x0, float x1) { return (x0 < kWallX) != (x1 < kWallX); }

  // Object record at kMovingObjects + 0x100 x index; returns it.
  static constexpr uint32_t kMovingObjects = kCells + 0x1000;
  uint32_t PutMovingObject(int32_t index, uint8_t kind, float x, float y, float z, uint32_t motion_flags = 0);
  uint32_t PositionOf(uint32_t object) const { return ReadU32(object + 16); }
  uint32_t MotionOf(uint32_t object) const { return ReadU32(object + 108); }

  std::vector<uint32_t> random_draws;
  size_t draws_taken = 0;
  CallRecorder* line_tests = nullptr;  // CollisionLineTest
  float line_band[2] = {};            // its last height band (f5, f6)
  CallRecorder* place_tests = nullptr;  // CollisionDiscTest
  CallRecorder* walks = nullptr;  // CollisionWalkTilesPlain
  CallRecorder* cell_searches = nullptr;  // FindFloorTileBelowPoint

 private:
  bool wall_recorded_ = false;
};

}  // namespace tb::test
