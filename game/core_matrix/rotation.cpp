// Rotation builders about one axis, from Euler angles, and the Euler angles
// of a rotation matrix.
#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"

namespace {

using namespace tb;

// The run-time library's cosine and sine, cosine first as the game calls
// them; both results are kept as floats.
struct CosSin {
  float c, s;
};
CosSin cos_sin(PPCContext& ctx, uint8_t* base, float angle) {
  ctx.f1.f64 = angle;
  TB_CALL(CrtCos);
  const float c = static_cast<float>(ctx.f1.f64);
  ctx.f1.f64 = angle;
  TB_CALL(CrtSin);
  return {c, static_cast<float>(ctx.f1.f64)};
}

void write_rows(uint8_t* base, uint32_t out, const float (&rows)[3][3]) {
  auto& m = View<Matrix4x4>(base, out);
  const float zero = ImageFloat(base, kConstA80);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m.m[i][j] = rows[i][j];
    m.m[i][3] = zero;
    m.m[3][i] = zero;
  }
  m.m[3][3] = ImageFloat(base, kConstAD8);
}

// Rotation about Y: +Z turns toward +X.
void write_rotation_y(PPCContext& ctx, uint8_t* base, float angle, uint32_t out) {
  const auto [c, s] = cos_sin(ctx, base, angle);
  const float zero = ImageFloat(base, kConstA80);
  const float one = ImageFloat(base, kConstAD8);
  write_rows(base, out, {{c, zero, -s}, {zero, one, zero}, {s, zero, c}});
}

float angle_of_vector(PPCContext& ctx, uint8_t* base, float s, float c) {
  slots::AngleOfVector2.Call(ctx, base, s, c);
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace

// The angle is the first argument, so out comes in r4.
TB_GUEST_FUNCTION(MatrixRotationX) {
  const auto [angle, out] = MatrixRotationArgs::Read(ctx);
  const auto [c, s] = cos_sin(ctx, base, angle);
  const float zero = ImageFloat(base, kConstA80);
  const float one = ImageFloat(base, kConstAD8);
  write_rows(base, out, {{one, zero, zero}, {zero, c, s}, {zero, -s, c}});
}

TB_GUEST_FUNCTION(MatrixRotationY) {
  const auto [angle, out] = MatrixRotationArgs::Read(ctx);
  write_rotation_y(ctx, base, angle, out);
}

TB_GUEST_FUNCTION(MatrixRotationZ) {
  const auto [angle, out] = MatrixRotationArgs::Read(ctx);
  const auto [c, s] = cos_sin(ctx, base, angle);
  const float zero = ImageFloat(base, kConstA80);
  const float one = ImageFloat(base, kConstAD8);
  write_rows(base, out, {{c, s, zero}, {-s, c, zero}, {zero, zero, one}});
}

// (t, angle, out): out is the third argument, in r5.
TB_GUEST_FUNCTION(MatrixRotationYTranslation) {
  const auto [t, angle, out] = MatrixRotationYTranslationArgs::Read(ctx);
  write_rotation_y(ctx, base, angle, out);
  const auto& v = View<Vec3>(base, t);
  auto& m = View<Matrix4x4>(base, out);
  m.m[3][0] = v.x;
  m.m[3][1] = v.y;
  m.m[3][2] = v.z;
}

TB_GUEST_SIGNED_FUNCTION(MatrixFromEulerAngles, uint32_t angles_address, uint32_t arg2) {
  const auto& angles = View<Vec3>(base, angles_address);
  const uint32_t out = arg2;
  const float ax = angles.x, ay = angles.y, az = angles.z;
  const auto [cx, sx] = cos_sin(ctx, base, ax);
  const auto [cy, sy] = cos_sin(ctx, base, ay);
  const auto [cz, sz] = cos_sin(ctx, base, az);
  // The triple products round their first two factors, then fuse in sy.
  const float sxcz = sx * cz, cxcz = cx * cz, sxsz = sx * sz, cxsz = cx * sz;
  write_rows(base, out,
             {{cy * cz, cy * sz, -sy},
              {FusedMulAdd(sxcz, sy, -cxsz), FusedMulAdd(sxsz, sy, cxcz), sx * cy},
              {FusedMulAdd(cxcz, sy, sxsz), FusedMulAdd(cxsz, sy, -sxcz), cx * cy}});
}

TB_GUEST_SIGNED_FUNCTION(MatrixFacingDirection, uint32_t m_address, uint32_t arg2) {
  const auto& m = View<Matrix4x4>(base, m_address);
  const uint32_t out = arg2;
  const float m00 = m.m[0][0], m01 = m.m[0][1], m02 = m.m[0][2];
  const float m10 = m.m[1][0], m11 = m.m[1][1], m12 = m.m[1][2], m22 = m.m[2][2];
  const float q = std::sqrt(FusedMulAdd(m12, m12, m22 * m22));
  float x, y, z;
  if (q > ImageFloat(base, kImageGimbalThreshold)) {
    x = angle_of_vector(ctx, base, m12, m22);
    y = angle_of_vector(ctx, base, -m02, q);
    z = angle_of_vector(ctx, base, m01, m00);
  } else {
    // cos y is close to 0: x and z turn about the same axis, so all of it
    // goes into z.
    x = ImageFloat(base, kConstA80);
    y = angle_of_vector(ctx, base, -m02, q);
    z = angle_of_vector(ctx, base, -m10, m11);
  }
  auto& angles = View<Vec3>(base, out);
  angles.x = x;
  angles.y = y;
  angles.z = z;
}
