// The collision view: a debug drawing of the tiles joined to the stage's
// first tile, flat triangles round the current player, a share of them per
// frame. The flood marks tiles in bit 15 of their id and a second pass puts
// the marks back.
#include <vector>

#include "core_random/core_random.h"
#include "core_view/view.h"
#include "render_front/render_front.h"
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/collision_view.h"
#include "world_geometry/stage_settings.h"
#include "players/player_record.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// Sizes both the guest frame CollisionViewPass opens (1024 words, 4096 bytes) and the capacity it
// hands to the flood. The two must agree, or push would admit tiles beyond the end of the frame.
constexpr uint32_t kStackWords = 1024;
constexpr uint32_t kWallColour = 0xFFFFFFC0;
constexpr uint32_t kStepDecay = kConst3CB4, kStepRise = kConstF40;
constexpr uint32_t kPhaseScale = kConst3D04;
constexpr uint32_t kApexShare = kImageHalf, kApexRise = kConstC28;
constexpr uint32_t kCubeLow = kCollisionViewCubeLow, kCubeHigh = kConst45B8;
constexpr uint32_t kTexelEnd = kCollisionViewTexelEnd;

// The tiles the last flood marked, so the restoring pass flips back exactly
// those and never a tile whose bit was already set before the pass. The
// view runs on the game's main thread only.
struct FloodMarks {
  const uint8_t* base = nullptr;
  std::vector<uint32_t> tiles;
};
FloodMarks g_marks;

uint32_t mark(const uint8_t* base, uint32_t tile) { return Load16(base, tile) >> 15; }
// v must be 0 or 1; the low 15 bits of the id are kept. Between the flood and the restoring pass,
// anything that reads a tile's first halfword sees the changed bit.
void set_mark(uint8_t* base, uint32_t tile, uint32_t v) {
  Store16(base, tile, static_cast<uint16_t>((Load16(base, tile) & 0x7FFF) | (v << 15)));
}

// The lowest bit comes from the first draw and the rest from the second, whose top bit is shifted
// out: draws of 7 and 5 give 2 * 5 + 1 = 11. Separate statements fix the order of the two calls,
// which one expression would not.
uint32_t random32(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = slots::RandomInt.Call(ctx, base);
  const uint32_t second = slots::RandomInt.Call(ctx, base);
  return 2 * second + (first & 1);
}

// One element met: the phase decides whether it is drawn.
bool element_drawn(uint8_t* base) {
  bool drawn = false;
  // While the hold word is set the phase stands still and nothing is drawn, but the element is
  // still counted below, so the total stays complete.
  if (Load32(base, kCollisionViewHold) == 0) {
    const float unit = CollisionUnit(base);
    float phase = LoadF32(base, kCollisionViewPhase) + LoadF32(base, kCollisionViewStep);
    // Spreads the drawn elements evenly. With a unit of 1, a step of 0.25 and a phase starting at
    // 0, the fourth element reaches exactly 1 and is not drawn; the fifth reaches 1.25, is drawn
    // and leaves 0.25, and from then on one in four is drawn.
    if (phase > unit) {
      phase -= unit;
      drawn = true;
    }
    StoreF32(base, kCollisionViewPhase, phase);
  }
  Store32(base, kCollisionViewElements, Load32(base, kCollisionViewElements) + 1);
  return drawn;
}

struct Corner {
  float p[3];
};

// Gives a position relative to the player's view origin. The lift is added after the tile
// coordinate is scaled, so it is in world units.
Corner view_corner(const uint8_t* base, const TileVertex& v, float lift) {
  const auto& eye = View<PlayerRecord>(base, Load32(base, kCurrentPlayerWord)).view_origin;
  const float s = TileToWorld(base);
  return {{static_cast<float>(v.x) * s - eye[0], (static_cast<float>(v.y) * s + lift) - eye[1],
           static_cast<float>(v.z) * s - eye[2]}};
}

// Both limits are inclusive, and a NaN coordinate fails because the comparison is written as a
// negated pass condition.
bool in_cube(const uint8_t* base, const Corner& c) {
  const float lo = ImageFloat(base, kCubeLow), hi = ImageFloat(base, kCubeHigh);
  for (float v : c.p)
    if (!(v >= lo && v <= hi)) return false;
  return true;
}

// One triangle as its own immediate batch, scaled to the view's units.
void draw_triangle(PPCContext& ctx, uint8_t* base, const Corner (&corners)[3], const uint32_t (&colours)[3]) {
  TB_CALL(CurrentStageFloat12);
  // The scale is returned in f1, so it is copied out before any later guest call can overwrite
  // that register.
  const float scale = static_cast<float>(ctx.f1.f64);
  GuestFrame frame(ctx, 3 * 28);
  const float zero = CollisionZero(base), end = ImageFloat(base, kTexelEnd);
  const float uv[3][2] = {{zero, zero}, {end, zero}, {end, end}};
  for (uint32_t i = 0; i < 3; ++i) {
    auto& v = View<DebugVertex>(base, frame.locals() + 28 * i);
    for (uint32_t j = 0; j < 3; ++j) v.position[j] = corners[i].p[j] * scale;
    v.word12[0] = 0;
    v.word12[1] = 0;
    v.uv[0] = uv[i][0];
    v.uv[1] = uv[i][1];
    v.colour = colours[i];
  }
  slots::ImmediateBatchBeginTriangles.Call(ctx, base, 1u);
  for (uint32_t i = 0; i < 3; ++i) slots::ImmediateBatchVertex.Call(ctx, base, frame.locals() + 28 * i);
  slots::ImmediateBatchFinish.Call(ctx, base);
}

// Pushes a tile unless the stack is full: a flood of a larger stage then
// leaves the rest undrawn instead of writing past its stack.
bool push(uint8_t* base, uint32_t stack, uint32_t capacity, uint32_t& count, uint32_t tile, bool& overflowed) {
  if (count >= capacity) {
    overflowed = true;
    return false;
  }
  Store32(base, stack + 4 * count++, tile);
  return true;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CollisionViewPass, uint32_t colour) {
  const uint32_t start =
      Load32(base, Load32(base, kCollisionHeaderWord) + 4 * Load32(base, kCollisionViewStartIndex));
  // Read before the flood changes it. The flood is given the opposite value, because it passes
  // over tiles that already carry its target mark and would otherwise stop at the start tile.
  const uint32_t m = mark(base, start);
  float step = LoadF32(base, kCollisionViewStep);
  if (Load32(base, kCollisionViewHold) != 0) {
    const uint32_t count_a = Load32(base, kCollisionViewCountA), elements = Load32(base, kCollisionViewElements);
    // The random draw happens just when the count is 0, and it moves the game's random sequence on
    // whether or not the line is logged. Taking it out would change the numbers drawn afterwards.
    if (count_a == 0 && random32(ctx, base) < 0xFFFFFF) Log()->debug("Collision view: no element was counted");
    // A pass that met no element gives no share (0 / 0 would stick the step at NaN).
    const float share = elements == 0 ? CollisionZero(base)
                                      : static_cast<float>(count_a) / static_cast<float>(elements);
    // Blends the counted share of the last pass's elements into the step: 30 counted out of 120
    // gives a share of 0.25. Both totals have to be read before they are cleared below.
    step = std::fma(share, ImageFloat(base, kCornerCentroidShare), step * ImageFloat(base, kCornerVertexShare));
  } else {
    step = std::fma(step, ImageFloat(base, kStepDecay), ImageFloat(base, kStepRise));
  }
  StoreF32(base, kCollisionViewStep, step);
  Store32(base, kCollisionViewCountA, 0);
  Store32(base, kCollisionViewElements, 0);
  // Cleared before the flood, so element_drawn finds no hold in this pass unless something sets it
  // again while the flood runs.
  Store32(base, kCollisionViewHold, 0);
  const uint32_t r = random32(ctx, base);
  // A random starting phase, from the low 16 bits, varies which elements are picked. With a fixed
  // start and a steady step, the same ones would be drawn each time.
  StoreF32(base, kCollisionViewPhase, ImageFloat(base, kPhaseScale) * static_cast<float>(r & 0xFFFF));
  GuestFrame frame(ctx, 4 * kStackWords);
  slots::CollisionViewFlood.Call(ctx, base, colour, start, m ^ 1, frame.locals(), kStackWords);
  CallGuest(ctx, base, slots::CollisionViewRestoreMarks, {start, m, frame.locals(), kStackWords});
}

// A depth-first walk over tile links with an explicit stack in guest memory. Tiles and unlinked
// edges both count as elements, and each is put to element_drawn once, drawn or not, so that the
// phase and the total advance.
TB_GUEST_SIGNED_FUNCTION(CollisionViewFlood, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5) {
  const uint32_t colour = arg1, start = arg2, v = arg3 & 1, stack = arg4;
  const uint32_t capacity = arg5;
  const uint32_t view = slots::CurrentPlayerWord4476.Call(ctx, base);
  const uint32_t world = slots::CurrentPlayerWord4496.Call(ctx, base);
  slots::ApplyFlatDrawStates.Call(ctx, base, view, world, 0u);
  g_marks.base = base;
  g_marks.tiles.clear();
  uint32_t count = 0;
  bool overflowed = false;
  push(base, stack, capacity, count, start, overflowed);
  while (count > 0) {
    const uint32_t tile = Load32(base, stack + 4 * --count);
    // Tiles are marked when popped, not when pushed, so two neighbours can both push the same
    // tile. The second copy is dropped here.
    if (mark(base, tile) == v) continue;
    set_mark(base, tile, v);
    g_marks.tiles.push_back(tile);
    if (element_drawn(base)) slots::CollisionViewDrawTile.Call(ctx, base, tile, colour);
    const uint32_t n = TileVertexCount(base, tile);
    for (uint32_t e = 0; e < n; ++e) {
      const uint16_t link = TileVertexAt(base, tile, e).link;
      // A link with nothing above its low four bits names no neighbour: the edge is open and is
      // shown as a wall from this vertex to the next one round the tile.
      if ((link >> 4) == 0) {
        if (element_drawn(base))
          slots::CollisionViewDrawWall.Call(ctx, base, tile, e, NextIndex(ctx, base, e, n), kWallColour);
        continue;
      }
      const uint32_t neighbour = LinkedTile(base, link);
      // Skipping marked neighbours saves stack room. A tile refused by a full stack can still be
      // reached later through another neighbour.
      if (mark(base, neighbour) != v) push(base, stack, capacity, count, neighbour, overflowed);
    }
  }
  if (overflowed) Log()->warn("Collision view: more than {} tiles waiting; the rest are not drawn", capacity);
}

TB_GUEST_FUNCTION(CollisionViewRestoreMarks) {
  const uint32_t m = ctx.r4.u32 & 1;
  uint32_t flat = 0;
  if (g_marks.base == base) {
    for (uint32_t tile : g_marks.tiles) {
      // The flood records a tile just when its mark differs from the flood's value, so writing the
      // opposite value back restores what the tile had.
      set_mark(base, tile, m);
      // r3 returns how many of the restored tiles have a non-zero PlanCross.
      if (PlanCross(base, tile) != 0) ++flat;
    }
  }
  g_marks.tiles.clear();
  ctx.r3.u64 = flat;
}

TB_GUEST_SIGNED_FUNCTION(CollisionViewDrawTile, uint32_t tile, uint32_t colour) {
  const float lift = ImageFloat(base, kConstB88);
  const Corner corners[3] = {view_corner(base, PlaneVertex(base, tile, 0), lift),
                             view_corner(base, PlaneVertex(base, tile, 1), lift),
                             view_corner(base, PlaneVertex(base, tile, 2), lift)};
  for (const auto& c : corners)
    if (!in_cube(base, c)) return;
  // Clears a different byte at each corner, so the triangle shades across its face, and leaves the
  // lowest byte alone: 0xFFFFFF80 becomes 0xFFFF0080, 0xFF00FF80 and 0x00FFFF80.
  const uint32_t colours[3] = {colour & ~0x0000FF00u, colour & ~0x00FF0000u, colour & ~0xFF000000u};
  draw_triangle(ctx, base, corners, colours);
}

// Draws an open edge as a triangle standing on its two vertices. The apex sits at kApexShare times
// their sum, so a share of one half puts x values of 10 and 30 at 20, and it is raised by
// kApexRise instead of the common lift.
TB_GUEST_SIGNED_FUNCTION(CollisionViewDrawWall, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  const uint32_t tile = arg1, k = arg2 & 15, j = arg3 & 15, colour = arg4;
  const auto t = Tile(base, tile);
  const TileVertex &a = t.vertices[k], &b = t.vertices[j];
  const float lift = ImageFloat(base, kConstB88);
  const float c = ImageFloat(base, kApexShare), s = TileToWorld(base);
  const auto& eye = View<PlayerRecord>(base, Load32(base, kCurrentPlayerWord)).view_origin;
  const Corner apex{{c * static_cast<float>(a.x + b.x) * s - eye[0],
                     (c * static_cast<float>(a.y + b.y) * s + ImageFloat(base, kApexRise)) - eye[1],
                     c * static_cast<float>(a.z + b.z) * s - eye[2]}};
  const Corner corners[3] = {view_corner(base, a, lift), view_corner(base, b, lift), apex};
  // Looser than the tile test: the wall is dropped when all three corners are outside the cube,
  // whereas a tile is dropped when one is.
  if (!in_cube(base, corners[0]) && !in_cube(base, corners[1]) && !in_cube(base, corners[2])) return;
  const uint32_t colours[3] = {colour, colour, colour};
  draw_triangle(ctx, base, corners, colours);
}
