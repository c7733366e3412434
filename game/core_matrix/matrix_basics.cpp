// Identity, copy, products, widening and narrowing, and vector transforms.
// Products read their inputs element by element as the game does, so an
// output that overlaps an input gives the game's (garbled) result, not a
// silently mended one.
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"

namespace {

using namespace tb;

// Works on matrices and vectors in guest memory, which View reaches from base plus a 32-bit
// address, so inputs and outputs are live references rather than copies. Vectors are rows
// multiplied from the left, with the translation in row 3. The products therefore give b x a: b's
// transform acts first, then a's. Zero and one are read from the game image instead of written as
// literals. Some routines buffer their results before storing and so work in place; the others
// store as they go and need an output apart from their inputs.
Matrix4x4& matrix(uint8_t* base, uint32_t address) { return View<Matrix4x4>(base, address); }
Matrix3x3& matrix3(uint8_t* base, uint32_t address) { return View<Matrix3x3>(base, address); }
Vec3& vec3(uint8_t* base, uint32_t address) { return View<Vec3>(base, address); }

// Component j of v x R, R the upper-left 3x3 of m.
float rotate_component(const Vec3& v, const Matrix4x4& m, int j) {
  // The first product rounds by itself and the next two are fused into it; reordering the terms
  // can change the last bit of the result.
  float r = v.x * m.m[0][j];
  r = FusedMulAdd(v.y, m.m[1][j], r);
  return FusedMulAdd(v.z, m.m[2][j], r);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(MatrixIdentity, uint32_t m_address) {
  auto& m = matrix(base, m_address);
  const float zero = ImageFloat(base, kConstA80);
  const float one = ImageFloat(base, kConstAD8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.m[i][j] = i == j ? one : zero;
}

// The copy runs forward one word at a time, so a dst slightly above src rereads words already
// written: with dst = src + 4, the first word fills the whole destination.
TB_GUEST_SIGNED_FUNCTION(MatrixCopy, uint32_t src, uint32_t dst) {
  // Words, not floats: NaN patterns must survive.
  for (uint32_t i = 0; i < 16; ++i) Store32(base, dst + 4 * i, Load32(base, src + 4 * i));
}

// Only three elements of row 3 change; the rotation and the fourth column keep what they held.
TB_GUEST_SIGNED_FUNCTION(MatrixSetTranslation, uint32_t vector, uint32_t matrix_address) {
  const auto& v = vec3(base, vector);
  auto& m = matrix(base, matrix_address);
  m.m[3][0] = v.x;
  m.m[3][1] = v.y;
  m.m[3][2] = v.z;
}

TB_GUEST_SIGNED_FUNCTION(MatrixMultiply, uint32_t a_address, uint32_t b_address, uint32_t out_address) {
  const auto& a = matrix(base, a_address);
  const auto& b = matrix(base, b_address);
  auto& out = matrix(base, out_address);
  // Column by column; both inputs are taken as affine.
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 4; ++i) {
      float r = b.m[i][0] * a.m[0][j];
      r = FusedMulAdd(b.m[i][1], a.m[1][j], r);
      r = FusedMulAdd(b.m[i][2], a.m[2][j], r);
      // Row 3 of b counts as having a fourth element of 1, so a's translation is added here, with
      // its own rounding. If b moves by (1, 0, 0) and a doubles, then moves by (0, 5, 0), row 3
      // becomes (2, 5, 0).
      if (i == 3) r = r + a.m[3][j];
      out.m[i][j] = r;
    }
  }
  const float zero = ImageFloat(base, kConstA80);
  out.m[0][3] = zero;
  out.m[1][3] = zero;
  out.m[2][3] = zero;
  out.m[3][3] = ImageFloat(base, kConstAD8);
}

// The full product: unlike MatrixMultiply it reads the fourth columns too, so it also suits
// matrices that are not affine.
TB_GUEST_SIGNED_FUNCTION(MatrixMultiplyAlt, uint32_t a_address, uint32_t b_address, uint32_t out_address) {
  const auto& a = matrix(base, a_address);
  const auto& b = matrix(base, b_address);
  auto& out = matrix(base, out_address);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float r = b.m[i][0] * a.m[0][j];
      for (int k = 1; k < 4; ++k) r = FusedMulAdd(b.m[i][k], a.m[k][j], r);
      out.m[i][j] = r;
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(Matrix3Multiply, uint32_t a_address, uint32_t b_address, uint32_t out_address) {
  const auto& a = matrix3(base, a_address);
  const auto& b = matrix3(base, b_address);
  auto& out = matrix3(base, out_address);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float r = b.a[i][0] * a.a[0][j];
      r = FusedMulAdd(b.a[i][1], a.a[1][j], r);
      r = FusedMulAdd(b.a[i][2], a.a[2][j], r);
      out.a[i][j] = r;
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(Matrix3To4x4, uint32_t src_address, uint32_t dst_address) {
  const auto& src = matrix3(base, src_address);
  auto& dst = matrix(base, dst_address);
  // All nine read before any write: the two records may share an address.
  float e[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e[i][j] = src.a[i][j];
  const float zero = ImageFloat(base, kConstA80);
  // One pass clears both the fourth column and the translation row, leaving the corner for last.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) dst.m[i][j] = e[i][j];
    dst.m[i][3] = zero;
    dst.m[3][i] = zero;
  }
  dst.m[3][3] = ImageFloat(base, kConstAD8);
}

// The translation and fourth column are dropped. The buffer lets dst share src's address, as in
// Matrix3To4x4.
TB_GUEST_SIGNED_FUNCTION(Matrix4x4To3, uint32_t src_address, uint32_t dst_address) {
  const auto& src = matrix(base, src_address);
  auto& dst = matrix3(base, dst_address);
  float e[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e[i][j] = src.m[i][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) dst.a[i][j] = e[i][j];
}

TB_GUEST_SIGNED_FUNCTION(MatrixRotateVector, uint32_t rotation, uint32_t vector) {
  const auto& m = matrix(base, rotation);
  auto& v = vec3(base, vector);
  // Each result needs all three old components, so none is stored until the last is computed.
  const float x = rotate_component(v, m, 0);
  const float y = rotate_component(v, m, 1);
  const float z = rotate_component(v, m, 2);
  v.x = x;
  v.y = y;
  v.z = z;
}

TB_GUEST_SIGNED_FUNCTION(MatrixRotateVectorTo, uint32_t m_address, uint32_t v_address, uint32_t out_address) {
  const auto& m = matrix(base, m_address);
  const auto& v = vec3(base, v_address);
  auto& out = vec3(base, out_address);
  // Here x is stored before y is computed, so out must not be v. With rows (0, 1, 0) and (-1, 0,
  // 0), v = (1, 0, 0) should give (0, 1, 0), but in place it gives (0, 0, 0).
  out.x = rotate_component(v, m, 0);
  out.y = rotate_component(v, m, 1);
  out.z = rotate_component(v, m, 2);
}

TB_GUEST_SIGNED_FUNCTION(MatrixTransformPoint, uint32_t matrix_address, uint32_t point) {
  const auto& m = matrix(base, matrix_address);
  auto& p = vec3(base, point);
  const float x = rotate_component(p, m, 0);
  const float y = rotate_component(p, m, 1);
  const float z = rotate_component(p, m, 2);
  p.x = x;
  p.y = y;
  p.z = z;
  // The translation is read after the rotated point is stored, so a point that is itself row 3 of
  // m would be doubled here.
  p.x = p.x + m.m[3][0];
  p.y = p.y + m.m[3][1];
  p.z = p.z + m.m[3][2];
}

TB_GUEST_SIGNED_FUNCTION(MatrixTransformPointTo, uint32_t m_address, uint32_t p_address, uint32_t out_address) {
  const auto& m = matrix(base, m_address);
  const auto& p = vec3(base, p_address);
  auto& out = vec3(base, out_address);
  // As in MatrixRotateVectorTo, out must be apart from p; MatrixTransformPoint is the in-place
  // form.
  out.x = rotate_component(p, m, 0) + m.m[3][0];
  out.y = rotate_component(p, m, 1) + m.m[3][1];
  out.z = rotate_component(p, m, 2) + m.m[3][2];
}
