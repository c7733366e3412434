// The rooms a placed thing stands in: those the collision tiles within its
// radius belong to, added to the caller's work list.
#include <algorithm>

#include "world_geometry/world_geometry.h"

using namespace tb;

TB_GUEST_FUNCTION(PlacementCollisionQuery) {
  const uint32_t ground = ctx.r3.u32, list = ctx.r6.u32, count = ctx.r7.u32;
  const int32_t limit = ctx.r8.s32;
  const double x = ctx.f1.f64, z = ctx.f2.f64, radius = ctx.f3.f64;
  // The box corners are the later box test's; the tiles need only the place.
  const int32_t held = std::max(static_cast<int32_t>(Load32(base, count)), 0);
  if (held >= limit) return;
  GuestFrame frame(ctx, 16);
  const uint32_t found = frame.locals();
  Store32(base, found, 0);
  ctx.f1.f64 = x;
  ctx.f2.f64 = z;
  ctx.f3.f64 = radius;
  CallGuest(ctx, base, slots::CollisionRoomsInRadius,
            {ground, 0, 0, 0, list + 4 * static_cast<uint32_t>(held), found, static_cast<uint32_t>(limit - held)});
  const int32_t added = std::clamp(static_cast<int32_t>(Load32(base, found)), 0, limit - held);
  Store32(base, count, static_cast<uint32_t>(held + added));
}
