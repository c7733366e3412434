// Ground-plane proximity of rays and segments to a point, and the shot
// spread by distance band.
#include "characters/characters.h"
#include "image_constants.h"

using namespace tb;
namespace {

// Compares squares throughout, so no root or division is needed. A point behind the start, or
// exactly beside it, fails even when it lies within the radius.
uint32_t ray_passes_near(const uint8_t* base, uint32_t start, uint32_t dir, uint32_t point, float radius) {
  const float zero = ImageFloat(base, kConstA80);
  const float dx = LoadF32(base, point) - LoadF32(base, start);
  const float dz = LoadF32(base, point + 8) - LoadF32(base, start + 8);
  const float ux = LoadF32(base, dir), uz = LoadF32(base, dir + 8);
  const float dist2 = dx * dx + dz * dz;
  // Without a ground direction this becomes a plain distance test around the start.
  if (ux == zero && uz == zero) return radius * radius >= dist2 ? 1 : 0;
  const float dot = uz * dz + ux * dx;
  if (!(dot > zero)) return 0;
  const float len2 = ux * ux + uz * uz;
  // With direction (0, 2), offset (3, 4) and radius 3, dot is 8 and len2 is 4: 64 >= 4 * (25 - 9),
  // so touching counts.
  return dot * dot >= len2 * (dist2 - radius * radius) ? 1 : 0;
}

}  // namespace

TB_GUEST_FUNCTION(RayPassesNearPointXZ) {
  ctx.r3.u64 = ray_passes_near(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, static_cast<float>(ctx.f1.f64));
}

TB_GUEST_FUNCTION(SegmentPassesNearPointXZ) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32, point = ctx.r5.u32;
  const float r = static_cast<float>(ctx.f1.f64);
  const float px = LoadF32(base, point), pz = LoadF32(base, point + 8);
  const float ax = LoadF32(base, a), az = LoadF32(base, a + 8);
  const float bx = LoadF32(base, b), bz = LoadF32(base, b + 8);
  // Square rejection first: most segments lie well away from the point.
  if ((ax <= px - r && bx <= px - r) || (ax >= px + r && bx >= px + r) || (az <= pz - r && bz <= pz - r) ||
      (az >= pz + r && bz >= pz + r)) {
    // The ray test below has no far end, so this rejection also affects the result: from (0, 0) to
    // (10, 0), a point at (20, 0) with radius 2 would otherwise pass.
    ctx.r3.u64 = 0;
    return;
  }
  GuestFrame frame(ctx, 16);
  const uint32_t dir = frame.locals();
  StoreF32(base, dir, bx - ax);
  StoreF32(base, dir + 4, ImageFloat(base, kConstA80));
  StoreF32(base, dir + 8, bz - az);
  SetArguments(ctx, {a, dir, point});
  ctx.f1.f64 = r;
  TB_CALL(RayPassesNearPointXZ);
}

TB_GUEST_FUNCTION(AimSpreadForDistance) {
  const float s = static_cast<float>(ctx.f1.f64);
  // Stops at the first threshold s exceeds; an equal s moves on, and exceeding none of the four
  // gives the fifth value.
  unsigned band = 0;
  while (band < 4 && !(s > ImageFloat(base, kConst3C10 + 4 * band))) ++band;
  ctx.f1.f64 = ImageFloat(base, kAimSpreadValues + 4 * band);
}

