// Quaternions from Euler angles, products, hemisphere alignment and rotation
// matrices.
#include "core_quaternion/quaternion.h"
#include "core_quaternion/quaternion_internal.h"
#include "image_constants.h"

namespace {

using namespace tb;
using tb::quat::Q;

}  // namespace

TB_GUEST_SIGNED_FUNCTION(MatrixFromEulerAnglesAlt, uint32_t angles, uint32_t out) {
  float half = ImageFloat(base, kImageHalf);
  const auto& a = View<Vec3>(base, angles);
  float hx = a.x * half, hy = a.y * half, hz = a.z * half;
  // Every input is read before out is written: out may be the angles.
  float sx = quat::Sine(ctx, base, hx), cx = quat::Cosine(ctx, base, hx);
  float sy = quat::Sine(ctx, base, hy), cy = quat::Cosine(ctx, base, hy);
  float sz = quat::Sine(ctx, base, hz), cz = quat::Cosine(ctx, base, hz);
  float cxcy = cx * cy, sxsy = sx * sy, sxcy = sx * cy, cxsy = cx * sy;
  Q q;
  q.w = FusedMulAdd(cxcy, cz, sxsy * sz);
  q.x = FusedMulAdd(sxcy, cz, -(cxsy * sz));
  q.y = FusedMulAdd(sxcy, sz, cxsy * cz);
  q.z = FusedMulAdd(cxcy, sz, -(sxsy * cz));
  quat::Store(View<Quaternion>(base, out), q);
}

TB_GUEST_SIGNED_FUNCTION(QuaternionMultiply, uint32_t arg1, uint32_t arg2, uint32_t out_address) {
  // Components of out are stored while a and b are still read, as the game
  // does; out must be a record of its own.
  const auto& a = View<Quaternion>(base, arg1);
  const auto& b = View<Quaternion>(base, arg2);
  auto& out = View<Quaternion>(base, out_address);
  out.w = FusedMulAdd(-a.z, b.z, FusedMulAdd(-a.y, b.y, FusedMulAdd(-a.x, b.x, a.w * b.w)));
  out.x = FusedMulAdd(-a.z, b.y, FusedMulAdd(a.y, b.z, FusedMulAdd(a.x, b.w, a.w * b.x)));
  out.y = FusedMulAdd(a.z, b.x, FusedMulAdd(a.y, b.w, FusedMulAdd(-a.x, b.z, a.w * b.y)));
  out.z = FusedMulAdd(a.z, b.w, FusedMulAdd(-a.y, b.x, FusedMulAdd(a.x, b.y, a.w * b.z)));
}

TB_GUEST_SIGNED_FUNCTION(QuaternionBlendLinear, uint32_t a_address, uint32_t b_address) {
  const auto& a = View<Quaternion>(base, a_address);
  auto& b = View<Quaternion>(base, b_address);
  // Strictly below: a dot of 0 or NaN leaves b as it is.
  if (quat::Dot4(a, b) < ImageFloat(base, kConstA80)) {
    b.w = -b.w;
    b.x = -b.x;
    b.y = -b.y;
    b.z = -b.z;
  }
}

TB_GUEST_SIGNED_FUNCTION(MatrixFromQuaternion, uint32_t quaternion, uint32_t m_address) {
  Q q = quat::Load(View<Quaternion>(base, quaternion));
  float one = ImageFloat(base, kConstAD8);
  float zero = ImageFloat(base, kConstA80);
  // Scaling by 2 / |q|^2 takes quaternions of any non-zero length.
  float norm = FusedMulAdd(q.z, q.z, FusedMulAdd(q.y, q.y, FusedMulAdd(q.x, q.x, q.w * q.w)));
  float s = ImageFloat(base, kImageTwo) / norm;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  float r[3][3] = {
      {FusedMulAdd(-s, yy + zz, one), s * (xy + wz), s * (xz - wy)},
      {s * (xy - wz), FusedMulAdd(-s, xx + zz, one), s * (yz + wx)},
      {s * (xz + wy), s * (yz - wx), FusedMulAdd(-s, xx + yy, one)},
  };
  auto& m = View<Matrix4x4>(base, m_address);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m.m[i][j] = r[i][j];
    m.m[i][3] = zero;
    m.m[3][i] = zero;
  }
  m.m[3][3] = one;
}

TB_GUEST_SIGNED_FUNCTION(MatrixFromQuaternionTranslated, uint32_t t, uint32_t q, uint32_t out) {
  slots::MatrixFromQuaternion.Call(ctx, base, q, out);
  quat::CopyWords(base, out + 48, t, 3);
}
