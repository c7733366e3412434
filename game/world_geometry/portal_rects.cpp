// What the viewer sees of a portal and of a room's box: the portal's screen
// rectangle (cached per pass) and the box test against a rectangle.
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "record_reads.h"
#include "world_geometry/draw_list_program.h"
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// Works out where portals and room boxes fall on the current player's screen. PortalViewVertices
// moves a portal's polygon into view space, where points ahead have z at or below zero, and adds a
// point wherever an edge crosses the viewer's plane. PortalScreenRect projects what lies ahead and
// keeps the enclosing rectangle, cached until the entry's first word turns negative.
// RoomBoxVisibleInRect sends the eight corners of a room's box through ProjectRoomPoint and
// compares them with such a rectangle.
constexpr uint32_t kFarFactor = 0x82006AEC;
// The vertex count is a signed byte, so a polygon has at most 127 points.
constexpr uint32_t kMaxPolygonPoints = 127;

// The far distance in room units.
float far_distance(PPCContext& ctx, uint8_t* base) {
  GuestFrame frame(ctx, 16);
  slots::ViewportGetRange.Call(ctx, base, frame.locals());
  return LoadF32(base, frame.locals() + 4) / LoadF32(base, kCurrentStageFloat12);
}

struct P3 {
  float x, y, z;
};
// A room block places its polygons at any offset: points are read as copies.
P3 load(const uint8_t* base, uint32_t at) {
  const auto v = ReadRecord<Vec3>(base, at);
  return {v.x, v.y, v.z};
}
void store(uint8_t* base, uint32_t at, const P3& p) {
  auto& v = View<Vec3>(base, at);
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
}

}  // namespace

// Takes the portal in r3, the output address in r5 and a shift along the portal's normal in f1.
// The output needs room for twice the vertex count, since each edge can add one crossing point.
TB_GUEST_FUNCTION(PortalViewVertices) {
  const uint32_t portal = ctx.r3.u32, out = ctx.r5.u32;
  const float m = FloatArg(ctx, 1);
  const float zero = CollisionZero(base);
  const uint32_t view = slots::CurrentPlayerWord4484.Call(ctx, base);
  const float far = far_distance(ctx, base);
  const uint32_t poly = Portal(base, portal).polygon;
  const int32_t n = PolygonCount(base, poly);
  ctx.r3.u64 = 0;
  if (n <= 0) return;
  P3 normal{0, 0, 0};
  if (m != zero) {
    GuestFrame frame(ctx, 32);
    slots::GetPortalPlane.Call(ctx, base, portal, frame.locals());
    normal = load(base, frame.locals());
  }
  const float scale = LoadF32(base, kStageInverseScale), limit = far * ImageFloat(base, kFarFactor);
  // One vertex nearer than the limit clears this. If none does, the answer is 0 even though the
  // vertices have been written.
  bool all_far = true;
  for (int32_t i = 0; i < n; ++i) {
    P3 v = load(base, poly + kPortalVertices + 12 * static_cast<uint32_t>(i));
    if (m != zero) v = {v.x + m * normal.x, v.y + m * normal.y, v.z + m * normal.z};
    const uint32_t at = out + 12 * static_cast<uint32_t>(i);
    store(base, at, {v.x * scale, v.y * scale, v.z * scale});
    slots::MatrixTransformPoint.Call(ctx, base, view, at);
    if (View<Vec3>(base, at).z.get() > limit) all_far = false;
  }
  // Where an edge crosses the viewer's plane, a point on it is added (none
  // when every point lies past the far limit).
  uint32_t count = static_cast<uint32_t>(n);
  for (int32_t i = 0; i < n && !all_far; ++i) {
    const P3 a = load(base, out + 12 * static_cast<uint32_t>(i));
    const P3 b = load(base, out + 12 * static_cast<uint32_t>((i + 1) % n));
    // Past this test one z is above zero and the other is not, so the divisor below cannot be
    // zero. With a.z = -2 and b.z = 6, t is 2 / 8 = 0.25.
    if ((a.z > zero) == (b.z > zero)) continue;
    const float t = -a.z / (b.z - a.z);
    store(base, out + 12 * count++, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), zero});
  }
  // The count is the answer: the transforms above left their own in r3.
  ctx.r3.u64 = all_far ? 0 : count;
}

// Returns how many points shaped the rectangle. With 0, the rectangle is four zeros.
TB_GUEST_SIGNED_FUNCTION(PortalScreenRect, uint32_t portal, uint32_t out) {
  const float zero = CollisionZero(base);
  // Indices past the cache's 200 entries are worked out every time.
  const uint32_t cache = portal < kMaxPortals ? kPortalRectCache + 20 * portal : 0;
  // A cache entry is the point count followed by the four rectangle words. A count of 0 is a valid
  // cached answer; only a negative one means the entry must be worked out.
  if (cache != 0 && static_cast<int32_t>(Load32(base, cache)) >= 0) {
    for (uint32_t i = 0; i < 4; ++i) Store32(base, out + 4 * i, Load32(base, cache + 4 + 4 * i));
    return Load32(base, cache);
  }
  slots::PortalMargin.Call(ctx, base, portal);
  const float m = static_cast<float>(ctx.f1.f64);
  // Each of the two calls below can give 127 vertices and 127 crossing points, hence four times
  // the limit.
  GuestFrame frame(ctx, 4 * kMaxPolygonPoints * 12);
  const uint32_t points = frame.locals();
  ctx.f1.f64 = m;
  uint32_t k = CallGuest(ctx, base, slots::PortalViewVertices, {portal, 0, points});
  // The second call shifts the polygon the other way and appends its points, so the rectangle
  // encloses both faces of a slab 2 * m thick.
  if (m > zero) {
    ctx.f1.f64 = -m;
    k += CallGuest(ctx, base, slots::PortalViewVertices, {portal, 0, points + 12 * k});
  }
  float x0 = zero, y0 = zero, x1 = zero, y1 = zero;
  uint32_t used = 0;
  for (uint32_t i = 0; i < k; ++i) {
    const uint32_t at = points + 12 * i;
    // Points behind the viewer are dropped; the crossing points at zero stand in for the cut
    // edges.
    if (!(View<Vec3>(base, at).z.get() <= zero)) continue;
    slots::ViewPointToScreenSafe.Call(ctx, base, at, at);
    const auto& screen = View<Vec3>(base, at);
    const float sx = screen.x, sy = screen.y;
    if (used++ == 0) {
      x0 = x1 = sx;
      y0 = y1 = sy;
      continue;
    }
    if (sx < x0) x0 = sx;
    if (sx > x1) x1 = sx;
    if (sy < y0) y0 = sy;
    if (sy > y1) y1 = sy;
  }
  float r[4] = {x0, y0, x1, y1};
  // A portal seen edge-on, say with every sx at 100, has no area and gets the player's whole
  // viewport instead.
  if (used != 0 && (x1 <= x0 || y1 <= y0)) {
    const uint32_t view = Load32(base, kCurrentPlayerWord) + kPlayerViewportRect;
    for (uint32_t i = 0; i < 4; ++i) r[i] = LoadF32(base, view + 4 * i);
  }
  for (uint32_t i = 0; i < 4; ++i) StoreF32(base, out + 4 * i, r[i]);
  if (cache != 0) {
    Store32(base, cache, used);
    for (uint32_t i = 0; i < 4; ++i) StoreF32(base, cache + 4 + 4 * i, r[i]);
  }
  return used;
}

TB_GUEST_SIGNED_FUNCTION(ProjectRoomPoint, uint32_t in, uint32_t out) {
  const float scale = LoadF32(base, kStageInverseScale);
  const P3 p = load(base, in);
  store(base, out, {p.x * scale, p.y * scale, p.z * scale});
  slots::MatrixTransformPoint.Call(ctx, base, slots::CurrentPlayerWord4484.Call(ctx, base), out);
  slots::ViewPointToScreenSafe.Call(ctx, base, out, out);
  return View<Vec3>(base, out).z.get() <= CollisionZero(base) ? 1 : 0;
}

// Answers 0 only when all eight corners fail on the same side, so a box outside the rectangle with
// its corners split between two sides still counts as visible.
TB_GUEST_FUNCTION(RoomBoxVisibleInRect) {
  const uint32_t room = ctx.r3.u32;
  const auto& rect = View<Vec4>(base, ctx.r4.u32);  // x0, y0, x1, y1
  const float rx0 = rect.x, ry0 = rect.y, rx1 = rect.z, ry1 = rect.w;
  ctx.r3.u64 = 0;
  if (room >= kMaxRooms) return;
  const float far = far_distance(ctx, base);
  GuestFrame frame(ctx, 32);
  const uint32_t corner = frame.locals(), out = frame.locals() + 16;
  uint32_t behind = 0, beyond = 0, left = 0, right = 0, top = 0, bottom = 0;
  for (uint32_t c = 0; c < 8; ++c) {
    const auto& r = Room(base, room);
    // The bits of c choose min or max for each axis: c = 5 gives min x, max y, min z.
    store(base, corner, {(c & 1) ? r.box_min[0].get() : r.box_max[0].get(), (c & 2) ? r.box_min[1].get() : r.box_max[1].get(),
                         (c & 4) ? r.box_min[2].get() : r.box_max[2].get()});
    const bool front = slots::ProjectRoomPoint.Call(ctx, base, corner, out) != 0;
    const auto& screen = View<Vec3>(base, out);
    const float sx = screen.x, sy = screen.y, z = screen.z;
    if (!(far > -z)) ++beyond;
    if (front) {
      if (sx <= rx0)
        ++left;
      else if (sx >= rx1)
        ++right;
      if (sy <= ry0)
        ++top;
      else if (sy >= ry1)
        ++bottom;
    } else {
      // Behind the viewer the projection is mirrored.
      ++behind;
      // These tests overlap on purpose of the count: a corner behind the viewer that projects
      // inside the rectangle adds to all four sides, so it never keeps the box visible by itself.
      left += sx >= rx0;
      right += sx <= rx1;
      top += sy >= ry0;
      bottom += sy <= ry1;
    }
  }
  ctx.r3.u64 = (behind == 8 || beyond == 8 || left == 8 || right == 8 || top == 8 || bottom == 8) ? 0 : 1;
}
