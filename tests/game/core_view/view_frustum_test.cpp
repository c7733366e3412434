#include <cmath>

#include "view_bench.h"

namespace {

// A view with tan v = 0.5 and tan h = 0.75, both exact: Sy = Sx = 1/256,
// half extent 192 x 128, origin (20, 10).
class ViewFrustumTest : public tb::test::ViewBench {
 protected:
  static constexpr float kOx = 20, kOy = 10, kHw = 192, kHh = 128, kScale = 1.0f / 256;
  static constexpr uint32_t kCentre = 0x82E30000;
  static constexpr uint32_t kRect = 0x82E30010;

  void SetUp() override {
    ViewBench::SetUp();
    SetViewScales(kOx, kOy, kHw, kHh, kScale, kScale);
  }

  bool InFrustum(F3 centre, float radius) {
    WriteVec3(kCentre, centre);
    return Call(tb::slots::PlaneSideTest, {kCentre}, {radius}).u32() != 0;
  }
  bool InRect(F3 centre, float radius, float x0, float y0, float x1, float y1) {
    WriteVec3(kCentre, centre);
    WriteF32(kRect, x0);
    WriteF32(kRect + 4, y0);
    WriteF32(kRect + 8, x1);
    WriteF32(kRect + 12, y1);
    // The rectangle is the third argument, after the radius.
    return Call(tb::slots::ClosestPointsBetweenSegments, {kCentre, 0xBAD0BAD0, kRect}, {radius}).u32() != 0;
  }

  struct SphereCase {
    F3 centre;
    float radius;
    bool visible;
  };
  // The edge cases of a camera at the origin looking down -z, in view space.
  static constexpr SphereCase kViewSpaceCases[] = {
      {{7.5f, 0, -10}, 0.1f, true},   {{8.5f, 0, -10}, 0.1f, false},
      {{-7.5f, 0, -10}, 0.1f, true},  {{-8.5f, 0, -10}, 0.1f, false},
      {{0, 4.5f, -10}, 0.1f, true},   {{0, 5.5f, -10}, 0.1f, false},
      {{0, -4.5f, -10}, 0.1f, true},  {{0, -5.5f, -10}, 0.1f, false},
      {{0, 0, 0.5f}, 1.0f, true},     // reaches in front of the camera
      {{0, 0, 1.5f}, 1.0f, false},    // wholly behind it
      {{0, 0, 1.0f}, 1.0f, true},     // just touching counts as visible
      {{0, 0, -1e6f}, 1.0f, true},    // no far plane
      {{9.0f, 0, -10}, 1.5f, true},   // the centre outside, the radius reaching in
  };
};

TEST_F(ViewFrustumTest, PlanesOfACameraAtTheOrigin) {
  Call(tb::slots::ComputePlayerViewData);
  const float cv = 1 / std::sqrt(1.25f), sv = 0.5f * cv;
  const float ch = 1 / std::sqrt(1.5625f), sh = 0.75f * ch;
  const auto& f = frustum();
  const struct {
    const tb::Vec3& n;
    F3 want;
  } normals[] = {{f.bottom_normal, {0, -cv, sv}},
                 {f.top_normal, {0, cv, sv}},
                 {f.right_normal, {ch, 0, sh}},
                 {f.left_normal, {-ch, 0, sh}}};
  for (const auto& n : normals) {
    EXPECT_NEAR(n.n.x, n.want.x, 1e-7);
    EXPECT_NEAR(n.n.y, n.want.y, 1e-7);
    EXPECT_NEAR(n.n.z, n.want.z, 1e-7);
  }
  for (float d : {f.top_distance, f.bottom_distance, f.left_distance, f.right_distance, f.camera_depth})
    EXPECT_EQ(d, 0.0f);
}

TEST_F(ViewFrustumTest, SpheresAgainstACameraAtTheOrigin) {
  Call(tb::slots::ComputePlayerViewData);
  for (const auto& c : kViewSpaceCases)
    EXPECT_EQ(InFrustum(c.centre, c.radius), c.visible)
        << c.centre.x << " " << c.centre.y << " " << c.centre.z;
}

// The camera at (100, 0, 50) looking along world -x: view-space point
// (a, b, c) lies at P + a x-axis + b y-axis + c z-axis.
TEST_F(ViewFrustumTest, SpheresAgainstATurnedAndMovedCamera) {
  const F3 x_axis{0, 0, -1}, y_axis{0, 1, 0}, z_axis{1, 0, 0}, p{100, 0, 50};
  SetCamera(x_axis, y_axis, z_axis, p);
  Call(tb::slots::ComputePlayerViewData);
  EXPECT_EQ(frustum().camera_depth, 100.0f);
  for (const auto& c : kViewSpaceCases) {
    const F3 world{p.x + c.centre.x * x_axis.x + c.centre.y * y_axis.x + c.centre.z * z_axis.x,
                   p.y + c.centre.x * x_axis.y + c.centre.y * y_axis.y + c.centre.z * z_axis.y,
                   p.z + c.centre.x * x_axis.z + c.centre.y * y_axis.z + c.centre.z * z_axis.z};
    EXPECT_EQ(InFrustum(world, c.radius), c.visible)
        << c.centre.x << " " << c.centre.y << " " << c.centre.z;
  }
}

// The whole view as the rectangle gives the frustum's planes, with no
// frustum computed at all beyond the camera depth.
TEST_F(ViewFrustumTest, WholeViewRectangleMatchesTheFrustum) {
  Call(tb::slots::ComputePlayerViewData);
  for (const auto& c : kViewSpaceCases)
    EXPECT_EQ(InRect(c.centre, c.radius, kOx, kOy, kOx + 2 * kHw, kOy + 2 * kHh), c.visible)
        << c.centre.x << " " << c.centre.y << " " << c.centre.z;
}

TEST_F(ViewFrustumTest, HalvesOfTheScreen) {
  Call(tb::slots::ComputePlayerViewData);
  const float right_half[] = {kOx + kHw, kOy, kOx + 2 * kHw, kOy + 2 * kHh};
  const float upper_half[] = {kOx, kOy, kOx + 2 * kHw, kOy + kHh};
  const struct {
    const float* rect;
    F3 centre;
    bool visible;
  } cases[] = {
      {right_half, {-0.5f, 0, -10}, false}, {right_half, {0.5f, 0, -10}, true},
      {upper_half, {0, 0.5f, -10}, true},   {upper_half, {0, -0.5f, -10}, false},
      {right_half, {0.5f, 0, 10}, false},  // behind the camera
      {right_half, {-0.1f, 0, -10}, true},  // just touching the middle edge
  };
  for (const auto& c : cases)
    EXPECT_EQ(InRect(c.centre, 0.1f, c.rect[0], c.rect[1], c.rect[2], c.rect[3]), c.visible)
        << c.centre.x << " " << c.centre.y << " " << c.centre.z;
}

}  // namespace
