// The radius search: breadth first from the tile under a point through
// every edge that passes within the radius, to the first wall (or edge a
// caller's routine blocks) within it.
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// The tile list holds 801 tiles; a search past that reports an overflow.
constexpr uint32_t kQueueLimit = 800;
// Passing this only logs, once per search; the search goes on.
constexpr uint32_t kQueueWarning = 400;

}  // namespace

namespace tb::tiles {

float TileEdgeDistanceOf(PPCContext& ctx, uint8_t* base, uint32_t tile, uint32_t k, float x, float z) {
  const auto t = Tile(base, tile);
  const uint32_t n = TileVertexCount(base, tile);
  return EdgeDistance(base, t.vertices[k & 15], t.vertices[NextIndex(ctx, base, k, n) & 15], x, z, false);
}

// True when the point's foot on the edge's line falls strictly between the two ends. For an edge
// from (0,0) to (10,0), x = 4 gives along 40 against length2 100 and passes; x = 10 gives 100 and
// fails. An edge of zero length fails too.
bool TileEdgeProjectionInsideOf(PPCContext& ctx, uint8_t* base, uint32_t tile, uint32_t k, float x, float z) {
  const auto t = Tile(base, tile);
  const uint32_t n = TileVertexCount(base, tile);
  const TileVertex &v = t.vertices[k & 15], &w = t.vertices[NextIndex(ctx, base, k, n) & 15];
  const float ex = static_cast<float>(w.x - v.x), ez = static_cast<float>(w.z - v.z);
  const float along = std::fma(x - static_cast<float>(v.x), ex, (z - static_cast<float>(v.z)) * ez);
  const float length2 = std::fma(ex, ex, ez * ez);
  const float zero = CollisionZero(base);
  return (zero < along && along < length2) || (length2 < along && along < zero);
}

int32_t CallRadiusSearch(PPCContext& ctx, uint8_t* base, uint32_t tile_word, float x, float z, float r,
                         uint32_t tile_cb, uint32_t edge_cb, uint32_t finish_cb, uint32_t data) {
  return static_cast<int32_t>(
      slots::CollisionRadiusSearch.Call(ctx, base, tile_word, x, z, r, tile_cb, edge_cb, finish_cb, data));
}

}  // namespace tb::tiles

TB_GUEST_SIGNED_FUNCTION(TileEdgeDistance, uint32_t arg1, uint32_t arg2, float float1, float float2) {
  return TileEdgeDistanceOf(ctx, base, arg1, arg2, float1, float2);
}

TB_GUEST_SIGNED_FUNCTION(TileEdgeProjectionInside, uint32_t arg1, uint32_t arg2, float float1, float float2) {
  return TileEdgeProjectionInsideOf(ctx, base, arg1, arg2, float1, float2) ? 1 : 0;
}

// Position and radius come in world units, and word is the address of the start tile's word. A
// callback of 0 is skipped. tile_cb runs once for each tile taken from the list, edge_cb can block
// an edge by returning nonzero, and finish_cb receives the tile list.
TB_GUEST_SIGNED_FUNCTION(CollisionRadiusSearch, uint32_t word, float wx, float wz, float wr, uint32_t tile_cb,
                         uint32_t edge_cb, uint32_t finish_cb, uint32_t data) {
  const float s = WorldToTile(base);
  const float x = wx * s, z = wz * s, r = wr * s;
  GuestFrame frame(ctx, 4 * (kQueueLimit + 1));
  const uint32_t queue = frame.locals();
  Store32(base, queue, Load32(base, word));
  // The queue is also the visited list: read moves forward and nothing is removed, so a tile is
  // entered once.
  uint32_t count = 1;
  bool warned = false;
  auto result = [](int32_t v) { return static_cast<uint32_t>(v); };
  for (uint32_t read = 0; read < count;) {
    const uint32_t tile = Load32(base, queue + 4 * read++);
    if (tile_cb != 0) CallRoutine(ctx, base, tile_cb, {tile, data});
    const uint32_t n = TileVertexCount(base, tile);
    for (uint32_t k = 0; k < n; ++k) {
      const float d = TileEdgeDistanceOf(ctx, base, tile, k, x, z);
      if (!(d < r)) continue;
      const auto t = Tile(base, tile);
      const TileVertex &v = t.vertices[k], &w = t.vertices[NextIndex(ctx, base, k, n)];
      const float dk = Length2(x - static_cast<float>(v.x), z - static_cast<float>(v.z));
      const float dk1 = Length2(x - static_cast<float>(w.x), z - static_cast<float>(w.z));
      // An edge counts if either end lies within r or the point projects between the ends. For the
      // edge (0,0) to (10,0), point (14,1) and r = 2, both ends are too far and along is 140
      // against 100, so it is skipped.
      if (!(dk < r) && !(dk1 < r) && !TileEdgeProjectionInsideOf(ctx, base, tile, k, x, z)) continue;
      bool hit = false;
      if (edge_cb != 0) {
        ctx.f1.f64 = d;
        ctx.f2.f64 = dk;
        hit = CallRoutine(ctx, base, edge_cb, {tile, k, 0, 0, 0, data}) != 0;
      }
      // The link of edge k is kept on the edge's first vertex; a value below kFirstTileLink leads
      // to no tile and acts as a wall.
      const uint16_t link = v.link;
      if (!hit && link >= kFirstTileLink) {
        const uint32_t neighbour = LinkedTile(base, link);
        // Scans back from the newest entry; i ends at 0 only when the neighbour is not listed yet.
        uint32_t i = count;
        while (i > 0 && Load32(base, queue + 4 * (i - 1)) != neighbour) --i;
        if (i == 0) {
          if (count > kQueueLimit) return result(kSearchOverflow);
          Store32(base, queue + 4 * count++, neighbour);
        }
        continue;
      }
      // Stored before finish_cb runs, so the routine can read which edge was hit. A return of
      // exactly 1 resumes the search at the next edge, with these words left set.
      Store32(base, kLastHitTile, tile);
      Store32(base, kLastHitEdge, k);
      if (finish_cb != 0 && CallRoutine(ctx, base, finish_cb, {queue, count, data}) == 1) continue;
      return result(kSearchHit);
    }
    if (count > kQueueWarning && !warned) {
      warned = true;
      Log()->debug("Radius search: {} tiles in the search list", count);
    }
    if (count > kQueueLimit) return result(kSearchOverflow);
  }
  // A clear search also reports its tiles, but here the routine's return value is ignored. An
  // overflow returns without calling it.
  if (finish_cb != 0) CallRoutine(ctx, base, finish_cb, {queue, count, data});
  return result(kSearchClear);
}
