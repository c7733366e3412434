// Queries of moves and surfaces over the radius search, the flagged-surface
// quad, the nearest connected tile that passes a test, and the ground-plane
// utilities of the movement code.
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// Radius searches are given small callbacks that look at one tile or one edge and report through a
// result address. The move query uses them to mark blocking and flagged surfaces, and its
// neighbour callback also leaves the flagged tile in a global word, from which FindFlaggedTileQuad
// later builds four corners. FindNearestTileWhere spreads over tile links with a caller's
// predicate, using a global list as its queue. The last routines are plain ground-plane arithmetic
// without shared state.
constexpr uint8_t kSurfaceBlocks = 0x02;
constexpr uint8_t kSurfaceFlagged = 0x40;
constexpr uint32_t kMoveResultWords = 16;

// The flag byte of a tile's surface kind, a signed nibble that may index
// the bytes before the table.
uint8_t surface_flags(const uint8_t* base, uint32_t tile) {
  // The shift keeps the sign, so 0x7000 gives 7 and 0xE000 gives -2. Converted to unsigned, -2
  // wraps in the addition and reads two bytes before the table.
  const int32_t kind = static_cast<int16_t>(Tile(base, tile).kind.get()) >> 12;
  return Load8(base, kTileKindFlags + static_cast<uint32_t>(kind));
}

// Tile vertices are whole numbers in tile units; this writes 12 bytes of scaled floats, so the
// corners of a quad lie 12 bytes apart.
void world_point(uint8_t* base, uint32_t out, const TileVertex& v) {
  const float s = TileToWorld(base);
  auto& p = View<Vec3>(base, out);
  p.x = static_cast<float>(v.x) * s;
  p.y = static_cast<float>(v.y) * s;
  p.z = static_cast<float>(v.z) * s;
}

}  // namespace

// It sets the first result word and never clears it, so the caller must zero the word before the
// search.
TB_GUEST_SIGNED_FUNCTION(TileKindFlagCallback, uint32_t arg1, uint32_t arg2) {
  if ((surface_flags(base, arg1) & kSurfaceBlocks) != 0) Store32(base, arg2, 1);
  return 0;
}

// Returns 1 for a blocking neighbour and 0 otherwise. A flagged neighbour is noted in the second
// result word and in the global word; one with both bits, 0x42, counts as blocking alone.
TB_GUEST_FUNCTION(NeighbourKindFlagCallback) {
  const uint32_t tile = ctx.r3.u32, k = ctx.r4.u32, result = ctx.r8.u32;
  const uint16_t link = TileVertexAt(base, tile, k & 15).link;
  // r3 carries both the first argument and the answer, so the arguments are copied first and the 0
  // is in place before the early return.
  ctx.r3.u64 = 0;
  // Link values below the first tile link do not lead to a tile and must not be passed on to
  // LinkedTile.
  if (link < kFirstTileLink) return;
  const uint32_t neighbour = LinkedTile(base, link);
  const uint8_t flags = surface_flags(base, neighbour);
  if ((flags & kSurfaceBlocks) != 0) {
    Store32(base, result, 1);
    ctx.r3.u64 = 1;
  } else if ((flags & kSurfaceFlagged) != 0) {
    Store32(base, kFlaggedNeighbourTile, neighbour);
    Store32(base, result + 4, 1);
  }
}

// Answers 1 when both ends of edge k lie strictly above the height. With a height of 10, ends at
// 12 and 10 give 0. The height is compared with raw vertices, so it must be in tile units.
TB_GUEST_FUNCTION(EdgeAboveHeightCallback) {
  const uint32_t tile = ctx.r3.u32, k = ctx.r4.u32;
  const float height = LoadF32(base, ctx.r8.u32);
  const auto t = Tile(base, tile);
  const uint32_t j = NextIndex(ctx, base, k, TileVertexCount(base, tile));
  ctx.r3.u64 = static_cast<float>(t.vertices[k & 15].y) > height && static_cast<float>(t.vertices[j & 15].y) > height;
}

TB_GUEST_SIGNED_FUNCTION(PlayerMoveCollisionQuery, uint32_t word, float x, float z, float r, uint32_t result) {
  // The callbacks write just the first two words, but all 16 are cleared, so the caller's block
  // must hold 64 bytes.
  for (uint32_t i = 0; i < kMoveResultWords; ++i) Store32(base, result + 4 * i, 0);
  return static_cast<uint32_t>(CallRadiusSearch(ctx, base, word, x, z, r, slots::TileKindFlagCallback.guest_address(),
                                                slots::NeighbourKindFlagCallback.guest_address(), 0, result));
}

TB_GUEST_SIGNED_FUNCTION(PlayerMoveCollisionProbe, uint32_t word, float x, float z, float r, float height) {
  GuestFrame frame(ctx, 16);
  // The callback gets the address of this local, converted to tile units once here rather than at
  // each edge.
  StoreF32(base, frame.locals(), height * WorldToTile(base));
  return static_cast<uint32_t>(CallRadiusSearch(ctx, base, word, x, z, r, 0,
                                                slots::EdgeAboveHeightCallback.guest_address(), 0, frame.locals()));
}

TB_GUEST_FUNCTION(CollisionRoomsInRadius) {
  const uint32_t word = ctx.r3.u32, rooms = ctx.r7.u32, count_out = ctx.r8.u32;
  const int32_t capacity = ctx.r9.s32;
  const float x = FloatArg(ctx, 1), z = FloatArg(ctx, 2), r = FloatArg(ctx, 3);
  GuestFrame frame(ctx, 16);
  auto& list = View<WalkRoomList>(base, frame.locals());
  list.next = rooms;
  list.count = 0;
  list.capacity = capacity;
  // This starts at 0, not at -1 as in the line queries, because it is read as a number afterwards:
  // above 1 the answer becomes 2, otherwise the search's own answer is passed on.
  list.last = 0;
  const int32_t searched = CallRadiusSearch(ctx, base, word, x, z, r, slots::CollisionCollectRoomOnce.guest_address(),
                                            0, slots::CollisionCountCall.guest_address(), frame.locals());
  const auto& done = View<WalkRoomList>(base, frame.locals());
  // No end mark is written after the rooms, so a caller has to go by this count.
  Store32(base, count_out, static_cast<uint32_t>(done.count.get()));
  ctx.r3.u64 = static_cast<uint32_t>(done.last > 1 ? 2 : searched);
}

// Needs the flagged tile left by NeighbourKindFlagCallback. It takes the first edge whose
// neighbour is flagged too; when there is none, it logs and leaves both words and the corners
// untouched.
TB_GUEST_SIGNED_FUNCTION(FindFlaggedTileQuad, uint32_t first_word, uint32_t second_word, uint32_t corners) {
  const uint32_t tile = Load32(base, kFlaggedNeighbourTile);
  const uint32_t n = TileVertexCount(base, tile);
  uint32_t k = 0, neighbour = 0;
  for (; k < n; ++k) {
    const uint16_t link = TileVertexAt(base, tile, k).link;
    if (link < kFirstTileLink) continue;
    const uint32_t candidate = LinkedTile(base, link);
    if ((surface_flags(base, candidate) & kSurfaceFlagged) != 0) {
      neighbour = candidate;
      break;
    }
  }
  if (neighbour == 0) {
    Log()->warn("Flagged quad: no flagged neighbour beside {}", LabelText(ctx, base, Load32(base, first_word)));
    return;
  }
  Store32(base, first_word, tile);
  Store32(base, second_word, neighbour);
  auto y = [&](uint32_t q) { return LoadF32(base, corners + 12 * q + 4); };
  for (uint32_t i = 0; i < 12; ++i) {
    // j turns the neighbour's three vertices and q picks the corner they start at. For i = 6, j is
    // 1 and q is 2: vertices 1, 2 and 0 go to corners 2, 3 and 0, and the tile's own vertex to
    // corner 1.
    const uint32_t j = i / 4, q = i % 4;
    world_point(base, corners + 12 * q, PlaneVertex(base, neighbour, j % 3));
    world_point(base, corners + 12 * ((q + 1) % 4), PlaneVertex(base, neighbour, (j + 1) % 3));
    world_point(base, corners + 12 * ((q + 2) % 4), PlaneVertex(base, neighbour, (j + 2) % 3));
    // On a triangle this is the vertex that is not on the shared edge: edge 0 joins vertices 0 and
    // 1, which leaves vertex 2.
    world_point(base, corners + 12 * ((q + 3) % 4), PlaneVertex(base, tile, (k + 2) % 3));
    if (i == 11) break;
    // The order is kept once neither of corners 0 and 1 is higher than corner 2 or 3; equal
    // heights pass.
    if (y(0) <= y(2) && y(1) <= y(2) && y(0) <= y(3) && y(1) <= y(3)) return;
  }
  Log()->warn("Flagged quad: no order of {} and {} puts the two lowest corners first", LabelText(ctx, base, tile),
              LabelText(ctx, base, neighbour));
}

// Nearest means the fewest links from the start, not the shortest distance. Returns 0 when no
// reachable tile passes. The queue is global, so the predicate must not start another such search.
TB_GUEST_SIGNED_FUNCTION(FindNearestTileWhere, uint32_t start, uint32_t predicate) {
  auto accepts = [&](uint32_t tile) { return CallRoutine(ctx, base, predicate, {tile}) != 0; };
  if (accepts(start)) {
    return start;
  }
  Store32(base, kTileSearchList, start);
  uint32_t count = 1, generation = 0;
  // Tiles link back to each other; without this check the search would queue the same tiles again
  // and again.
  auto listed = [&](uint32_t tile) {
    for (uint32_t i = 0; i < count; ++i)
      if (Load32(base, kTileSearchList + 4 * i) == tile) return true;
    return false;
  };
  while (generation < count) {
    // Entries from generation to end are one ring of equal link distance, and new tiles are added
    // behind it. A start with three neighbours grows the count from 1 to 4, and the next ring is
    // entries 1 to 3. A ring that adds nothing ends the loop.
    const uint32_t end = count;
    for (uint32_t g = generation; g < end; ++g) {
      const uint32_t tile = Load32(base, kTileSearchList + 4 * g);
      const uint32_t n = TileVertexCount(base, tile);
      for (uint32_t k = 0; k < n; ++k) {
        const uint16_t link = TileVertexAt(base, tile, k).link;
        if (link < kFirstTileLink) continue;
        const uint32_t neighbour = LinkedTile(base, link);
        if (listed(neighbour)) continue;
        if (accepts(neighbour)) {
          return neighbour;
        }
        // Checked after the predicate, so a matching tile is still returned when the list is full.
        if (count == kTileSearchCapacity) {
          Log()->warn("Nearest tile search: more than {} tiles searched; none found", kTileSearchCapacity);
          return 0;
        }
        Store32(base, kTileSearchList + 4 * count++, neighbour);
      }
    }
    generation = end;
  }
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(TileColour, uint32_t arg1, uint32_t, uint32_t, uint32_t arg4) {
  const uint16_t kind = Tile(base, arg1).kind;
  const uint32_t out = arg4;
  auto& rgb = View<uint8_t[3]>(base, out);
  // Multiplying by 17 spreads 0 to 15 over 0 to 255. A kind of 0x2F80 gives 255, 136 and 0; the
  // top nibble, the surface kind, plays no part.
  rgb[0] = static_cast<uint8_t>(((kind >> 8) & 15) * 17);
  rgb[1] = static_cast<uint8_t>(((kind >> 4) & 15) * 17);
  rgb[2] = static_cast<uint8_t>((kind & 15) * 17);
}

// The sign tells the side: for a line from (0, 0) to (0, 1), the point (2, 0) gives 2 and (-2, 0)
// gives -2. When both ends coincide, the result is the plain distance to that point.
TB_GUEST_SIGNED_FUNCTION(SignedDistanceToLine, float ax, float az, float bx, float bz, float px, float pz) {
  const float ex = bx - ax, ez = bz - az;
  const float length = Length2(ex, ez);
  return length == CollisionZero(base) ? Length2(px - bx, pz - bz)
                                       : std::fma(px - ax, ez, -((pz - az) * ex)) / length;
}

TB_GUEST_SIGNED_FUNCTION(Distance2D, float float1, float float2, float float3,
                         float float4) { return Length2(float3 - float1, float4 - float2); }

// Comparing the dot product with the squared length avoids a root and a division. For a segment
// from (0, 0) to (4, 0), the point (3, 5) gives 12, between 0 and 16, so 1. Projections exactly on
// an end, and segments without length, give 0.
TB_GUEST_SIGNED_FUNCTION(ProjectionInsideSegment, float ax, float az, float bx, float bz, float px, float pz) {
  const float ex = bx - ax, ez = bz - az;
  const float along = std::fma(px - ax, ex, (pz - az) * ez);
  return CollisionZero(base) < along && along < std::fma(ex, ex, ez * ez) ? 1u : 0u;
}
