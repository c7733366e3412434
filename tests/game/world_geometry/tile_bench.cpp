/*
 * Builds the guest memory that the collision tests query. SetUp writes the float constants,
 * empties the room lists and replaces the two position collision calls with doubles. BuildStage
 * then lays out the tile stream, and PutThing adds things that the doubles answer for and the room
 * lists name. The doubles read things_ at call time, so a thing may be placed at any point after
 * SetUp.
 */
#include "active_objects/position_queries.h"
#include "game/world_geometry/tile_bench.h"

#include "rex/thread.h"
#include "world_geometry/room_data.h"

namespace tb::test {

void TileBench::SetUp() {
  GuestBench::SetUp();
  // Stack arguments are written before a call, at the stack pointer the call uses.
  ctx().r1.u64 = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  WriteF32(kInsideTolerance, -1.0f);
  WriteF32(kCentroidFactor, 1.0f / 3.0f);
  WriteF32(kCornerCentroidShare, 0.75f);
  WriteF32(kCornerVertexShare, 0.25f);
  WriteF32(kSnapFarthest, 1e8f);
  WriteF32(kDiscBestStart, -1.0f);
  WriteF32(kFloorHeightHigh, 32767.0f);
  WriteF32(kFloorHeightLow, -32768.0f);
  WriteF32(kFloorBestStart, -1e9f);
  WriteF32(kNearEdgeDistance, 2.0f);
  WriteF32(kImageHalf, 0.5f);
  // The rooms' lists of things and the query table the line tests read.
  WriteU32(kRoomListBlocksWord, kRoomBlocks);
  WriteU32(kRoomListHeadsWord, kRoomHeads);
  WriteU32(kRoomQueryListWord, kQueryList);
  WriteU32(kRoomCount, 139);
  // 0xFFFF marks a room without a block; PutThing relies on it to know when to prepare one.
  for (uint32_t r = 0; r < 139; ++r) WriteU16(kRoomHeads + 2 * r, 0xFFFF);
  // The record in r3 selects the thing, the earliest placed if an index was used twice. An unknown
  // record gets a zero outline and count, and its heights stay unwritten.
  Double(slots::PositionCollisionData, [this](PPCContext& c, uint8_t* b) {
    for (const auto& [record, t] : things_) {
      if (record != c.r3.u32) continue;
      Store32(b, c.r4.u32, t.outline);
      Store32(b, c.r5.u32, t.count);
      StoreF32(b, c.r6.u32, t.top);
      StoreF32(b, c.r7.u32, t.bottom);
      return;
    }
    Store32(b, c.r4.u32, 0);
    Store32(b, c.r5.u32, 0);
  });
  // This form answers outline and count only, and leaves r6 and r7 alone.
  Double(slots::PositionCollisionDataFull, [this](PPCContext& c, uint8_t* b) {
    for (const auto& [record, t] : things_) {
      if (record != c.r3.u32) continue;
      Store32(b, c.r4.u32, t.outline);
      Store32(b, c.r5.u32, t.count);
      return;
    }
    Store32(b, c.r4.u32, 0);
    Store32(b, c.r5.u32, 0);
  });
  InstallFunctionTable();
}

void TileBench::BuildStage(float world_to_tile, uint32_t at) {
  stage = TileStream(base(), at);
  // Rows form the outer loop so that GridTile's row * 3 + col finds each quad: column 1, row 2 is
  // tile 7, from (10, 20) to (20, 30), in room 2.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      stage.Quad(static_cast<int16_t>(10 * col), static_cast<int16_t>(10 * row), static_cast<int16_t>(10 * col + 10),
                 static_cast<int16_t>(10 * row + 10), 0, static_cast<uint8_t>(row));
  stage.Slope(30, 0, 40, 10, 0, 10, 3);  // tile 9
  stage.Quad(10, 10, 20, 20, 50, 4);     // tile 10, the upper storey
  TileSpec wall;                         // tile 11, standing upright
  wall.vertices = {{60, 0, 0}, {60, 10, 0}, {60, 0, 10}};
  wall.room = 5;
  stage.Add(wall);
  TileSpec empty;  // tile 12
  empty.room = 5;
  stage.Add(empty);
  stage.Link();
  stage.Install(ctx(), world_to_tile);
}

CallResult TileBench::LineTest(uint32_t word, float x0, float z0, float x1, float z1, float top0, float bottom0,
                               float top1, float bottom1, uint32_t mask) {
  // The mask goes through the stack pointer that SetUp placed in r1.
  SetStackArgument(base(), ctx(), 10, mask);
  return Call(slots::CollisionLineTest, {word}, {x0, z0, x1, z1, top0, bottom0, top1, bottom1});
}

uint32_t TileBench::PutThing(int32_t index, uint8_t type, uint8_t room, std::vector<std::pair<float, float>> outline,
                             float top, float bottom) {
  const uint32_t record = PositionAddress(index);
  WriteU8(record, type);
  const uint32_t at = next_outline_;
  for (size_t i = 0; i < outline.size(); ++i) {
    WriteF32(at + 8 * static_cast<uint32_t>(i), outline[i].first);
    WriteF32(at + 8 * static_cast<uint32_t>(i) + 4, outline[i].second);
  }
  // Each outline has 0x100 bytes, room for 32 points of 8 bytes.
  next_outline_ += 0x100;
  things_.push_back({record, {at, static_cast<uint32_t>(outline.size()), top, bottom}});
  // One block of 15 entries per room, chained from the room's head.
  const uint32_t block = kRoomBlocks + 32u * room;
  if (ReadU16(kRoomHeads + 2u * room) == 0xFFFF) {
    // The head holds a block number, which here equals the room number.
    WriteU16(kRoomHeads + 2u * room, room);
    for (uint32_t k = 0; k < 16; ++k) WriteU16(block + 2 * k, 0xFFFF);
  }
  // The first negative entry is the free one, so an index must stay below 0x8000. A third thing in
  // room 2 lands at k = 2, byte 68 of the blocks.
  uint32_t k = 0;
  while (static_cast<int16_t>(ReadU16(block + 2 * k)) >= 0) ++k;
  WriteU16(block + 2 * k, static_cast<uint16_t>(index));
  return record;
}

}  // namespace tb::test
