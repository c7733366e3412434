// The stage's collision set-up: the stream's globals, the per-room index
// of first tiles and boxes, and the scale between world and tile units.
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"

using namespace tb;
using namespace tb::tiles;

namespace {

constexpr uint32_t kAreaFactor = kImageHalf;   // half a triangle's cross product
constexpr uint32_t kFigureFactor = kConstE18;  // of the printed figures

struct RoomBox {
  be<int16_t> min[3];
  be<int16_t> max[3];
};
static_assert(sizeof(RoomBox) == 12);

// Room 2 starts 24 bytes into the table. There is no range check here, so callers must keep room
// below kMaxRooms.
RoomBox& room_box(uint8_t* base, uint32_t room) { return View<RoomBox>(base, kRoomTileBox + 12 * room); }

}  // namespace

// The header word must be stored before the index is built, since FirstTile reads through it. The
// scale starts at the unit value, for which SetWorldScale stores both factors and returns without
// logging any areas.
TB_GUEST_SIGNED_FUNCTION(LoadStageCollision, uint32_t header) {
  Store32(base, kCollisionViewStartIndex, 1);
  Store32(base, kCollisionHeaderWord, header);
  // Links count in steps of 8 bytes and start at 16, so the base lies 16 x 8 = 128 bytes before
  // the first tile: link 16 resolves to exactly that tile.
  Store32(base, kTileLinkBaseWord, Load32(base, header + 4) - 128);
  TB_CALL(IndexCollisionTilesByRoom);
  slots::SetWorldScale.Call(ctx, base, CollisionUnit(base));
}

// Room numbers index 139-entry tables: a tile of a higher room is left out
// of the index rather than written past them.
TB_GUEST_SIGNED_FUNCTION(IndexCollisionTilesByRoom) {
  Store32(base, kCollisionRoomCount, 0);
  // 0 marks a room without tiles. The boxes are not reset here, so a box may be read only when its
  // room's first-tile word is non-zero.
  for (uint32_t r = 0; r < kMaxRooms; ++r) Store32(base, kRoomFirstTile + 4 * r, 0);
  // 255 can't match a room that passes the limit check, so the first indexed tile always opens a
  // new room.
  uint32_t previous = 255, left_out = 0;
  for (uint32_t t = FirstTile(base); t != 0 && !StreamEnds(base, t); t = NextTile(base, t)) {
    const uint32_t room = TileRoomByte(base, t);
    if (room >= kMaxRooms) {
      ++left_out;
      continue;
    }
    auto& box = room_box(base, room);
    // A change of room restarts that room's entry, so the tiles of one room must lie together in
    // the stream. A left-out tile does not count as a change: rooms 5, 200, 5 stay one run of room
    // 5.
    if (room != previous) {
      previous = room;
      // The count is the highest room number plus one, not the number of rooms in use: tiles in
      // rooms 0 and 3 alone give 4.
      if (static_cast<int32_t>(room) >= static_cast<int32_t>(Load32(base, kCollisionRoomCount)))
        Store32(base, kCollisionRoomCount, room + 1);
      Store32(base, kRoomFirstTile + 4 * room, t);
      for (int i = 0; i < 3; ++i) {
        // The box starts inside out, so the first vertex sets both its minimum and its maximum.
        box.min[i] = 32767;
        box.max[i] = -32768;
      }
    }
    const auto tile = Tile(base, t);
    for (uint32_t k = 0; k < TileVertexCount(base, t); ++k) {
      const int16_t v[3] = {tile.vertices[k].x, tile.vertices[k].y, tile.vertices[k].z};
      for (int i = 0; i < 3; ++i) {
        if (v[i] < box.min[i]) box.min[i] = v[i];
        if (v[i] > box.max[i]) box.max[i] = v[i];
      }
    }
  }
  if (left_out != 0)
    Log()->warn("Stage collision: {} tiles name a room above {}; they are left out of the room index", left_out,
                kMaxRooms - 1);
}

TB_GUEST_SIGNED_FUNCTION(SetWorldScale, float scale) {
  const float unit = CollisionUnit(base);
  StoreF32(base, kWorldToTileScale, scale);
  StoreF32(base, kTileToWorldScale, static_cast<float>(static_cast<double>(unit) / static_cast<double>(scale)));
  if (scale == unit) return;
  const float half = ImageFloat(base, kAreaFactor), k = ImageFloat(base, kFigureFactor);
  // Read back after the store above, so the figures below use the new scale.
  const float s = TileToWorld(base);
  float area = CollisionZero(base);
  for (uint32_t t = FirstTile(base); t != 0 && !StreamEnds(base, t); t = NextTile(base, t)) {
    const auto c = PlaneVertex(base, t, 0), a = PlaneVertex(base, t, 1), b = PlaneVertex(base, t, 2);
    const float ax = static_cast<float>(a.x - c.x), az = static_cast<float>(a.z - c.z);
    const float bx = static_cast<float>(b.x - c.x), bz = static_cast<float>(b.z - c.z);
    const float d = std::fma(az, bz, ax * bx);
    const float la = std::fma(az, az, ax * ax), lb = std::fma(bz, bz, bx * bx);
    // This is the length of the cross product, taken from dot products: edges (3, 0) and (0, 4)
    // give sqrt(9 x 16 - 0) = 12, and half of that is 6. Height is ignored, and only the triangle
    // of the three plane vertices counts.
    const float w = std::sqrt(std::fma(la, lb, -(d * d)));
    area = std::fma(w, half, area);
  }
  Log()->info("Stage collision: floor area {}", k * ((s * s) * area));
  int32_t lo_x = 32767, lo_z = 32767, hi_x = -32767, hi_z = -32767;
  // The count comes from guest memory, so it is capped at the size of the tables it walks.
  const int32_t rooms = std::min<int32_t>(static_cast<int32_t>(Load32(base, kCollisionRoomCount)), kMaxRooms);
  for (int32_t r = 0; r < rooms; ++r) {
    if (Load32(base, kRoomFirstTile + 4u * static_cast<uint32_t>(r)) == 0) continue;
    const auto& box = room_box(base, static_cast<uint32_t>(r));
    lo_x = std::min<int32_t>(lo_x, box.min[0]);
    hi_x = std::max<int32_t>(hi_x, box.max[0]);
    lo_z = std::min<int32_t>(lo_z, box.min[2]);
    hi_z = std::max<int32_t>(hi_z, box.max[2]);
  }
  // Multiplying as unsigned makes a product too large for 32 bits wrap instead of being undefined
  // signed overflow; spans of 40000 and 50000 still fit.
  const float extent = static_cast<float>(static_cast<int32_t>(
      static_cast<uint32_t>(hi_x - lo_x) * static_cast<uint32_t>(hi_z - lo_z)));
  Log()->info("Stage collision: extent area {}", k * (s * (s * extent)));
}
