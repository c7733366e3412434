// Spherical interpolation between two keys and from the identity, with the
// linear fallbacks near the ends of the arc-cosine range.
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_quaternion/quaternion_internal.h"
#include "image_constants.h"

namespace {

using namespace tb;
using tb::quat::Q;

// Keys closer to opposite than this blend linearly towards the negated key;
// closer to equal than the other blend linearly.
constexpr uint32_t kOppositeThreshold = 0x82006498;
constexpr uint32_t kEqualThreshold = 0x82006494;

float angle_from_cosine(PPCContext& ctx, uint8_t* base, float d) {
  slots::AngleFromCosine.Call(ctx, base, d);
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace

// t takes the third position, so out comes in r6.
TB_GUEST_FUNCTION(QuaternionSlerp) {
  const auto [q0_at, q1_at, t, out] = QuaternionSlerpArgs::Read(ctx);
  Q q0 = quat::Load(View<Quaternion>(base, q0_at));
  Q q1 = quat::Load(View<Quaternion>(base, q1_at));
  float d = FusedMulAdd(q0.z, q1.z, FusedMulAdd(q0.y, q1.y, FusedMulAdd(q0.x, q1.x, q0.w * q1.w)));
  float one = ImageFloat(base, kConstAD8);
  float a, b;
  // Strict tests: NaN and both thresholds themselves take the spherical path.
  if (d < ImageFloat(base, kOppositeThreshold)) {
    a = one - t;
    b = -t;
  } else if (d > ImageFloat(base, kEqualThreshold)) {
    a = one - t;
    b = t;
  } else {
    float theta = angle_from_cosine(ctx, base, d);
    float k = one / quat::Sine(ctx, base, theta);
    a = quat::Sine(ctx, base, (one - t) * theta) * k;
    b = quat::Sine(ctx, base, t * theta) * k;
  }
  Q r{FusedMulAdd(b, q1.w, a * q0.w), FusedMulAdd(b, q1.x, a * q0.x),
      FusedMulAdd(b, q1.y, a * q0.y), FusedMulAdd(b, q1.z, a * q0.z)};
  quat::Store(View<Quaternion>(base, out), r);
}

// (q, t, out): out in r5.
TB_GUEST_FUNCTION(QuaternionSlerpAlt) {
  const auto [q_at, t, out] = QuaternionSlerpAltArgs::Read(ctx);
  Q q = quat::Load(View<Quaternion>(base, q_at));
  float one = ImageFloat(base, kConstAD8);
  // The identity's sign is chosen so the shorter arc is taken.
  float d = q.w, s = one;
  if (q.w < ImageFloat(base, kConstA80)) {
    d = -q.w;
    s = ImageFloat(base, kImageMinusOne);
  }
  float a, b;
  if (d < ImageFloat(base, kOppositeThreshold)) {
    a = -(one - t);
    b = t;
  } else if (d > ImageFloat(base, kEqualThreshold)) {
    a = one - t;
    b = t;
  } else {
    float theta = angle_from_cosine(ctx, base, d);
    float k = one / quat::Sine(ctx, base, theta);
    b = quat::Sine(ctx, base, t * theta) * k;
    a = quat::Sine(ctx, base, (one - t) * theta) * k;
  }
  Q r{FusedMulAdd(b, q.w, a * s), b * q.x, b * q.y, b * q.z};
  quat::Store(View<Quaternion>(base, out), r);
}

TB_GUEST_SIGNED_FUNCTION(QuaternionLog, uint32_t arg1, uint32_t out) {
  Q q = quat::Load(View<Quaternion>(base, arg1));
  float zero = ImageFloat(base, kConstA80);
  float theta = angle_from_cosine(ctx, base, q.w);
  float s = quat::Sine(ctx, base, theta);
  Q r{zero, zero, zero, zero};
  if (s != zero) {
    float k = theta / s;
    r = Q{zero, q.x * k, q.y * k, q.z * k};
  }
  quat::Store(View<Quaternion>(base, out), r);
}

TB_GUEST_SIGNED_FUNCTION(QuaternionExp, uint32_t v_address, uint32_t out) {
  const auto& v = View<Quaternion>(base, v_address);
  float x = v.x, y = v.y, z = v.z;  // w is not part of the vector
  float zero = ImageFloat(base, kConstA80);
  float theta = std::sqrt(quat::Dot3(x, y, z, x, y, z));
  Q r{ImageFloat(base, kConstAD8), zero, zero, zero};
  if (theta != zero) {
    float k = quat::Sine(ctx, base, theta) / theta;
    r = Q{quat::Cosine(ctx, base, theta), x * k, y * k, z * k};
  }
  quat::Store(View<Quaternion>(base, out), r);
}
