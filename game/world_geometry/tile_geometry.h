#pragma once
// Host helpers of the collision routines: the leaf geometry every query
// repeats inline, in single precision with the game's fused operations.
#include <cmath>
#include <cstdint>
#include <string>

#include "rex/guest_support.h"
#include "rex/logging.h"
#include "world_geometry/collision_tiles.h"

namespace tb::tiles {

inline auto Log() { return rex::GetLogger("world"); }

inline float FloatArg(PPCContext& ctx, int n) { return static_cast<float>(ctx.fpr(n).f64); }

// Results of the radius search family.
inline constexpr int32_t kSearchHit = 2, kSearchOverflow = 5, kSearchClear = -2;
// Rooms a line or disc test gathers.
inline constexpr int32_t kRoomListCapacity = 20;

struct Point2 {
  float x, z;
};

// (k + 1) mod n; a vertex count of 0 raises the division's trap and
// answers 0, as the guest's divide by zero is reported and passed over.
inline uint32_t NextIndex(PPCContext& ctx, uint8_t* base, uint32_t k, uint32_t n) {
  if (n == 0) {
    rex::ppc_trap(ctx, base, 0);
    return 0;
  }
  return (k + 1) % n;
}

inline float Length2(float x, float z) { return std::sqrt(std::fma(x, x, z * z)); }

// Signed distance of (x, z) from the line P to Q, positive on the tile's
// inner side; the distance to Q for a zero-length edge, or zero when
// `zero_for_point` (the tolerant form).
inline float EdgeDistance(const uint8_t* base, const TileVertex& p, const TileVertex& q, float x, float z,
                          bool zero_for_point) {
  const float ex = static_cast<float>(q.x - p.x), ez = static_cast<float>(q.z - p.z);
  const float len = Length2(ex, ez);
  if (len == CollisionZero(base)) {
    if (zero_for_point) return CollisionZero(base);
    return Length2(x - static_cast<float>(q.x), z - static_cast<float>(q.z));
  }
  const float sx = x - static_cast<float>(p.x), sz = z - static_cast<float>(p.z);
  return std::fma(sx, ez, -(sz * ex)) / len;
}

// Plane-triangle edge i (C to A, A to B, B to C) in tile units.
inline float PlaneEdgeDistanceOf(const uint8_t* base, uint32_t tile, uint32_t i, float x, float z, bool tol) {
  return EdgeDistance(base, PlaneVertex(base, tile, i), PlaneVertex(base, tile, (i + 1) % 3), x, z, tol);
}

inline bool PointInPlaneTriangle(const uint8_t* base, uint32_t tile, float x, float z) {
  const float s = WorldToTile(base);
  const float tx = x * s, tz = z * s;
  for (uint32_t i = 0; i < 3; ++i)
    if (PlaneEdgeDistanceOf(base, tile, i, tx, tz, false) * TileToWorld(base) < CollisionZero(base)) return false;
  return true;
}

// The x, z cross product of the plane triangle, which is 0 for a vertical tile.
inline int64_t PlanCross(const uint8_t* base, uint32_t tile) {
  const auto c = PlaneVertex(base, tile, 0), a = PlaneVertex(base, tile, 1), b = PlaneVertex(base, tile, 2);
  return int64_t(a.z - c.z) * (b.x - c.x) - int64_t(a.x - c.x) * (b.z - c.z);
}

float TileFloorHeightOf(const uint8_t* base, uint32_t tile, float x, float z);
void TilePlaneCentroidOf(const uint8_t* base, uint32_t tile, float out[3]);
void TileCornerPointOf(const uint8_t* base, uint32_t tile, uint32_t i, float out[3]);

// Edge k of a tile (vertex k to vertex k + 1 mod n).
float TileEdgeDistanceOf(PPCContext& ctx, uint8_t* base, uint32_t tile, uint32_t k, float x, float z);
bool TileEdgeProjectionInsideOf(PPCContext& ctx, uint8_t* base, uint32_t tile, uint32_t k, float x, float z);

// Segment crossings in the ground plane.
bool SegmentsCrossWalkOf(const uint8_t* base, Point2 p1, Point2 p2, Point2 e1, Point2 e2, int32_t threshold);
bool SegmentsCross2DOf(const uint8_t* base, Point2 p1, Point2 p2, Point2 e1, Point2 e2);

// Calls of the translated routines with their register arguments.
uint32_t CallWalkTiles(PPCContext& ctx, uint8_t* base, uint32_t tile_word, float x0, float z0, float x1, float z1,
                       uint32_t callback, uint32_t data);
int32_t CallRadiusSearch(PPCContext& ctx, uint8_t* base, uint32_t tile_word, float x, float z, float r,
                         uint32_t tile_cb, uint32_t edge_cb, uint32_t finish_cb, uint32_t data);
float CallFloorHeight(PPCContext& ctx, uint8_t* base, uint32_t tile, float x, float z);
float CallInterpolate(PPCContext& ctx, uint8_t* base, uint32_t p0, uint32_t p1, uint32_t q0, uint32_t q1);
// The label text of a tile (a guest address).
uint32_t CallTileLabel(PPCContext& ctx, uint8_t* base, uint32_t tile);
std::string LabelText(PPCContext& ctx, uint8_t* base, uint32_t tile);

// The room list record the walks and searches fill (+0 next slot, +4 count,
// +8 capacity, +12 last room or call count).
struct WalkRoomList {
  be<uint32_t> next;
  be<int32_t> count;
  be<int32_t> capacity;
  be<int32_t> last;
};
static_assert(sizeof(WalkRoomList) == 16);

}  // namespace tb::tiles
