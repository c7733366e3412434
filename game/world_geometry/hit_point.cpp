// Where a blocked line met the wall: the line from a start along a direction
// crossed with the edge the last line test stopped at, in the ground plane.
#include <cmath>

#include "world_geometry/world_geometry.h"

using namespace tb;

// The height is the edge's at the crossing. Without a recorded edge, or
// with a line parallel to it, the result is left as it was.
TB_GUEST_FUNCTION(CollisionHitPoint) {
  const uint32_t start = ctx.r3.u32, direction = ctx.r4.u32, result = ctx.r5.u32;
  GuestFrame frame(ctx, 32);
  const uint32_t a = frame.locals(), b = a + 16;
  if (CallGuest(ctx, base, slots::GetCollisionResult, {a, b}) == 0) return;
  const auto f = [base](uint32_t at) { return LoadF32(base, at); };
  const float sx = f(start), sz = f(start + 8), dx = f(direction), dz = f(direction + 8);
  const float ax = f(a), ay = f(a + 4), az = f(a + 8);
  const float ex = f(b) - ax, ey = f(b + 4) - ay, ez = f(b + 8) - az;
  const float across = dx * ez - dz * ex;
  if (across == 0.0f || !std::isfinite(across)) return;
  const float wx = ax - sx, wz = az - sz;
  const float t = (wx * ez - wz * ex) / across;  // along the line
  const float u = (wx * dz - wz * dx) / across;  // along the edge
  StoreF32(base, result, sx + t * dx);
  StoreF32(base, result + 4, ay + u * ey);
  StoreF32(base, result + 8, sz + t * dz);
}
