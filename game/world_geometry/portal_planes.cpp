// Portal planes, the orientation of each portal's two rooms, and the rooms'
// boxes from their vertices, their collision tiles and their portals.
#include <limits>

#include "world_geometry/room_data.h"
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// A portal's plane is derived from its polygon on each request: a unit normal plus the lowest and
// highest vertex position along it. OrientPortal uses this plane and the centres of the two rooms'
// boxes to settle which room comes first. The boxes come from ComputeRoomBounds, which overwrites
// them, and GrowRoomBoundsByPortals then widens them. So the boxes must be computed before they
// are widened or used to orient a portal.
constexpr uint32_t kPlaneMinStart = kConst6484;
constexpr uint32_t kPortalThickness = kConst368C;

// For a perfectly flat polygon lo and hi are equal; their difference measures how far the vertices
// stray from one plane.
struct Plane {
  float n[3];
  float lo, hi;
};

float dot(const float (&n)[3], float x, float y, float z) { return std::fma(x, n[0], std::fma(z, n[2], y * n[1])); }

Plane portal_plane(uint8_t* base, uint32_t portal) {
  const uint32_t poly = Portal(base, portal).polygon;
  // The first three vertices alone decide the direction, so the polygon needs at least three. If
  // they lie on one line the normal is zero, and lo and hi no longer tell sides apart.
  const Vec3 &v0 = PolygonVertex(base, poly, 0), &v1 = PolygonVertex(base, poly, 1), &v2 = PolygonVertex(base, poly, 2);
  const float a[3] = {v0.x - v1.x, v0.y - v1.y, v0.z - v1.z};
  const float b[3] = {v2.x - v1.x, v2.y - v1.y, v2.z - v1.z};
  // The normal is the cross product of the edges from v1 to v0 and from v1 to v2. With v1 at the
  // origin, v0 = (1, 0, 0) and v2 = (0, 1, 0), it is (0, 0, 1); the opposite winding flips it.
  float x = std::fma(a[1], b[2], -(a[2] * b[1]));
  float y = std::fma(a[2], b[0], -(a[0] * b[2]));
  float z = std::fma(a[0], b[1], -(a[1] * b[0]));
  const float len = std::sqrt(std::fma(x, x, std::fma(z, z, y * y)));
  // A zero-length normal stays zero.
  const float k = len != CollisionZero(base) ? CollisionUnit(base) / len : len;
  Plane p{{x * k, y * k, z * k}, ImageFloat(base, kPlaneMinStart), ImageFloat(base, kConst6774)};
  const int32_t n = PolygonCount(base, poly);
  for (int32_t i = 0; i < n; ++i) {
    const Vec3& v = PolygonVertex(base, poly, static_cast<uint32_t>(i));
    const float d = dot(p.n, v.x, v.y, v.z);
    if (p.lo > d) p.lo = d;
    if (d > p.hi) p.hi = d;
  }
  return p;
}

// A plain cast of NaN or of a value outside the integer range is undefined in C++, so these cases
// are settled first. Others are cut towards zero: 3.9 gives 3 and -3.9 gives -3.
int32_t truncate_saturating(float v) {
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(GetPortalPlane, uint32_t arg1, uint32_t plane_address) {
  const Plane p = portal_plane(base, arg1);
  auto& plane = View<PortalPlane>(base, plane_address);
  plane.normal.x = p.n[0];
  plane.normal.y = p.n[1];
  plane.normal.z = p.n[2];
  plane.low = p.lo;
  plane.high = p.hi;
}

// Works from the rooms' boxes, which must be filled in before. A portal thicker than the limit is
// logged but still handled.
TB_GUEST_SIGNED_FUNCTION(OrientPortal, uint32_t portal) {
  auto e = Portal(base, portal);
  const float half = ImageFloat(base, kImageHalf);
  auto centre = [&](uint8_t room) {
    const auto& r = Room(base, room);
    return std::array<float, 3>{half * (r.box_min[0] + r.box_max[0]), half * (r.box_min[1] + r.box_max[1]),
                                half * (r.box_min[2] + r.box_max[2])};
  };
  const auto a = centre(e.room1), b = centre(e.room2);
  const Plane p = portal_plane(base, portal);
  if (p.hi - p.lo > ImageFloat(base, kPortalThickness))
    Log()->warn("Stage rooms: portal {} is {} thick", portal, p.hi - p.lo);
  // The normal should lead from room1 to room2, which is what lets the crossing test name the
  // first room's side. The rooms are swapped when both centres lie clearly on the wrong sides;
  // with a centre between lo and hi the order stays.
  if (dot(p.n, a[0], a[1], a[2]) > p.hi && dot(p.n, b[0], b[1], b[2]) < p.lo) {
    const uint8_t first = e.room1;
    e.room1 = e.room2;
    e.room2 = first;
    StorePortal(base, portal, e);
  }
}

TB_GUEST_SIGNED_FUNCTION(ComputeRoomBounds, uint32_t room) {
  // The room block places its table at any offset: read and written bytewise.
  const uint32_t entry = Load32(base, kRoomTable) + 24 * room;
  const auto e = ReadRecord<RoomTableEntry>(base, entry);
  auto& r = Room(base, room);
  if (e.block_a == 0) {
    // A room without geometry of its own takes the box of its tiles.
    if (static_cast<int32_t>(room) < static_cast<int32_t>(Load32(base, kCollisionRoomCount)) &&
        Load32(base, kRoomFirstTile + 4 * room) != 0) {
      // Six signed 16-bit values per room: the three minimums, then the three maximums 6 bytes
      // further on.
      const uint32_t box = kRoomTileBox + 12 * room;
      for (uint32_t i = 0; i < 3; ++i) {
        const int16_t lo = static_cast<int16_t>(Load16(base, box + 2 * i));
        const int16_t hi = static_cast<int16_t>(Load16(base, box + 6 + 2 * i));
        r.box_min[i] = static_cast<float>(lo);
        r.box_max[i] = static_cast<float>(hi);
        // The entry's origin becomes the middle of the box. The sum is taken in 32 bits so that
        // two 16-bit values cannot overflow, and the division cuts towards zero: -3 and 0 give -1.
        StoreF32(base, entry + static_cast<uint32_t>(offsetof(RoomTableEntry, origin)) + 4 * i,
                 static_cast<float>((int32_t{lo} + int32_t{hi}) / 2));
      }
    } else {
      Log()->warn("Stage rooms: room {} has neither geometry nor collision tiles", room);
    }
    return;
  }
  // The box starts inside out so that the vertices can pull it into shape; a room with no vertex
  // bytes keeps it that way.
  int32_t lo[3] = {32767, 32767, 32767}, hi[3] = {-32767, -32767, -32767};
  const uint32_t start = r.vertices, end = start + r.vertex_bytes;
  for (uint32_t v = start; v < end; v += 28) {
    for (uint32_t i = 0; i < 3; ++i) {
      const float c = LoadF32(base, v + 4 * i);
      // Limits are held as whole numbers cut towards zero, so a vertex at -3.7 gives a minimum of
      // -3.
      if (static_cast<float>(lo[i]) > c) lo[i] = truncate_saturating(c);
      if (static_cast<float>(hi[i]) < c) hi[i] = truncate_saturating(c);
    }
  }
  for (uint32_t i = 0; i < 3; ++i) {
    // Vertices are relative to the room's origin, so it is added here; the tile box above is used
    // without it.
    r.box_min[i] = static_cast<float>(lo[i]) + e.origin[i];
    r.box_max[i] = static_cast<float>(hi[i]) + e.origin[i];
  }
}

// Only widens the box. The table must end with an entry without a polygon, which is what stops the
// scan.
TB_GUEST_SIGNED_FUNCTION(GrowRoomBoundsByPortals, uint32_t room) {
  auto& r = Room(base, room);
  for (uint32_t p = 0; Portal(base, p).polygon != 0; ++p) {
    const auto& e = Portal(base, p);
    if (e.room1 != room && e.room2 != room) continue;
    const uint32_t poly = e.polygon;
    const int32_t n = PolygonCount(base, poly);
    for (int32_t i = 0; i < n; ++i) {
      const Vec3& v = PolygonVertex(base, poly, static_cast<uint32_t>(i));
      const float c[3] = {v.x, v.y, v.z};
      for (int k = 0; k < 3; ++k) {
        if (c[k] < r.box_min[k]) r.box_min[k] = c[k];
        if (r.box_max[k] < c[k]) r.box_max[k] = c[k];
      }
    }
  }
}
