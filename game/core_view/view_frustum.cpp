// The world-space side planes of the current view and the sphere tests
// against them. There is no far plane, and a sphere that just touches a
// plane counts as visible.
#include "core_view/side_plane.h"
#include "core_view/view.h"

namespace {

using namespace tb;
using namespace tb::view_detail;

struct Float3 {
  float x, y, z;
};

Float3 load(const Vec3& v) { return {v.x, v.y, v.z}; }
Float3 row(const Matrix4x4& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }
void store(Vec3& v, const Float3& f) {
  v.x = f.x;
  v.y = f.y;
  v.z = f.z;
}

float dot(const Float3& a, const Float3& b) {
  return FusedMulAdd(a.z, b.z, FusedMulAdd(a.y, b.y, a.x * b.x));
}

// The camera's frame: its axes and position in world space.
struct Camera {
  Float3 axis[3];
  Float3 position;
};
Camera load_camera(uint8_t* base) {
  const auto& m = CurrentPlayerView(base).camera.at(base);
  return {{row(m, 0), row(m, 1), row(m, 2)}, row(m, 3)};
}

// A view-space normal (a, b, c) in world space.
Float3 to_world(const Camera& camera, float a, float b, float c) {
  const Float3 (&r)[3] = camera.axis;
  return {FusedMulAdd(c, r[2].x, FusedMulAdd(b, r[1].x, a * r[0].x)),
          FusedMulAdd(c, r[2].y, FusedMulAdd(b, r[1].y, a * r[0].y)),
          FusedMulAdd(c, r[2].z, FusedMulAdd(b, r[1].z, a * r[0].z))};
}


// A sphere lies wholly outside the plane through the camera with world
// normal n when n . centre > n . position + radius.
bool outside(const Camera& camera, const Float3& n, const Float3& centre, float radius) {
  return dot(n, centre) > dot(n, camera.position) + radius;
}

bool behind_camera(uint8_t* base, const Float3& centre, float radius) {
  const auto& m = CurrentPlayerView(base).camera.at(base);
  const float depth = View<ViewFrustum>(base, kViewFrustum).camera_depth;
  return dot(row(m, 2), centre) > depth + radius;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ComputePlayerViewData) {
  const auto& view = CurrentPlayerView(base);
  const float zero = ImageFloat(base, kConstA80);
  const SidePlane v = SidePlaneOf(base, static_cast<float>(view.half_height) * view.scale_y);
  const SidePlane h = SidePlaneOf(base, static_cast<float>(view.half_width) * view.scale_x);
  const Camera camera = load_camera(base);

  const Float3 bottom = to_world(camera, zero, -v.c, v.s);
  const Float3 top = to_world(camera, zero, v.c, v.s);
  const Float3 right = to_world(camera, h.c, zero, h.s);
  const Float3 left = to_world(camera, -h.c, zero, h.s);

  auto& frustum = View<ViewFrustum>(base, kViewFrustum);
  store(frustum.bottom_normal, bottom);
  frustum.top_distance = dot(top, camera.position);
  frustum.camera_depth = dot(camera.axis[2], camera.position);
  store(frustum.right_normal, right);
  store(frustum.top_normal, top);
  frustum.left_distance = dot(left, camera.position);
  frustum.right_distance = dot(right, camera.position);
  store(frustum.left_normal, left);
  frustum.bottom_distance = dot(bottom, camera.position);
}

TB_GUEST_SIGNED_FUNCTION(PlaneSideTest, uint32_t centre_at,
                         float radius) {
  const Float3 centre = load(View<Vec3>(base, centre_at));
  const auto& f = View<ViewFrustum>(base, kViewFrustum);
  const auto beyond = [&](const Vec3& normal, float distance) {
    return dot(load(normal), centre) > distance + radius;
  };
  const bool hidden = behind_camera(base, centre, radius) ||
                      beyond(f.left_normal, f.left_distance) ||
                      beyond(f.right_normal, f.right_distance) ||
                      beyond(f.top_normal, f.top_distance) ||
                      beyond(f.bottom_normal, f.bottom_distance);
  return hidden ? 0 : 1;
}

// The side planes through the rectangle's edges, in screen units.
TB_GUEST_SIGNED_FUNCTION(ClosestPointsBetweenSegments, uint32_t centre_at,
                         float radius,
                         uint32_t rect) {
  const Float3 centre = load(View<Vec3>(base, centre_at));
  const auto& r = View<Vec4>(base, rect);  // x0, y0, x1, y1
  const float x0 = r.x, y0 = r.y, x1 = r.z, y1 = r.w;
  const float zero = ImageFloat(base, kConstA80);

  if (behind_camera(base, centre, radius)) {
    // Behind the eye: nothing of it is on screen.
    return 0;
  }
  const auto& view = CurrentPlayerView(base);
  const float ox = view.origin_x, oy = view.origin_y;
  const float hw = view.half_width, hh = view.half_height;
  const float sx = view.scale_x, sy = view.scale_y;
  const Camera camera = load_camera(base);

  const SidePlane left = SidePlaneOf(base, ((x0 - ox) - hw) * sx);
  const SidePlane right = SidePlaneOf(base, ((x1 - ox) - hw) * sx);
  const SidePlane top = SidePlaneOf(base, (hh - (y0 - oy)) * sy);
  const SidePlane bottom = SidePlaneOf(base, (hh - (y1 - oy)) * sy);
  const bool hidden = outside(camera, to_world(camera, -left.c, zero, -left.s), centre, radius) ||
                      outside(camera, to_world(camera, right.c, zero, right.s), centre, radius) ||
                      outside(camera, to_world(camera, zero, top.c, top.s), centre, radius) ||
                      outside(camera, to_world(camera, zero, -bottom.c, -bottom.s), centre, radius);
  return hidden ? 0 : 1;
}
