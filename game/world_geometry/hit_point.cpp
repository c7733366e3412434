// Where a blocked line met the wall: the line from a start along a direction
// crossed with the edge the last line test stopped at, in the ground plane.
#include <cmath>

#include "world_geometry/world_geometry.h"

using namespace tb;

// The height is the edge's at the crossing. Without a recorded edge, or
// with a line parallel to it, the result is left as it was.
TB_GUEST_SIGNED_FUNCTION(CollisionHitPoint, uint32_t start, uint32_t direction, uint32_t result) {
  GuestFrame frame(ctx, 32);
  const uint32_t a = frame.locals(), b = a + 16;
  if (slots::GetCollisionResult.Call(ctx, base, a, b) == 0) return;
  const auto& s = View<Vec3>(base, start);
  const auto& d = View<Vec3>(base, direction);
  const auto& ea = View<Vec3>(base, a);
  const auto& eb = View<Vec3>(base, b);
  const float sx = s.x, sz = s.z, dx = d.x, dz = d.z;
  const float ax = ea.x, ay = ea.y, az = ea.z;
  const float ex = eb.x - ax, ey = eb.y - ay, ez = eb.z - az;
  const float across = dx * ez - dz * ex;
  if (across == 0.0f || !std::isfinite(across)) return;
  const float wx = ax - sx, wz = az - sz;
  const float t = (wx * ez - wz * ex) / across;  // along the line
  const float u = (wx * dz - wz * dx) / across;  // along the edge
  auto& out = View<Vec3>(base, result);
  out.x = sx + t * dx;
  out.y = ay + u * ey;
  out.z = sz + t * dz;
}
