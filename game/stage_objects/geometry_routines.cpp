// Small geometry routines of the object code: a model's extent along a world
// axis over all its box nodes, that extent on the screen, the rotation about
// an arbitrary axis, unit vectors and the pose that faces a direction.
#include <cmath>

#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"

using namespace tb;

namespace {

// Boxes of a model are projected onto a world axis and merged into one high and one low value,
// which ProjectExtentToScreen can carry to screen coordinates. Separately, OrientationFromVector
// turns a direction into a rotation matrix, and SetObjectPoseFromDirection scales that matrix,
// poses the object with it and lifts the object by its model's lowest y. Inputs and results pass
// through guest addresses, with scratch vectors and matrices in a guest stack frame.
constexpr uint8_t kBoxKind = 10;
constexpr uint32_t kNodeLimit = 4096;  // nodes of one model at most

// Rounds once, so the last bit can differ from a separate multiply and add.
float fused(float a, float b, float c) { return static_cast<float>(std::fma(a, b, c)); }

// Finds the box's extreme along one world axis without trying eight corners. Each local axis has a
// low and a high bound side by side, and the sign of its matrix entry decides which one counts:
// with entry -2 and bounds 1 and 3, the largest uses 1 for -2 and the smallest uses 3 for -6. The
// translation is added by the caller.
float project(const uint8_t* base, uint32_t box, uint32_t m, uint32_t c, bool largest) {
  const float threshold = ImageFloat(base, kConstA80);
  const auto pick = [&](float e, uint32_t at) { return LoadF32(base, box + at + ((largest ? e > threshold : e < threshold) ? 4 : 0)); };
  const float e0 = LoadF32(base, m + c), e1 = LoadF32(base, m + 16 + c), e2 = LoadF32(base, m + 32 + c);
  float s = pick(e0, 4) * e0;
  s = fused(pick(e1, 12), e1, s);
  return fused(pick(e2, 20), e2, s);
}

// The three parts of a vector scaled to unit length; a zero vector stays zero.
void unit(const uint8_t* base, float& x, float& y, float& z) {
  const float len = std::sqrt(fused(y, y, fused(x, x, z * z)));
  if (!(len > 0.0f)) return;
  const float inv = ImageFloat(base, kConstAD8) / len;
  x *= inv, y *= inv, z *= inv;
}

float angle(PPCContext& ctx, uint8_t* base, float s, float c) {
  slots::AngleOfVector2.Call(ctx, base, s, c);
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace

// An axis other than 0 or 1 means z. If no box node yields a matrix, the words at hi_at and lo_at
// keep what the caller had there.
TB_GUEST_SIGNED_FUNCTION(ModelAxisExtent, uint32_t model, uint32_t hi_at, uint32_t lo_at, uint32_t axis) {
  const uint32_t c = axis == 0 ? 0 : axis == 1 ? 4 : 8;
  const uint32_t header = View<ModelRecord>(base, model).header.get();
  bool first = true;
  uint32_t node = header != 0 ? Load32(base, header) : 0;
  for (uint32_t n = 0; node != 0 && n < kNodeLimit; ++n) {
    const uint32_t box = View<ModelNode>(base, node).data.get();
    if (View<ModelNode>(base, node).kind == kBoxKind && box != 0) {
      const uint32_t m = slots::ModelPartMatrix.Call(ctx, base, model, node, 0u);
      if (m != 0) {
        const float t = LoadF32(base, m + 48 + c);
        const float hi = t + project(base, box, m, c, true), lo = project(base, box, m, c, false) + t;
        // The first box overwrites both words, so the caller need not prepare them; later boxes
        // only widen the range.
        if (first || LoadF32(base, hi_at) < hi) StoreF32(base, hi_at, hi);
        if (first || LoadF32(base, lo_at) > lo) StoreF32(base, lo_at, lo);
        first = false;
      }
    }
    // Depth first: the child, else the sibling, else the nearest ancestor's sibling. For a root A
    // with children B and C the order is A, B, C, and climbing past A leaves node 0, which ends
    // the walk.
    uint32_t next = View<ModelNode>(base, node).first_child.get();
    while (next == 0 && node != 0) {
      next = View<ModelNode>(base, node).next_sibling.get();
      if (next == 0) node = View<ModelNode>(base, node).parent.get();
    }
    node = next;
  }
}

TB_GUEST_SIGNED_FUNCTION(TwoPassObjectStep, uint32_t model, uint32_t arg2, uint32_t arg3, uint32_t yhi, uint32_t ylo) {
  slots::ModelAxisExtent.Call(ctx, base, model, arg2, arg3, 0u);
  slots::ModelAxisExtent.Call(ctx, base, model, yhi, ylo, 1u);
}

TB_GUEST_SIGNED_FUNCTION(ProjectExtentToScreen, uint32_t p, uint32_t x, uint32_t y, uint32_t a, uint32_t b) {
  GuestFrame frame(ctx, 32);
  const uint32_t point = frame.locals(), screen = point + 16;
  auto& at = View<Vec3>(base, point);
  const auto& shown = View<Vec2>(base, screen);
  // Every call reuses the same two scratch points, so the result must be copied out of shown
  // before the next call.
  const auto proj = [&](float px, float py, float pz) {
    at.x = px, at.y = py, at.z = pz;
    slots::ViewPointToScreen.Call(ctx, base, point, screen);
  };
  const auto& from = View<Vec3>(base, p);
  const auto& xs = View<Vec2>(base, x);
  const auto& ys = View<Vec2>(base, y);
  auto& first = View<Vec2>(base, a);
  auto& second = View<Vec2>(base, b);
  const float px = from.x, py = from.y, pz = from.z;
  proj(xs.x, py, pz);
  first.x = shown.x;
  proj(xs.y, py, pz);
  second.x = shown.x;
  // The y pair is crossed, unlike the x pair: first takes ys.y and second takes ys.x.
  proj(px, ys.y, pz);
  first.y = shown.y;
  proj(px, ys.x, pz);
  second.y = shown.y;
}

TB_GUEST_SIGNED_FUNCTION(ObjectGeometryLeaf, uint32_t out, double float1, double float2, double float3, double float4) {
  const float a = static_cast<float>(float1) * ImageFloat(base, kGeometryAngleUnit);
  float nx = static_cast<float>(float2), ny = static_cast<float>(float3), nz = static_cast<float>(float4);
  const float len = std::sqrt(fused(nz, nz, fused(nx, nx, ny * ny)));
  const float one = ImageFloat(base, kConstAD8);
  // Only the upper 3x3 entries are written below, so the last row and column come from this
  // identity.
  slots::MatrixIdentity.Call(ctx, base, out);
  // No axis, no turn: the identity stands.
  if (!(len > 0.0f)) return;
  const float inv = one / len;
  nx *= inv, ny *= inv, nz *= inv;
  // For the axis (0, 0, 1) and a quarter turn, s is 1 and c is 0, so row 0 becomes (0, 1, 0) and
  // row 1 (-1, 0, 0).
  const float s = std::sin(a), c = std::cos(a), t = one - c;
  const float xy = (t * nx) * ny, xz = (t * nx) * nz, yz = (t * ny) * nz;
  const float sx = s * nx, sy = s * ny, sz = s * nz;
  auto& m = View<Matrix4x4>(base, out).m;
  m[2][1] = yz - sx;
  m[1][2] = yz + sx;
  m[2][0] = xz + sy;
  m[0][2] = xz - sy;
  m[1][0] = xy - sz;
  m[0][1] = xy + sz;
  const float xx = nx * nx, yy = ny * ny, zz = nz * nz;
  m[0][0] = fused(one - xx, c, xx);
  m[1][1] = fused(one - yy, c, yy);
  m[2][2] = fused(one - zz, c, zz);
}

TB_GUEST_SIGNED_FUNCTION(FloatAt12, uint32_t arg1) { return LoadF32(base, arg1 + 12); }

TB_GUEST_SIGNED_FUNCTION(OrientationFromVector, uint32_t d, uint32_t out) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const auto& dir = View<Vec3>(base, d);
  float nx = dir.x, ny = dir.y, nz = dir.z;
  if (nx == zero && ny == zero && nz == zero) ny = one;  // no direction: face up, as a vertical one does
  unit(base, nx, ny, nz);
  GuestFrame frame(ctx, 224);
  const uint32_t w = frame.locals(), r = w + 16, ym = w + 80, xm = w + 144;
  auto& wv = View<Vec3>(base, w);
  float yaw;
  // A vertical direction has no horizontal length to divide by, so its yaw is fixed here.
  if (nx == zero && nz == zero) {
    wv.x = zero, wv.y = zero, wv.z = ny;
    yaw = angle(ctx, base, one, zero);
  } else {
    // Builds a unit vector at right angles to the direction: (0, 0.6, 0.8) gives h 0.8 and w (0,
    // -0.8, 0.6).
    const float h = std::sqrt(fused(nz, nz, nx * nx));
    const float t = one / h, a = nx * t, b = nz * t;
    wv.x = a * ny, wv.y = -h, wv.z = ny * b;
    yaw = angle(ctx, base, b, -a);
  }
  slots::MatrixRotationY.Call(ctx, base, -yaw, r);
  // Turns w in place to take the yaw out, so the pitch can be read from its x and y afterwards.
  slots::MatrixRotateVector.Call(ctx, base, r, w);
  const float pitch = angle(ctx, base, wv.x, wv.y);
  slots::MatrixRotationY.Call(ctx, base, static_cast<float>(yaw - ImageFloat(base, kImageHalfPi)), ym);
  slots::MatrixRotationX.Call(ctx, base, static_cast<float>(ImageFloat(base, kConst2EC8) - pitch), xm);
  slots::MatrixMultiplyAlt.Call(ctx, base, ym, xm, out);
}

TB_GUEST_SIGNED_FUNCTION(SetObjectPoseFromDirection, uint32_t object, uint32_t point, uint32_t triangle,
                         uint32_t direction) {
  auto& obj = View<ObjectRecord>(base, object);
  GuestFrame frame(ctx, 64);
  const uint32_t m = frame.locals();
  slots::OrientationFromVector.Call(ctx, base, direction, m);
  const uint32_t instance = obj.model;
  slots::MatrixScale3x3.Call(ctx, base,
                             instance != 0 ? View<ModelRecord>(base, instance).scale.get() : ImageFloat(base, kConstAD8), m);
  slots::SetObjectPose.Call(ctx, base, object, point, m, triangle);
  // Moves the stored point along the vector at +40 by minus y_min: with y_min -2, vector (0, 1, 0)
  // and point height 5, the height becomes 7. Without bounds the pose stays as set.
  if (const uint32_t box = slots::ObjectModelQuery.Call(ctx, base, object); box != 0) {
    const float ymin = View<ModelBounds>(base, box).y_min;
    for (uint32_t k = 0; k < 3; ++k)
      StoreF32(base, object + 88 + 4 * k, fused(-ymin, LoadF32(base, object + 40 + 4 * k), LoadF32(base, point + 4 * k)));
  }
  slots::ObjectMatrixStep.Call(ctx, base, object);
}
