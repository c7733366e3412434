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
      {{0, 0, 0}, 0.0f, true},        // a point at the eye lies on every plane
  };

  // Two lenses of those angles, the second with a scale of its own on each axis.
  struct Lens {
    float hw, hh, sx, sy;
  };
  static constexpr Lens kLenses[] = {{kHw, kHh, kScale, kScale}, {96, 256, 1.0f / 128, 1.0f / 512}};
  void SetLens(const Lens& l) { SetViewScales(kOx, kOy, l.hw, l.hh, l.sx, l.sy); }

  // A camera's axes and position; a view-space point (a, b, c) lies at
  // P + a x-axis + b y-axis + c z-axis.
  struct Frame {
    F3 x_axis, y_axis, z_axis, p;
  };
  static constexpr Frame kAtTheOrigin{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  // At (100, 30, 50) looking along world -x.
  static constexpr Frame kTurnedAndMoved{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {100, 30, 50}};
  void SetFrame(const Frame& f) { SetCamera(f.x_axis, f.y_axis, f.z_axis, f.p); }
  static F3 World(const Frame& f, F3 v) {
    return {f.p.x + v.x * f.x_axis.x + v.y * f.y_axis.x + v.z * f.z_axis.x,
            f.p.y + v.x * f.x_axis.y + v.y * f.y_axis.y + v.z * f.z_axis.y,
            f.p.z + v.x * f.x_axis.z + v.y * f.y_axis.z + v.z * f.z_axis.z};
  }
};

TEST_F(ViewFrustumTest, PlanesOfACameraAtTheOrigin) {
  const float cv = 1 / std::sqrt(1.25f), sv = 0.5f * cv;
  const float ch = 1 / std::sqrt(1.5625f), sh = 0.75f * ch;
  for (const Lens& lens : kLenses) {
    SetLens(lens);
    Call(tb::slots::ComputePlayerViewData);
    const auto& f = frustum();
    const struct {
      const tb::Vec3& n;
      F3 want;
    } normals[] = {{f.bottom_normal, {0, -cv, sv}},
                   {f.top_normal, {0, cv, sv}},
                   {f.right_normal, {ch, 0, sh}},
                   {f.left_normal, {-ch, 0, sh}}};
    for (const auto& n : normals) {
      EXPECT_NEAR(n.n.x, n.want.x, 1e-7) << lens.hw;
      EXPECT_NEAR(n.n.y, n.want.y, 1e-7) << lens.hw;
      EXPECT_NEAR(n.n.z, n.want.z, 1e-7) << lens.hw;
    }
    for (float d : {f.top_distance, f.bottom_distance, f.left_distance, f.right_distance, f.camera_depth})
      EXPECT_EQ(d, 0.0f);
  }
}

TEST_F(ViewFrustumTest, SpheresAgainstACameraAtTheOrigin) {
  Call(tb::slots::ComputePlayerViewData);
  for (const auto& c : kViewSpaceCases)
    EXPECT_EQ(InFrustum(c.centre, c.radius), c.visible)
        << c.centre.x << " " << c.centre.y << " " << c.centre.z;
}

TEST_F(ViewFrustumTest, SpheresAgainstATurnedAndMovedCamera) {
  SetFrame(kTurnedAndMoved);
  for (const Lens& lens : kLenses) {
    SetLens(lens);
    Call(tb::slots::ComputePlayerViewData);
    EXPECT_EQ(frustum().camera_depth, 100.0f);
    for (const auto& c : kViewSpaceCases)
      EXPECT_EQ(InFrustum(World(kTurnedAndMoved, c.centre), c.radius), c.visible)
          << c.centre.x << " " << c.centre.y << " " << c.centre.z << " lens " << lens.hw;
  }
}

// The whole view as the rectangle gives the frustum's planes, with no
// frustum computed at all beyond the camera depth.
TEST_F(ViewFrustumTest, WholeViewRectangleMatchesTheFrustum) {
  for (const Frame* frame : {&kAtTheOrigin, &kTurnedAndMoved})
    for (const Lens& lens : kLenses) {
      SetFrame(*frame);
      SetLens(lens);
      Call(tb::slots::ComputePlayerViewData);
      for (const auto& c : kViewSpaceCases)
        EXPECT_EQ(InRect(World(*frame, c.centre), c.radius, kOx, kOy, kOx + 2 * lens.hw, kOy + 2 * lens.hh),
                  c.visible)
            << c.centre.x << " " << c.centre.y << " " << c.centre.z << " camera " << frame->p.x << " lens "
            << lens.hw;
    }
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
