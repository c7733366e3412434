// Whether a segment passes through a portal, and the searches of the stage
// set-up for the portal an object stands in.
#include "world_geometry/room_data.h"
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// The segment's ends are compared with the portal's plane, and then its line is checked to pass on
// the same side of each polygon edge. The result is a side number, and a global word receives the
// distance that FindPortalCrossedBySegment uses to choose between several portals.
// FindPortalBetweenRooms narrows the candidates by room pair instead. Both searches stop at the
// first portal without a polygon and give -1 when none is crossed.
constexpr uint32_t kBestStart = kConst6484;

struct V3 {
  float x, y, z;
};
// A room block places its polygons at any offset: points are read as copies.
V3 load(const uint8_t* base, uint32_t at) {
  const auto v = ReadRecord<Vec3>(base, at);
  return {v.x, v.y, v.z};
}
float dot(V3 a, V3 n) { return std::fma(a.x, n.x, std::fma(a.z, n.z, a.y * n.y)); }

// 0 not crossed; 1 crossed from the side of the entry's first room; 2 from the other.
uint32_t crosses(PPCContext& ctx, uint8_t* base, uint32_t portal, uint32_t pa, uint32_t pb) {
  GuestFrame frame(ctx, 32);
  slots::GetPortalPlane.Call(ctx, base, portal, frame.locals());
  const V3 n = load(base, frame.locals());
  const float p = View<PortalPlane>(base, frame.locals()).low;
  const V3 a = load(base, pa), b = load(base, pb);
  const float k = LoadF32(base, kStageScale);
  // Scaling brings the points into the units of the portal's polygon, in which the plane was
  // computed.
  const float da = k * dot(a, n), db = k * dot(b, n);
  // Both ends must lie strictly on one side to be turned away; an end exactly on the plane goes on
  // to the edge test.
  if ((p > da && p > db) || (da > p && db > p)) return 0;
  // Signed distance of the segment's middle from the plane: 2 and 6 against a plane at 5 give -1.
  // It is stored before the edge test, so it is meaningful just after a nonzero result and until
  // the next call.
  StoreF32(base, kPortalCrossDistance, (da + db) * ImageFloat(base, kImageHalf) - p);
  const uint32_t poly = Portal(base, portal).polygon;
  const int32_t count = PolygonCount(base, poly);
  const V3 d{b.x - a.x, b.y - a.y, b.z - a.z};
  bool low = false, high = false;
  for (int32_t i = 0; i < count; ++i) {
    const V3 vi = load(base, poly + kPortalVertices + 12 * static_cast<uint32_t>(i));
    const V3 vj = load(base, poly + kPortalVertices + 12 * static_cast<uint32_t>((i + 1) % count));
    const V3 e{vj.x - vi.x, vj.y - vi.y, vj.z - vi.z};
    // The cross product of edge and direction is perpendicular to both, so comparing a vertex and
    // the start along it shows on which side of the edge the line passes. The direction may stay
    // unscaled, as its length affects both values alike.
    const V3 c{e.y * d.z - e.z * d.y, e.z * d.x - e.x * d.z, e.x * d.y - e.y * d.x};
    // A zero product means an edge without length or one parallel to the segment, and counts as
    // not crossed.
    if (dot(c, c) == CollisionZero(base)) return 0;
    const float s = dot(vi, c), t = k * dot(a, c);
    // Inside a convex polygon the line passes all edges on the same side, so one low and one high
    // rule it out. A line exactly through an edge counts as low.
    if (!(s > t)) {
      if (high) return 0;
      low = true;
    } else {
      if (low) return 0;
      high = true;
    }
  }
  return da < p ? 1 : 2;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SegmentCrossesPortal, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { return crosses(ctx, base, arg1, arg2, arg3); }

TB_GUEST_SIGNED_FUNCTION(FindPortalCrossedBySegment, uint32_t a, uint32_t b) {
  int32_t best = -1;
  float best_distance = ImageFloat(base, kBestStart);
  uint32_t improvements = 0;
  for (uint32_t n = 0; n < kMaxPortals && Portal(base, n).polygon != 0; ++n) {
    if (crosses(ctx, base, n, a, b) == 0) continue;
    // Must be read before the next crosses call overwrites it; the sign is dropped because just
    // closeness to the plane matters.
    float distance = LoadF32(base, kPortalCrossDistance);
    if (distance < CollisionZero(base)) distance = -distance;
    if (distance < best_distance) {
      if (improvements != 0) Log()->warn("Stage rooms: the segment crosses portal {} as well", best);
      best = static_cast<int32_t>(n);
      best_distance = distance;
      ++improvements;
    } else {
      Log()->warn("Stage rooms: the segment crosses portal {} as well", n);
    }
  }
  return static_cast<uint32_t>(best);
}

// The two rooms match in either order. When several portals are crossed the last one wins; joined
// rooms whose portals are not crossed give -1 without a warning.
TB_GUEST_SIGNED_FUNCTION(FindPortalBetweenRooms, int32_t r1, int32_t r2, uint32_t a, uint32_t b) {
  int32_t best = -1;
  bool joined = false;
  for (uint32_t n = 0; n < kMaxPortals && Portal(base, n).polygon != 0; ++n) {
    const int32_t s1 = Portal(base, n).room1, s2 = Portal(base, n).room2;
    if (!((s1 == r1 && s2 == r2) || (s1 == r2 && s2 == r1))) continue;
    joined = true;
    if (crosses(ctx, base, n, a, b) == 0) continue;
    if (best >= 0) Log()->warn("Stage rooms: more than one portal between rooms {} and {} is crossed", r1, r2);
    best = static_cast<int32_t>(n);
  }
  if (best < 0 && !joined) Log()->warn("Stage rooms: no portal joins rooms {} and {}", r1, r2);
  return static_cast<uint32_t>(best);
}
