// Ground-plane proximity of rays and segments to a point, and the shot
// spread by distance band.
#include "active_objects/proximity.h"
#include "image_constants.h"

using namespace tb;
namespace {

// Tests in the ground plane, ignoring height, whether a ray passes within a radius of a point; the
// segment test first rejects by a square, then reuses the ray test. A direction with no ground
// component becomes a plain distance check at the start point. The spread lookup is separate and
// turns a distance value into a table entry.
uint32_t ray_passes_near(const uint8_t* base, uint32_t start, uint32_t dir, uint32_t point, float radius) {
  const auto& start_v = View<Vec3>(base, start);
  const auto& dir_v = View<Vec3>(base, dir);
  const auto& point_v = View<Vec3>(base, point);
  const float zero = ImageFloat(base, kConstA80);
  const float dx = point_v.x - start_v.x;
  const float dz = point_v.z - start_v.z;
  const float ux = dir_v.x, uz = dir_v.z;
  const float dist2 = dx * dx + dz * dz;
  if (ux == zero && uz == zero) return radius * radius >= dist2 ? 1 : 0;
  const float dot = uz * dz + ux * dx;
  if (!(dot > zero)) return 0;
  const float len2 = ux * ux + uz * uz;
  // Squares avoid a root and let the direction have any length. Direction (2, 0), offset (3, 1)
  // and radius 1 give 36 >= 4 * 9, so touching counts as passing.
  return dot * dot >= len2 * (dist2 - radius * radius) ? 1 : 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(RayPassesNearPointXZ, uint32_t start, uint32_t dir, uint32_t point, float radius) {
  return ray_passes_near(base, start, dir, point, radius);
}

TB_GUEST_SIGNED_FUNCTION(SegmentPassesNearPointXZ, uint32_t a, uint32_t b, uint32_t point, float r) {
  auto& b_v = View<Vec3>(base, b);
  auto& a_v = View<Vec3>(base, a);
  auto& point_v = View<Vec3>(base, point);
  const float px = point_v.x, pz = point_v.z;
  const float ax = a_v.x, az = a_v.z;
  const float bx = b_v.x, bz = b_v.z;
  // Square rejection first: most segments lie well away from the point.
  if ((ax <= px - r && bx <= px - r) || (ax >= px + r && bx >= px + r) || (az <= pz - r && bz <= pz - r) ||
      (az >= pz + r && bz >= pz + r)) {
    return 0;
  }
  GuestFrame frame(ctx, 16);
  const uint32_t dir = frame.locals();
  auto& dir_v = View<Vec3>(base, dir);
  dir_v.x = bx - ax;
  dir_v.y = ImageFloat(base, kConstA80);
  dir_v.z = bz - az;
  return slots::RayPassesNearPointXZ.Call(ctx, base, a, dir, point, r);
}

TB_GUEST_SIGNED_FUNCTION(AimSpreadForDistance, float s) {
  unsigned band = 0;
  while (band < 4 && !(s > ImageFloat(base, kConst3C10 + 4 * band))) ++band;
  // Four thresholds select five spreads and must descend: a value above the first takes entry 0,
  // one above none takes entry 4.
  return ImageFloat(base, kAimSpreadValues + 4 * band);
}

