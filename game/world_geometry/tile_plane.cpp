// The plane of a tile's three plane vertices: floor heights, inside tests,
// edge distances and the reference points of point snapping.
#include <limits>

#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// The guest's truncation to a 64-bit integer saturates, and NaN gives the
// lowest value.
int64_t truncate_saturating(float v) {
  // NaN has to be caught first: it fails both comparisons below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(v)) return std::numeric_limits<int64_t>::min();
  // The bound is 2 to the power 63, one more than the largest int64_t, so equality must saturate
  // as well.
  if (v >= 9.2233720368547758e18f) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2233720368547758e18f) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// a1 b1 - a2 b2 with the second product rounded first and the rest fused.
int64_t normal_component(int32_t a1, int32_t b1, int32_t a2, int32_t b2) {
  // A float holds 24 significant bits, while these products can need more. Exact integer
  // arithmetic would therefore give slightly different normals.
  const float second = static_cast<float>(a2) * static_cast<float>(b2);
  return truncate_saturating(std::fma(static_cast<float>(a1), static_cast<float>(b1), -second));
}

}  // namespace

namespace tb::tiles {

// Takes x and z in world units and solves the plane equation for y in tile units. For c = (0, 10,
// 0), a = (0, 10, 4) and b = (4, 14, 0) the normal is (-16, 16, 0) and d is 160. At tile position
// x = 2, z = 0 the sum t is -32 - 160 = -192, and 192 / 16 gives the height 12, before scaling to
// world units.
float TileFloorHeightOf(const uint8_t* base, uint32_t tile, float x, float z) {
  const auto c = PlaneVertex(base, tile, 0), a = PlaneVertex(base, tile, 1), b = PlaneVertex(base, tile, 2);
  const int32_t ax = a.x - c.x, ay = a.y - c.y, az = a.z - c.z;
  const int32_t bx = b.x - c.x, by = b.y - c.y, bz = b.z - c.z;
  const int64_t nx = normal_component(ay, bz, az, by);
  const int64_t ny = normal_component(az, bx, ax, bz);
  const int64_t nz = normal_component(ax, by, ay, bx);
  // A plane standing upright has no single height at a point, so vertex 0 supplies it and the
  // division by ny is avoided.
  if (ny == 0) return static_cast<float>(c.y) * TileToWorld(base);
  // The plane constant wraps as the guest's 64-bit products do.
  const uint64_t du = uint64_t(nx) * uint64_t(int64_t(c.x)) + uint64_t(ny) * uint64_t(int64_t(c.y)) +
                      uint64_t(nz) * uint64_t(int64_t(c.z));
  const int64_t d = static_cast<int64_t>(du);
  const float tx = x * WorldToTile(base), tz = z * WorldToTile(base);
  // The sum is carried in double and narrowed only after the division, since the normal and d can
  // be far larger than a float holds exactly.
  double t = std::fma(static_cast<double>(tx), static_cast<double>(nx), -static_cast<double>(d));
  t = std::fma(static_cast<double>(tz), static_cast<double>(nz), t);
  const float h = static_cast<float>(-t / static_cast<double>(ny));
  return h * TileToWorld(base);
}

void TilePlaneCentroidOf(const uint8_t* base, uint32_t tile, float out[3]) {
  const auto c = PlaneVertex(base, tile, 0), a = PlaneVertex(base, tile, 1), b = PlaneVertex(base, tile, 2);
  const float k = ImageFloat(base, kCentroidFactor), s = TileToWorld(base);
  const int16_t av[3] = {a.x, a.y, a.z}, bv[3] = {b.x, b.y, b.z}, cv[3] = {c.x, c.y, c.z};
  for (int i = 0; i < 3; ++i) {
    // Sums of three 16-bit values are exact in a float, so rounding starts with the two
    // multiplications that follow. Merging k and s into one factor could change the last bit.
    const float sum = (static_cast<float>(av[i]) + static_cast<float>(cv[i])) + static_cast<float>(bv[i]);
    out[i] = (sum * k) * s;
  }
}

// Blends vertex i with the centroid, both in world units, by two shares read from the image. The
// index counts plane vertices, 0 to 2, not the tile's outline vertices.
void TileCornerPointOf(const uint8_t* base, uint32_t tile, uint32_t i, float out[3]) {
  const auto p = PlaneVertex(base, tile, i);
  const float s = TileToWorld(base);
  const float v[3] = {static_cast<float>(p.x) * s, static_cast<float>(p.y) * s, static_cast<float>(p.z) * s};
  float g[3];
  TilePlaneCentroidOf(base, tile, g);
  const float k1 = ImageFloat(base, kCornerCentroidShare), k2 = ImageFloat(base, kCornerVertexShare);
  // Only the centroid's product is rounded before the fused addition; swapping the two terms could
  // change the result.
  for (int j = 0; j < 3; ++j) out[j] = std::fma(v[j], k2, g[j] * k1);
}

// Goes through the routine's slot and not straight to TileFloorHeightOf, so the answer has to be
// picked up from f1 and narrowed.
float CallFloorHeight(PPCContext& ctx, uint8_t* base, uint32_t tile, float x, float z) {
  slots::TileFloorHeight.Call(ctx, base, tile, x, z);
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace tb::tiles

TB_GUEST_SIGNED_FUNCTION(TileRoom, uint32_t arg1) { return TileRoomByte(base, arg1); }

TB_GUEST_SIGNED_FUNCTION(TileFloorHeight, uint32_t triangle, float x,
                         float z) { return TileFloorHeightOf(base, triangle, x, z); }

// The point and the result are in tile units, so callers must convert world positions themselves.
// For an edge of zero length the result is the distance to its end vertex.
TB_GUEST_SIGNED_FUNCTION(PlaneEdgeDistance, uint32_t arg1, uint32_t arg2, float float1, float float2) {
  return PlaneEdgeDistanceOf(base, arg1, arg2, float1, float2, false);
}

// Differs from PlaneEdgeDistance only for an edge of zero length, which gives zero here.
TB_GUEST_SIGNED_FUNCTION(PlaneEdgeDistanceTol, uint32_t arg1, uint32_t arg2, float float1, float float2) {
  return PlaneEdgeDistanceOf(base, arg1, arg2, float1, float2, true);
}

// Takes world units, unlike the edge distances above. A point exactly on an edge counts as inside,
// since only a distance below zero rejects it.
TB_GUEST_SIGNED_FUNCTION(PointInTilePlaneTriangle, uint32_t arg1, float float1, float float2) {
  return PointInPlaneTriangle(base, arg1, float1, float2) ? 1 : 0;
}

// The ground steps' form: distances in tile units against a tolerance.
TB_GUEST_SIGNED_FUNCTION(PointInTilePlaneTriangleTol, uint32_t tile, float float1, float float2) {
  const float x = float1 * WorldToTile(base), z = float2 * WorldToTile(base);
  const float tolerance = ImageFloat(base, kInsideTolerance);
  uint32_t inside = 1;
  // The first edge that falls below the tolerance settles the answer and ends the loop.
  for (uint32_t i = 0; i < 3 && inside != 0; ++i)
    if (PlaneEdgeDistanceOf(base, tile, i, x, z, true) < tolerance) inside = 0;
  return inside;
}

// out must have space for three floats, 12 bytes in x, y, z order.
TB_GUEST_SIGNED_FUNCTION(TilePlaneCentroid, uint32_t arg1, uint32_t out) {
  float g[3];
  TilePlaneCentroidOf(base, arg1, g);
  for (int i = 0; i < 3; ++i) StoreF32(base, out + 4 * i, g[i]);
}

// The point is finished in host memory before the first store, so out may overlap the tile's own
// data.
TB_GUEST_SIGNED_FUNCTION(TileCornerPoint, uint32_t arg1, uint32_t arg2, uint32_t out) {
  float p[3];
  TileCornerPointOf(base, arg1, arg2, p);
  for (int i = 0; i < 3; ++i) StoreF32(base, out + 4 * i, p[i]);
}
