// Rotations that look along a direction with a roll about it, the world's y
// axis as the reference up.
#include "core_quaternion/quaternion.h"
#include "core_quaternion/quaternion_internal.h"
#include "core_vector/vector.h"
#include "image_constants.h"
#include "core_vector/vector_parts.h"

namespace {

using namespace tb;

// An orthonormal basis for one direction and roll. When vertical is set, the three axes are still
// zero and must not be used; write_axes checks the flag first.
struct Axes {
  float x[3], y[3], z[3];
  bool vertical;
};

// d is a unit vector. A vertical d has no horizontal part to turn about and
// gives the identity.
Axes roll_axes(PPCContext& ctx, uint8_t* base, float angle, const float d[3]) {
  Axes ax{};
  float s = quat::Sine(ctx, base, angle);
  float c = quat::Cosine(ctx, base, angle);
  // The length of d's horizontal part, which the axes are divided by. The test is for exactly
  // zero, so a nearly vertical d still goes through the full calculation.
  float h = std::sqrt(FusedMulAdd(d[2], d[2], d[0] * d[0]));
  ax.vertical = h == ImageFloat(base, kConstA80);
  if (ax.vertical) return ax;
  float inv = ImageFloat(base, kConstAD8) / h;
  float dxdy = d[0] * d[1], dzdy = d[2] * d[1];
  // The axes x and y are the level pair turned by the roll. With s = 0, c = 1 and d = (0, 0, -1),
  // h is 1, x is (1, 0, 0), y is (0, 1, 0) and z is (0, 0, 1): the identity looks down negative z.
  ax.x[0] = -FusedMulAdd(s, dxdy, c * d[2]) * inv;
  ax.x[1] = h * s;
  ax.x[2] = -FusedMulAdd(s, dzdy, -(c * d[0])) * inv;
  ax.y[0] = -FusedMulAdd(c, dxdy, -(s * d[2])) * inv;
  ax.y[1] = h * c;
  ax.y[2] = -FusedMulAdd(c, dzdy, s * d[0]) * inv;
  for (int i = 0; i < 3; ++i) ax.z[i] = -d[i];
  return ax;
}

void write_axes(uint8_t* base, uint32_t out, const Axes& ax, bool as_columns) {
  auto& m = View<Matrix4x4>(base, out);
  float zero = ImageFloat(base, kConstA80);
  float one = ImageFloat(base, kConstAD8);
  // The identity goes in first, so the fourth row and column are right in both cases and the
  // vertical case can stop here.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.m[i][j] = i == j ? one : zero;
  if (ax.vertical) return;
  const float* rows[3] = {ax.x, ax.y, ax.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Axes as rows turn a row vector from the local frame into the world; axes as columns give
      // the transpose, which is the inverse and turns world into local.
      if (as_columns) {
        m.m[j][i] = rows[i][j];
      } else {
        m.m[i][j] = rows[i][j];
      }
    }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(MatrixLookAlongWithRoll, uint32_t out, float angle, double float2, double float3,
                         double float4) {
  // The caller's direction is normalised in a copy of its own.
  GuestFrame frame(ctx, 16);
  auto& v = View<Vec3>(base, frame.locals());
  v.x = static_cast<float>(float2);
  v.y = static_cast<float>(float3);
  v.z = static_cast<float>(float4);
  slots::Vec3Normalise.Call(ctx, base, frame.locals(), frame.locals());
  // Read back after the call, which normalises the frame's copy in place.
  float d[3] = {v.x, v.y, v.z};
  write_axes(base, out, roll_axes(ctx, base, angle, d), true);
}

TB_GUEST_FUNCTION(MatrixOrientAlongWithRoll) {
  // Output address and angle are taken from the registers before any call can reuse them; the
  // direction follows in f2 to f4.
  uint32_t out = ctx.r3.u32;
  float angle = static_cast<float>(ctx.f1.f64) * ImageFloat(base, kLookAlongAngleUnit);
  GuestFrame frame(ctx, 16);
  uint32_t x = frame.locals(), y = x + 4, z = x + 8;
  StoreF32(base, x, static_cast<float>(ctx.f2.f64));
  StoreF32(base, y, static_cast<float>(ctx.f3.f64));
  StoreF32(base, z, static_cast<float>(ctx.f4.f64));
  slots::NormalizeVectorParts.Call(ctx, base, x, y, z);
  float d[3] = {LoadF32(base, x), LoadF32(base, y), LoadF32(base, z)};
  write_axes(base, out, roll_axes(ctx, base, angle, d), false);
}

TB_GUEST_FUNCTION(MatrixOrientAlongWithRollScaled) {
  // Only f1 changes; r3 and f2 to f4 pass on as they came. The product is rounded to single
  // precision before it returns to the double register.
  ctx.f1.f64 = static_cast<float>(static_cast<float>(ctx.f1.f64) * ImageFloat(base, kRadiansToDegrees));
  TB_CALL(MatrixOrientAlongWithRoll);
}
