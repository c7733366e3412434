// Disc tests (a mover's footprint against walls and things) and the floor
// below a point.
#include <limits>

#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/upper_calls.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// The guest's float to 32-bit integer conversion saturates; NaN gives the lowest value.
int32_t truncate_int32(float v) {
  // Converting a float outside the integer's range is undefined in C++, so NaN and both extremes
  // are settled before the cast.
  if (std::isnan(v) || v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  // 2147483648 is the first float above the largest int32; the largest int32 itself has no exact
  // float value.
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// Runs in two stages that share one radius search. The search collects the rooms touched and
// counts walls; the things in those rooms are then tested edge by edge against the disc. Without
// walls, the search's own answer is ignored and just its room list is used.
uint32_t disc_test(PPCContext& ctx, uint8_t* base, bool walls, uint32_t word, float cx, float cz, float radius, float top,
                   float bottom, uint32_t mask) {
  // A caller switches the height test off by passing a top below the bottom.
  const bool band_valid = !(top < bottom);
  GuestFrame frame(ctx, 144);
  // The frame is carved up by hand: the list header at 0, room entries from 16, and four output
  // words from 100. The entries and the closing word written after the search must fit in the 84
  // bytes between.
  const uint32_t record = frame.locals(), rooms = record + 16, outline = record + 100, count = record + 104;
  const uint32_t thing_top = record + 108, thing_bottom = record + 112;
  auto& list = View<WalkRoomList>(base, record);
  list.next = rooms;
  list.count = 0;
  list.capacity = kRoomListCapacity;
  list.last = 0;
  const int32_t searched =
      CallRadiusSearch(ctx, base, word, cx, cz, radius, slots::CollisionCollectRoomOnce.guest_address(), 0,
                       slots::CollisionCountCall.guest_address(), record);
  auto result = [](int32_t v) { return static_cast<uint32_t>(v); };
  if (walls) {
    // The finish routine runs once more when the search ends: a count above
    // 1 means a wall lay within the radius.
    if (View<WalkRoomList>(base, record).last > 1) return result(kSearchHit);
    if (searched >= 0) return result(searched);
  }
  // Cleared before things are tested, so a clear answer does not leave the thing of an earlier
  // test behind.
  Store32(base, kLineHitPosition, 0);
  if (mask == 0) return result(kSearchClear);
  if (band_valid) {
    // The band is given relative to the floor under the disc's centre: a top of 100 and a bottom
    // of 0 over a floor at 250 become 350 and 250.
    const float ground = CallFloorHeight(ctx, base, Load32(base, word), cx, cz);
    top += ground;
    bottom += ground;
  }
  // The query reads the collected rooms as a list, so it is closed with an all-ones word at the
  // next free place before the call.
  Store32(base, View<WalkRoomList>(base, record).next, 0xFFFFFFFFu);
  WorldGeometryCallsUp().room_visibility_query.Call(ctx, base, rooms);
  const float zero = CollisionZero(base), start = ImageFloat(base, kDiscBestStart);
  for (uint32_t at = Load32(base, kRoomQueryListWord);; at += 2) {
    const int16_t index = static_cast<int16_t>(Load16(base, at));
    // A negative index ends the query's list of 16-bit entries.
    if (index < 0) break;
    const uint32_t thing = PositionAddress(index);
    if (WorldGeometryCallsUp().thing_matches_kind_mask.Call(ctx, base, thing, mask) == 0) continue;
    WorldGeometryCallsUp().position_collision_data.Call(ctx, base, thing, outline, count, thing_top, thing_bottom);
    const int32_t n = static_cast<int32_t>(Load32(base, count));
    if (n <= 0) continue;
    // Heights that merely touch still count as overlapping.
    if (band_valid && (LoadF32(base, thing_bottom) > top || LoadF32(base, thing_top) < bottom)) continue;
    const uint32_t points = Load32(base, outline);
    float best = start;
    for (int32_t i = 0; i < n; ++i) {
      // The modulo joins the last point back to the first, closing the outline.
      const uint32_t a = points + 8u * static_cast<uint32_t>(i), b = points + 8u * static_cast<uint32_t>((i + 1) % n);
      const Vec2& pa = View<Vec2>(base, a);
      const Vec2& pb = View<Vec2>(base, b);
      const float xi = pa.x, zi = pa.y, xj = pb.x, zj = pb.y;
      const float ex = xj - xi, ez = zj - zi;
      const float length = Length2(ex, ez);
      // Distance to the endless line through the edge, by cross product over length. An edge of no
      // length would divide by zero, so the distance to its point is used instead.
      const float d = length == zero ? Length2(cx - xj, cz - zj)
                                     : std::fabs(std::fma(cx - xi, ez, -((cz - zi) * ex))) / length;
      // Keeps the edge with the largest distance still under the radius: with a radius of 50, an
      // edge at 30 is replaced by a later one at 40.
      if (!(best < d && d < radius)) continue;
      const float along = std::fma(cx - xi, ex, (cz - zi) * ez);
      // The line runs on past the edge's ends, so the centre must also project between them or lie
      // within the radius of one. For an edge from (0, 0) to (10, 0), a centre at (4, 3) gives 40,
      // between 0 and 100; a centre at (14, 3) gives 140 and then depends on its distance of 5
      // from the end.
      const bool near = Length2(cx - xi, cz - zi) < radius || Length2(cx - xj, cz - zj) < radius ||
                        (zero < along && along < std::fma(ex, ex, ez * ez));
      if (!near) continue;
      best = d;
      Store32(base, kHitEdgeStored, 1);
      StoreF32(base, kHitEdgeA, xi);
      StoreF32(base, kHitEdgeA + 4, zi);
      StoreF32(base, kHitEdgeB, xj);
      StoreF32(base, kHitEdgeB + 4, zj);
      Store32(base, kLineHitPosition, thing);
      // Tile and edge are zeroed so that the stored hit refers to the thing alone.
      Store32(base, kLastHitTile, 0);
      Store32(base, kLastHitEdge, 0);
    }
    // The first thing in list order with an accepted edge ends the test; later things are not
    // compared with it.
    if (best > start) return result(kSearchHit);
  }
  return result(kSearchClear);
}

// The list is up to four room bytes, ended early by 0xFF.
bool room_listed(const uint8_t* base, uint32_t list, uint32_t room) {
  for (uint32_t i = 0; i < 4; ++i) {
    const uint8_t r = Load8(base, list + i);
    if (r == 0xFF) return false;
    if (r == room) return true;
  }
  return false;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CollisionDiscTest, uint32_t word, float x, float z, float radius, float top, float bottom,
                         uint32_t mask) {
  return disc_test(ctx, base, true, word, x, z, radius, top, bottom, mask);
}

TB_GUEST_SIGNED_FUNCTION(CollisionDiscThingTest, uint32_t word, float x, float z, float radius, float top, float bottom,
                         uint32_t mask) {
  return disc_test(ctx, base, false, word, x, z, radius, top, bottom, mask);
}

// Finds the highest floor that is not above the point. Containment is tested in tile units,
// heights are compared in world units. A rooms address of 0 searches all rooms; the answer is 0
// when no tile fits.
TB_GUEST_SIGNED_FUNCTION(FindFloorTileBelowPoint, uint32_t point, uint32_t rooms, uint32_t height_out) {
  const auto& p = View<Vec3>(base, point);
  const float x = p.x, y = p.y, z = p.z;
  const float s = WorldToTile(base);
  const float sx = x * s, sz = z * s;
  // Clamped before the cut to 16 bits: an unclamped 40000 would become -25536 and fail against a
  // room's lower bound.
  const float sy = std::min(std::max(y * s, ImageFloat(base, kFloorHeightLow)), ImageFloat(base, kFloorHeightHigh));
  const int16_t ix = static_cast<int16_t>(truncate_int32(sx));
  const int16_t iy = static_cast<int16_t>(truncate_int32(sy));
  const int16_t iz = static_cast<int16_t>(truncate_int32(sz));
  const float tolerance = ImageFloat(base, kInsideTolerance), near_edge = ImageFloat(base, kNearEdgeDistance);
  float best = ImageFloat(base, kFloorBestStart);
  uint32_t best_tile = 0;
  bool near = false;
  GuestFrame frame(ctx, 16);
  const uint32_t word = frame.locals();
  // The index never holds more rooms than its tables.
  const int32_t room_count = std::min<int32_t>(static_cast<int32_t>(Load32(base, kCollisionRoomCount)), kMaxRooms);
  for (int32_t r = 0; r < room_count; ++r) {
    const uint32_t first = Load32(base, kRoomFirstTile + 4u * static_cast<uint32_t>(r));
    if (first == 0) continue;
    const uint32_t box = kRoomTileBox + 12u * static_cast<uint32_t>(r);
    auto bound = [&](uint32_t i) { return static_cast<int16_t>(Load16(base, box + 2 * i)); };
    // The box holds three lower bounds, then three upper ones. The upper y bound is not tested,
    // because a point high above a room can still have its floor below it.
    if (ix < bound(0) || ix > bound(3) || iz < bound(2) || iz > bound(5) || iy < bound(1)) continue;
    if (rooms != 0 && !room_listed(base, rooms, static_cast<uint32_t>(r))) continue;
    // A room's tiles lie in one run of the stream, so a tile with another room byte ends the room.
    for (uint32_t t = first; t != 0 && !StreamEnds(base, t) && TileRoomByte(base, t) == r; t = NextTile(base, t)) {
      bool rejected = false;
      for (uint32_t k = 0; k < 3 && !rejected; ++k) {
        const float d = PlaneEdgeDistanceOf(base, t, k, sx, sz, false);
        if (d < tolerance)
          rejected = true;
        else if (d < near_edge)
          near = true;
      }
      if (rejected || PlanCross(base, t) == 0) continue;
      if (near) {
        // Near an edge the plane triangle alone is not trusted: the walk
        // from the tile's centre must end in the tile itself.
        float c[3];
        TilePlaneCentroidOf(base, t, c);
        // The walk moves this word on to the tile it reaches, so it is set afresh before each
        // walk.
        Store32(base, word, t);
        if (CallWalkTiles(ctx, base, word, c[0], c[2], x, z, 0, 0) == 0 || Load32(base, word) != t) continue;
      }
      const float h = CallFloorHeight(ctx, base, t, x, z);
      // A floor level with the point counts, and of equal floors the first is kept. With the point
      // at 100 and floors at 0, 80 and 120, the answer is 80.
      if (!(h > y) && h > best) {
        best = h;
        best_tile = t;
      }
    }
  }
  // The output word is left untouched when nothing is found, and an address of 0 means the caller
  // does not want the height.
  if (best_tile != 0 && height_out != 0) StoreF32(base, height_out, best);
  return best_tile;
}
