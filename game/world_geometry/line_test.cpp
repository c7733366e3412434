// The line test: a segment against the stage's walls (a walk over the
// tiles) and then against the outlines of the placed things of the rooms
// it passes, with a vertical band; and the nearest thing on a segment.
#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/upper_calls.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// A segment is walked over the tiles first, which collects the rooms it passes and finds the wall
// that stops it; the things listed for those rooms are then tried edge by edge against the same
// segment. Both queries keep their working data in one guest frame, because the called routines
// take guest addresses. The steps depend on each other: the list record must be set up before the
// walk, and the walk must finish before the rooms are closed and queried. CollisionLineTest
// carries the nearest hit as a fraction of the segment and leaves edge, thing and fraction in
// global words; CollisionFirstThingOnLine returns just the nearest record.
void store_pair(uint8_t* base, uint32_t at, float x, float z) {
  auto& p = View<Vec2>(base, at);
  p.x = x;
  p.y = z;
}

// The frame of a query over the things of a room list: the list record,
// 21 room words, the tile word, two segment points and the outline outputs.
struct ThingQueryFrame {
  // The offsets below are packed by hand: 16 bytes of record, 84 of rooms, then single words and
  // pairs up to byte 140. The collected rooms and their closing -1 must fit the 21 words, or the
  // -1 would land on the tile word at 100.
  explicit ThingQueryFrame(PPCContext& ctx) : frame(ctx, 192) {}
  GuestFrame frame;
  uint32_t record() const { return frame.locals(); }
  uint32_t rooms() const { return frame.locals() + 16; }
  uint32_t word() const { return frame.locals() + 100; }
  uint32_t p0() const { return frame.locals() + 104; }
  uint32_t p1() const { return frame.locals() + 112; }
  uint32_t outline() const { return frame.locals() + 120; }
  uint32_t count() const { return frame.locals() + 124; }
  uint32_t top() const { return frame.locals() + 128; }
  uint32_t bottom() const { return frame.locals() + 132; }
  uint32_t walk_word() const { return frame.locals() + 136; }
};

// The walk's callback receives just the record's address, so the write position and the capacity
// have to be in place before the walk starts.
void start_room_list(uint8_t* base, const ThingQueryFrame& f, int32_t last) {
  auto& list = View<WalkRoomList>(base, f.record());
  list.next = f.rooms();
  list.count = 0;
  list.capacity = kRoomListCapacity;
  list.last = last;
}

// Ends the collected rooms with -1 and asks for the things in them; answers
// the address of their s16 index list (ended by a negative index).
uint32_t things_of_rooms(PPCContext& ctx, uint8_t* base, const ThingQueryFrame& f) {
  // The end mark goes where the walk left the write position, so this must run after the walk and
  // once per list.
  const auto& list = View<WalkRoomList>(base, f.record());
  Store32(base, list.next, 0xFFFFFFFFu);
  WorldGeometryCallsUp().room_visibility_query.Call(ctx, base, f.rooms());
  return Load32(base, kRoomQueryListWord);
}

// The thing's outline, count 0 when it has none.
int32_t outline_of(PPCContext& ctx, uint8_t* base, const ThingQueryFrame& f, uint32_t record, bool full) {
  // The full variant is not given the top and bottom words, so after it those two hold nothing
  // usable; a height test needs the other variant.
  if (full)
    WorldGeometryCallsUp().position_collision_data_full.Call(ctx, base, record, f.outline(), f.count());
  else
    WorldGeometryCallsUp().position_collision_data.Call(ctx, base, record, f.outline(), f.count(), f.top(), f.bottom());
  // Read as signed, so a caller's test for count <= 0 covers both an empty outline and a negative
  // count.
  return static_cast<int32_t>(Load32(base, f.count()));
}

bool crosses(const uint8_t* base, uint32_t p0, uint32_t p1, uint32_t a, uint32_t b) {
  auto pt = [&](uint32_t at) {
    const auto& p = View<Vec2>(base, at);
    return Point2{p.x, p.y};
  };
  return SegmentsCross2DOf(base, pt(p0), pt(p1), pt(a), pt(b));
}

}  // namespace

namespace tb::tiles {

float CallInterpolate(PPCContext& ctx, uint8_t* base, uint32_t p0, uint32_t p1, uint32_t q0, uint32_t q1) {
  slots::InterpolateFloatPair.Call(ctx, base, p0, p1, q0, q1);
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace tb::tiles

// Returns 0 when a wall or a thing blocks the segment, otherwise the walk's own nonzero result.
// The caller's tile word is replaced by the tile where the line ends, so it is both input and
// output.
TB_GUEST_SIGNED_FUNCTION(CollisionLineTest, uint32_t caller_word, const float x0, const float z0, float x1, float z1,
                         float top0, float bottom0, const float top1, const float bottom1, uint32_t mask) {
  // A top below the bottom at the start, such as top 0 with bottom 1, switches the height test
  // off: a thing then blocks wherever its outline is crossed.
  const bool band_valid = !(top0 < bottom0);
  ThingQueryFrame f(ctx);
  start_room_list(base, f, -1);
  // Kept apart because the walk changes the word it is given, while the floor lookup and the
  // second walk below still need the tile of the start.
  const uint32_t start_tile = Load32(base, caller_word);
  Store32(base, f.word(), start_tile);
  store_pair(base, f.p0(), x0, z0);
  store_pair(base, f.p1(), x1, z1);
  uint32_t result = CallWalkTiles(ctx, base, f.word(), x0, z0, x1, z1,
                                  slots::CollisionCollectRoomInOrder.guest_address(), f.record());
  const float zero = CollisionZero(base), unit = CollisionUnit(base);
  float fraction = unit, top_slope = zero, bottom_slope = zero;
  bool slopes = false;
  if (result == 0) {
    const uint32_t tile = Load32(base, kLastHitTile), k = Load32(base, kLastHitEdge);
    const auto t = Tile(base, tile);
    // The edge runs from vertex k to the one after it, wrapping at the tile's vertex count; the
    // masks hold both indices within 0 to 15.
    const TileVertex &v = t.vertices[k & 15], &w = t.vertices[NextIndex(ctx, base, k, TileVertexCount(base, tile)) & 15];
    const float s = TileToWorld(base);
    store_pair(base, kHitEdgeA, static_cast<float>(v.x) * s, static_cast<float>(v.z) * s);
    store_pair(base, kHitEdgeB, static_cast<float>(w.x) * s, static_cast<float>(w.z) * s);
    Store32(base, kHitEdgeStored, 1);
    fraction = CallInterpolate(ctx, base, f.p0(), f.p1(), kHitEdgeA, kHitEdgeB);
  }
  // Cleared after the wall result, so a zero here on return means that no thing was the blocker,
  // whether or not a wall was.
  Store32(base, kLineHitPosition, 0);
  uint32_t end_tile = Load32(base, f.word());
  // With a zero mask no things are looked up and the wall result stands alone.
  if (mask != 0) {
    for (uint32_t list = things_of_rooms(ctx, base, f);; list += 2) {
      const int16_t index = static_cast<int16_t>(Load16(base, list));
      if (index < 0) break;
      const uint32_t record = PositionAddress(index);
      if (WorldGeometryCallsUp().thing_matches_kind_mask.Call(ctx, base, record, mask) == 0) continue;
      const int32_t count = outline_of(ctx, base, f, record, false);
      if (count <= 0) continue;
      const uint32_t outline = Load32(base, f.outline());
      const float thing_top = LoadF32(base, f.top()), thing_bottom = LoadF32(base, f.bottom());
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t a = outline + 8u * static_cast<uint32_t>(i);
        // The remainder closes the outline: with four points, i = 3 gives the edge from point 3
        // back to point 0.
        const uint32_t b = outline + 8u * static_cast<uint32_t>((i + 1) % count);
        if (!crosses(base, f.p0(), f.p1(), a, b)) continue;
        const float t = CallInterpolate(ctx, base, f.p0(), f.p1(), a, b);
        // A hit must be strictly nearer than the best so far, so on a tie the wall or the earlier
        // thing is kept.
        if (!(t < fraction)) continue;
        if (band_valid) {
          // The slopes are worked out once, at the first nearer crossing, which spares the floor
          // lookups when no outline is met. No thing has changed the fraction by then, so it is
          // still the wall's, or the whole segment's.
          if (!slopes) {
            slopes = true;
            // An end bottom above the end top is the sign for a band that follows the ground.
            // Otherwise the band runs straight between the given heights: top 2 to top 4 is 3 at t
            // = 0.5.
            if (!(bottom1 > top1)) {
              top_slope = top1 - top0;
              bottom_slope = bottom1 - bottom0;
            } else {
              // The band follows the ground from the start to the end point.
              if (fraction < unit) {
                // A wall cut the walk short, so the end tile is the one at the wall and the floor
                // must be taken there. The frame's second point keeps the full segment, which t
                // continues to refer to.
                x1 = std::fma(fraction, x1 - x0, x0);
                z1 = std::fma(fraction, z1 - z0, z0);
              }
              const float g0 = CallFloorHeight(ctx, base, start_tile, x0, z0);
              // From here top and bottom are absolute heights; before this they were offsets from
              // the floor at the start.
              top0 += g0;
              bottom0 += g0;
              const float g1 = CallFloorHeight(ctx, base, end_tile, x1, z1);
              // Dividing by the fraction turns the rise up to the wall into a rise over the full
              // segment, to match t. With a fraction of 0.5 and a floor going from 0 to 1, the
              // slope is 2, which gives 0.5 at t = 0.25.
              top_slope = bottom_slope = (g1 - g0) / fraction;
            }
          }
          // Both comparisons are strict, so touching is not overlapping: a band whose top is 2
          // passes under a thing whose bottom is 2.
          const bool overlaps = std::fma(t, bottom_slope, bottom0) < thing_top &&
                                thing_bottom < std::fma(t, top_slope, top0);
          if (!overlaps) continue;
        }
        result = 0;
        fraction = t;
        Store32(base, kLineHitPosition, record);
        Store32(base, kHitEdgeStored, 1);
        store_pair(base, kHitEdgeA, View<Vec2>(base, a).x, View<Vec2>(base, a).y);
        store_pair(base, kHitEdgeB, View<Vec2>(base, b).x, View<Vec2>(base, b).y);
        // The hit now belongs to a thing, so the wall's tile and edge are wiped. The zero end tile
        // asks for the second walk below, since the first one ended beyond this point.
        Store32(base, kLastHitTile, 0);
        Store32(base, kLastHitEdge, 0);
        end_tile = 0;
      }
    }
  }
  if (end_tile == 0) {
    // The ends are read back from the frame because x1 and z1 may have been shortened above. A
    // segment from 2 to 10 with fraction 0.25 is walked to 4, with no callback and no rooms
    // collected.
    const float ox = LoadF32(base, f.p0()), oz = LoadF32(base, f.p0() + 4);
    const float ex = LoadF32(base, f.p1()), ez = LoadF32(base, f.p1() + 4);
    Store32(base, f.walk_word(), start_tile);
    CallWalkTiles(ctx, base, f.walk_word(), ox, oz, std::fma(fraction, ex - ox, ox), std::fma(fraction, ez - oz, oz),
                  0, 0);
    end_tile = Load32(base, f.walk_word());
  }
  Store32(base, caller_word, end_tile);
  StoreF32(base, kLineHitFraction, fraction);
  return result;
}

// Returns the record address of the thing crossed nearest the start, or 0 when there is none or
// the mask is zero. Unlike the line test it takes the tile itself, not the address of a tile word,
// and reports no end tile.
TB_GUEST_SIGNED_FUNCTION(CollisionFirstThingOnLine, uint32_t start, float x0, float z0, float x1, float z1,
                         uint32_t mask) {
  ThingQueryFrame f(ctx);
  start_room_list(base, f, -1);
  Store32(base, f.word(), start);
  store_pair(base, f.p0(), x0, z0);
  store_pair(base, f.p1(), x1, z1);
  // Walls do not stop this query: the walk only gathers the rooms.
  CallWalkTiles(ctx, base, f.word(), x0, z0, x1, z1, slots::CollisionCollectRoomInOrder.guest_address(), f.record());
  // Starting from the full segment with a strict comparison means that a crossing exactly at the
  // end point is not reported, and of two equal crossings the first found stays.
  float best = CollisionUnit(base);
  uint32_t nearest = 0;
  if (mask != 0) {
    for (uint32_t list = things_of_rooms(ctx, base, f);; list += 2) {
      const int16_t index = static_cast<int16_t>(Load16(base, list));
      if (index < 0) break;
      const uint32_t record = PositionAddress(index);
      if (WorldGeometryCallsUp().thing_matches_kind_mask.Call(ctx, base, record, mask) == 0) continue;
      // The full outline comes without top and bottom, and no height is compared here: a thing
      // counts at whatever height it stands.
      const int32_t count = outline_of(ctx, base, f, record, true);
      if (count <= 0) continue;
      const uint32_t outline = Load32(base, f.outline());
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t a = outline + 8u * static_cast<uint32_t>(i);
        const uint32_t b = outline + 8u * static_cast<uint32_t>((i + 1) % count);
        if (!crosses(base, f.p0(), f.p1(), a, b)) continue;
        const float t = CallInterpolate(ctx, base, f.p0(), f.p1(), a, b);
        if (t < best) {
          best = t;
          nearest = record;
        }
      }
    }
  }
  return nearest;
}
