// Inverses and the rotation transpose of affine matrices. Only the 3x3 block
// and the translation row are read; the result is always affine.
#include "core_quaternion/quaternion.h"
#include "core_quaternion/quaternion_internal.h"

namespace {

using namespace tb;
using tb::quat::MulSub;

// Row 3 = -t times the inverse block, then the fourth column (0, 0, 0, 1).
void finish_inverse(uint8_t* base, const Matrix4x4& m, Matrix4x4& out) {
  // The translation is copied first because out may be m: the loop's first pass overwrites
  // m[3][0], which the later passes still need.
  float tx = m.m[3][0], ty = m.m[3][1], tz = m.m[3][2];
  for (int j = 0; j < 3; ++j) {
    // With row vectors, p' = p * A + t gives p = p' * inv(A) - t * inv(A), so out's 3x3 block must
    // already be complete here. For a scale of 2 and t = (4, 0, 0) the block's diagonal is 0.5 and
    // the new x translation is -2.
    out.m[3][j] = -tb::quat::Dot3(tx, ty, tz, out.m[0][j], out.m[1][j], out.m[2][j]);
  }
  float zero = ImageFloat(base, kConstA80);
  out.m[0][3] = zero;
  out.m[1][3] = zero;
  out.m[2][3] = zero;
  out.m[3][3] = ImageFloat(base, kConstAD8);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(MatrixInverse, uint32_t m_address, uint32_t out_address) {
  const auto& m = View<Matrix4x4>(base, m_address);
  auto& out = View<Matrix4x4>(base, out_address);
  // The working copy lets out be the same matrix as m, since the block is written while its old
  // values are still in use.
  float a[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = m.m[i][j];
  // No singularity test: a zero determinant writes non-finite entries.
  float c0 = MulSub(a[1][1], a[2][2], a[1][2], a[2][1]);
  // This minor carries no sign; the minus of the expansion along row 0 is applied to a[0][1] in
  // the determinant.
  float c1 = MulSub(a[1][0], a[2][2], a[1][2], a[2][0]);
  float c2 = MulSub(a[1][0], a[2][1], a[1][1], a[2][0]);
  float det = FusedMulAdd(a[0][2], c2, FusedMulAdd(-a[0][1], c1, a[0][0] * c0));
  float k = ImageFloat(base, kConstAD8) / det;
  // Entry [i][j] is the cofactor of a[j][i], already transposed. The alternating signs are hidden
  // in the order of the two products, so swapping a MulSub's pairs negates the entry.
  out.m[0][0] = MulSub(a[1][1], a[2][2], a[2][1], a[1][2]) * k;
  out.m[0][1] = MulSub(a[0][2], a[2][1], a[2][2], a[0][1]) * k;
  out.m[0][2] = MulSub(a[1][2], a[0][1], a[0][2], a[1][1]) * k;
  out.m[1][0] = MulSub(a[1][2], a[2][0], a[2][2], a[1][0]) * k;
  out.m[1][1] = MulSub(a[2][2], a[0][0], a[0][2], a[2][0]) * k;
  out.m[1][2] = MulSub(a[1][0], a[0][2], a[1][2], a[0][0]) * k;
  out.m[2][0] = MulSub(a[1][0], a[2][1], a[1][1], a[2][0]) * k;
  out.m[2][1] = MulSub(a[0][1], a[2][0], a[0][0], a[2][1]) * k;
  out.m[2][2] = MulSub(a[1][1], a[0][0], a[1][0], a[0][1]) * k;
  finish_inverse(base, m, out);
}

TB_GUEST_SIGNED_FUNCTION(MatrixInverseUniformScale, uint32_t arg1, uint32_t arg2) {
  const auto& m = View<Matrix4x4>(base, arg1);
  auto& out = View<Matrix4x4>(base, arg2);
  // 1 / scale^2 from column 0; a non-uniform scale is not detected.
  float c0x = m.m[0][0], c0y = m.m[1][0], c0z = m.m[2][0];
  // For a rotation times s, the transpose holds s where the inverse needs 1 / s, hence the
  // division by s squared. With s = 2 the dot product is 4, k is 0.25 and an entry of 2 becomes
  // 0.5.
  float k = ImageFloat(base, kConstAD8) / tb::quat::Dot3(c0x, c0y, c0z, c0x, c0y, c0z);
  // Reads m while writing out, so the two must not overlap: out[0][1] would replace m[0][1] before
  // out[1][0] reads it.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.m[i][j] = m.m[j][i] * k;
  finish_inverse(base, m, out);
}

// An inverse only for a pure rotation: the translation is dropped, not negated, and scale stays
// in. As the transpose is written directly, out must not overlap m.
TB_GUEST_SIGNED_FUNCTION(MatrixTransposeRotation, uint32_t m_address, uint32_t out_address) {
  const auto& m = View<Matrix4x4>(base, m_address);
  auto& out = View<Matrix4x4>(base, out_address);
  float zero = ImageFloat(base, kConstA80);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.m[i][j] = m.m[j][i];
    out.m[i][3] = zero;
    out.m[3][i] = zero;
  }
  out.m[3][3] = ImageFloat(base, kConstAD8);
}
