// The segment walk over the collision tiles: from a known tile, out through
// the edge the segment leaves by, into the linked neighbour, until the
// segment ends inside a tile or leaves through a wall.
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// The walk gives up after this many tiles, so cyclic links cannot hold it.
constexpr uint32_t kWalkTileLimit = 500;

// +1, -1 by the side R lies on; for collinear points -1 behind P, +1 beyond
// Q and 0 on the segment.
int orientation(const uint8_t* base, Point2 p, Point2 q, Point2 r) {
  // Collinear points fall through both cross-product tests, and the per-axis products then tell
  // the side. With P (0,0) and Q (4,0), R (2,0) gives 0, R (6,0) gives 1 because 16 < 36, and R
  // (-1,0) gives -1.
  const float dx1 = q.x - p.x, dz1 = q.z - p.z, dx2 = r.x - p.x, dz2 = r.z - p.z;
  const float a = dx1 * dz2, b = dz1 * dx2;
  if (a > b) return 1;
  if (a < b) return -1;
  const float zero = CollisionZero(base);
  if (dx1 * dx2 < zero || dz1 * dz2 < zero) return -1;
  if (std::fma(dx1, dx1, dz1 * dz1) < std::fma(dx2, dx2, dz2 * dz2)) return 1;
  return 0;
}

Point2 at(const TileVertex& v) { return {static_cast<float>(v.x), static_cast<float>(v.z)}; }

}  // namespace

namespace tb::tiles {

// Each product is -1 when the two points lie on different sides, 0 when one touches and 1 when
// both are on one side. Threshold 1 therefore accepts a touch, while threshold 0 asks for a true
// crossing both ways.
bool SegmentsCrossWalkOf(const uint8_t* base, Point2 p1, Point2 p2, Point2 e1, Point2 e2, int32_t threshold) {
  const int32_t a = orientation(base, p1, p2, e1) * orientation(base, p1, p2, e2);
  const int32_t b = orientation(base, e1, e2, p1) * orientation(base, e1, e2, p2);
  return a < threshold && b < threshold;
}

// Gives the same answer as SegmentsCrossWalkOf with threshold 1, so a shared end point counts as a
// crossing.
bool SegmentsCross2DOf(const uint8_t* base, Point2 p1, Point2 p2, Point2 e1, Point2 e2) {
  if (orientation(base, p1, p2, e1) * orientation(base, p1, p2, e2) > 0) return false;
  return orientation(base, e1, e2, p1) * orientation(base, e1, e2, p2) <= 0;
}

uint32_t CallWalkTiles(PPCContext& ctx, uint8_t* base, uint32_t tile_word, float x0, float z0, float x1, float z1,
                       uint32_t callback, uint32_t data) {
  return slots::CollisionWalkTiles.Call(ctx, base, tile_word, x0, z0, x1, z1, callback, data);
}

std::string LabelText(PPCContext& ctx, uint8_t* base, uint32_t tile) {
  if (tile == 0) return "none";
  const uint32_t text = CallTileLabel(ctx, base, tile);
  return std::string(reinterpret_cast<const char*>(rex::GuestToHost(base, text)));
}

}  // namespace tb::tiles

TB_GUEST_FUNCTION(SegmentsCrossWalk) {
  const int32_t threshold = static_cast<int32_t>(StackArgument(base, ctx, 9));
  ctx.r3.u64 = SegmentsCrossWalkOf(base, {FloatArg(ctx, 1), FloatArg(ctx, 2)}, {FloatArg(ctx, 3), FloatArg(ctx, 4)},
                                   {FloatArg(ctx, 5), FloatArg(ctx, 6)}, {FloatArg(ctx, 7), FloatArg(ctx, 8)}, threshold);
}

TB_GUEST_SIGNED_FUNCTION(SegmentsCross2D, float ax, float az, float bx, float bz, float cx, float cz, float dx,
                         float dz) {
  return SegmentsCross2DOf(base, {ax, az}, {bx, bz}, {cx, cz}, {dx, dz}) ? 1u : 0u;
}

// The word is in and out: it names the start tile, and each move into a neighbour rewrites it.
// After a return of 1 it names the tile the segment ends in; after a wall, the tile that wall
// belongs to.
TB_GUEST_SIGNED_FUNCTION(CollisionWalkTiles, uint32_t word, float wx0, float wz0, float wx1, float wz1,
                         uint32_t callback, uint32_t data) {
  uint32_t current = Load32(base, word);
  if (Load32(base, kCollisionDebugSwitch) != 0)
    Log()->info("Collision walk from {} ({}, {}) to ({}, {})", LabelText(ctx, base, current), wx0, wz0, wx1, wz1);
  const float s = WorldToTile(base);
  const Point2 p0{wx0 * s, wz0 * s}, p1{wx1 * s, wz1 * s};
  const float dx = p1.x - p0.x, dz = p1.z - p0.z;
  const float zero = CollisionZero(base);
  // Later these hold the last two tiles left, which the walk will not re-enter; at the start both
  // are the start tile, so no neighbour is barred yet.
  uint32_t previous = current, before = current, next = 0, last_edge = 0, processed = 0;
  for (;;) {
    if (callback != 0) CallRoutine(ctx, base, callback, {current, previous, data});
    const uint32_t n = TileVertexCount(base, current);
    uint32_t crossings = 0;
    const auto tile = Tile(base, current);
    for (uint32_t k = 0; k < n; ++k) {
      const TileVertex& v = tile.vertices[k];
      const TileVertex& w = tile.vertices[NextIndex(ctx, base, k, n)];
      const float ex = static_cast<float>(w.x - v.x), ez = static_cast<float>(w.z - v.z);
      // Only edges the segment can leave by, or runs parallel to, pass this test. For a walk along
      // +x (dx 1, dz 0) it comes down to ez, so an edge whose z grows from v to w is skipped.
      if (std::fma(dx, ez, -(dz * ex)) > zero) continue;
      const uint16_t link = v.link;
      // A linked edge counts when merely touched, so a segment ending on a shared edge still moves
      // on; a wall needs a strict crossing, so ending exactly on it is no hit.
      if (!SegmentsCrossWalkOf(base, p0, p1, at(v), at(w), link >= kFirstTileLink ? 1 : 0)) continue;
      const uint32_t candidate = LinkedTile(base, link);
      if (candidate != previous && candidate != before) {
        next = link >= kFirstTileLink ? candidate : 0;
        last_edge = k;
      }
      ++crossings;
    }
    before = previous;
    previous = current;
    // When the crossed edges lead only back to recent tiles, next keeps its value from the round
    // before, which is the current tile. That is read as the segment ending here.
    if (next == current) crossings = 0;
    current = next;
    if (crossings == 0) return 1;
    if (crossings == 3)
      Log()->warn("Collision walk: 3 crossings in tile {} ({}, {}) to ({}, {}); before {}, next {}",
                  LabelText(ctx, base, previous), p0.x, p0.z, p1.x, p1.z, LabelText(ctx, base, before),
                  LabelText(ctx, base, next));
    if (processed++ > kWalkTileLimit || next == 0) break;
    Store32(base, word, next);
  }
  // previous was moved up above, so it is the tile whose edges were just tested, while current
  // already holds next.
  Store32(base, kLastHitTile, previous);
  Store32(base, kLastHitEdge, last_edge);
  if (processed > kWalkTileLimit)
    Log()->warn("Collision walk: gave up after {} tiles", processed);
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(CollisionWalkTilesPlain, uint32_t word, float x0, float z0, float x1, float z1) {
  return slots::CollisionWalkTiles.Call(ctx, base, word, x0, z0, x1, z1, 0u, 0u);
}
