// Whether a character could walk along straight ground lines: one line, a
// corridor of a half-width, or two legs through a middle point. The
// character is out of the collision world while its own lines are tested.
#include <cmath>

#include "characters/characters.h"
#include "characters/character_slots.h"
#include "active_objects/collision_calls.h"

using namespace tb;
using namespace tb::characters_detail;

namespace {

// Answers whether ground lines between given points are clear for one character, working on x and
// z only. Each check first gets the character's height band, then takes it out of collision, seeds
// a guest word with the starting triangle and runs its lines through the shared line helper. The
// word follows the line from triangle to triangle, so it must be seeded again for each separate
// path but left alone between joined lines. Collision is switched back on before the result is
// returned.
struct Point {
  float x, z;
};

Point point_at(const uint8_t* base, uint32_t p) {
  const auto& v = View<Vec3>(base, p);
  return {v.x, v.z};
}

// The character's vertical band: the second and third floats of its header vector.
HeightBand band_of(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t scratch) {
  // The call fills three floats in a row, so scratch needs 12 bytes. The first one is not used
  // here.
  auto& scratch_v = View<Vec3>(base, scratch);
  auto& c = View<CharacterRecord>(base, chr);
  slots::CharacterExtentForPosition.Call(ctx, base, static_cast<uint32_t>(c.position), scratch, scratch + 4,
                                         scratch + 8);
  return {scratch_v.y, scratch_v.z};
}

bool line(PPCContext& ctx, uint8_t* base, uint32_t word, Point a, Point b, HeightBand band, uint32_t mask) {
  return LineTest(ctx, base, word, a.x, a.z, b.x, b.z, band, mask) != 0;
}

}  // namespace

// An expected triangle of 0 means that any end triangle will do.
TB_GUEST_SIGNED_FUNCTION(CharacterLineClear, uint32_t chr, uint32_t a, uint32_t triangle, uint32_t b,
                         uint32_t expected, uint32_t mask) {
  GuestFrame frame(ctx, 32, kLineTestLastPosition);
  const uint32_t word = frame.locals(), scratch = frame.locals() + 16;
  const HeightBand band = band_of(ctx, base, chr, scratch);
  SetCollidable(ctx, base, chr, 0);
  Store32(base, word, triangle);
  const bool clear = line(ctx, base, word, point_at(base, a), point_at(base, b), band, mask) &&
                     (expected == 0 || Load32(base, word) == expected);
  SetCollidable(ctx, base, chr, 1);
  return clear ? 1 : 0;
}

// The unnamed argument is ignored: unlike the other two checks, this one does not compare the
// triangle on which the lines end.
TB_GUEST_SIGNED_FUNCTION(CharacterCorridorClear, uint32_t chr, uint32_t a, uint32_t triangle, uint32_t b, uint32_t,
                         uint32_t mask, float w) {
  GuestFrame frame(ctx, 32, kLineTestLastPosition);
  const uint32_t word = frame.locals(), scratch = frame.locals() + 16;
  const HeightBand band = band_of(ctx, base, chr, scratch);
  const Point pa = point_at(base, a), pb = point_at(base, b);
  const float dx = pb.x - pa.x, dz = pb.z - pa.z;
  const float zero = ImageFloat(base, kConstA80);
  // Equal points count as clear and would otherwise divide by zero below. Returning here is fine
  // because collision has not been switched off yet.
  if (dx == zero && dz == zero) {
    return 1;
  }
  const float k = ImageFloat(base, kConstAD8) / std::sqrt(dz * dz + dx * dx);
  const float ux = dx * k, uz = dz * k;
  // The direction turned by a quarter and scaled to w. For a line from (0, 0) to (0, 10) with w =
  // 2 the offset is 2 in x, so the sides run at x = 2 and x = -2.
  const float ox = w * uz, oz = -(w * ux);
  SetCollidable(ctx, base, chr, 0);
  bool clear = true;
  for (const float side : {1.0f, -1.0f}) {
    const Point sa{pa.x + side * ox, pa.z + side * oz}, sb{pb.x + side * ox, pb.z + side * oz};
    Store32(base, word, triangle);
    // The short line from the centre out to the side comes first; it carries the triangle word to
    // the place where the long line starts.
    if (!line(ctx, base, word, pa, sa, band, mask) || !line(ctx, base, word, sa, sb, band, mask)) {
      clear = false;
      // Leaves the loop rather than the function, so that collision is still restored.
      break;
    }
  }
  SetCollidable(ctx, base, chr, 1);
  return clear ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(CharacterTwoLegClear, uint32_t chr, uint32_t a, uint32_t triangle, uint32_t v, uint32_t b,
                         uint32_t expected, uint32_t mask) {
  GuestFrame frame(ctx, 32, kLineTestLastPosition);
  const uint32_t word = frame.locals(), scratch = frame.locals() + 16;
  const HeightBand band = band_of(ctx, base, chr, scratch);
  SetCollidable(ctx, base, chr, 0);
  // Seeded once for both legs: the second leg goes on from the triangle that the first one reached
  // at the middle point.
  Store32(base, word, triangle);
  const Point pv = point_at(base, v);
  const bool clear = line(ctx, base, word, point_at(base, a), pv, band, mask) &&
                     line(ctx, base, word, pv, point_at(base, b), band, mask) &&
                     (expected == 0 || Load32(base, word) == expected);
  SetCollidable(ctx, base, chr, 1);
  return clear ? 1 : 0;
}
