// Products, vector transforms and scalings in a matrix's own frame.
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4_access.h"
#include "core_vector/scalar.h"

namespace {

using namespace tb;
using namespace tb::matrix4_detail;

// (b x a)[i][j] as a 4-lane dot product of row i of b with column j of a.
float product_element(const Rows& a, const Rows& b, unsigned i, unsigned j) {
  float r = b.m[i][0] * a.m[0][j];
  r = FusedMulAdd(b.m[i][1], a.m[1][j], r);
  r = FusedMulAdd(b.m[i][2], a.m[2][j], r);
  return FusedMulAdd(b.m[i][3], a.m[3][j], r);
}

// Column j of v x m over the first `rows` rows of m, plus `w` times row 3.
float transform_component(const uint8_t* base, uint32_t m, const float (&v)[4], unsigned rows,
                          unsigned j) {
  float r = v[0] * Element(base, m, 0, j);
  for (unsigned k = 1; k < rows; ++k) r = FusedMulAdd(v[k], Element(base, m, k, j), r);
  return r;
}

// The vector's components, all read before the first store so out may be
// the input.
template <unsigned N>
void transform(uint8_t* base, uint32_t m, uint32_t in, uint32_t out, unsigned rows, bool add_row3) {
  float v[4] = {};
  for (unsigned k = 0; k < N; ++k) v[k] = LoadF32(base, in + 4 * k);
  float r[N];
  for (unsigned j = 0; j < N; ++j) {
    r[j] = transform_component(base, m, v, rows, j);
    if (add_row3) r[j] = r[j] + Element(base, m, 3, j);
  }
  for (unsigned j = 0; j < N; ++j) StoreF32(base, out + 4 * j, r[j]);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(Matrix4MultiplySimd, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  // Both inputs are loaded whole before the first store: out may be a or b.
  const Rows a = LoadRows(base, arg1);
  const Rows b = LoadRows(base, arg2);
  Rows out;
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) out.m[i][j] = product_element(a, b, i, j);
  StoreRows(base, arg3, out);
}

TB_GUEST_SIGNED_FUNCTION(Matrix4MultiplySimdAlt, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  // The same dot products merged into columns: the transposed product the
  // device layer uploads as four shader constants.
  const Rows a = LoadRows(base, arg1);
  const Rows b = LoadRows(base, arg2);
  Rows out;
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) out.m[j][i] = product_element(a, b, i, j);
  StoreRows(base, arg3, out);
}

TB_GUEST_SIGNED_FUNCTION(Matrix4TransformPoint, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  // (p, 1): the fourth column is never read and there is no division by w.
  transform<3>(base, arg1, arg2, arg3, 3, true);
}

TB_GUEST_SIGNED_FUNCTION(Matrix4TransformNormal, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  transform<3>(base, arg1, arg2, arg3, 3, false);
}

TB_GUEST_SIGNED_FUNCTION(Matrix4TransformVec4, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  transform<4>(base, arg1, arg2, arg3, 4, false);
}

TB_GUEST_SIGNED_FUNCTION(Matrix4PreTranslate, uint32_t a, uint32_t out, float x, float y, float z) {
  if (out != a)
    for (uint32_t k = 0; k < 12; ++k) Store32(base, out + 4 * k, Load32(base, a + 4 * k));
  // The fourth column too, so a non-affine matrix is offset consistently.
  for (unsigned j = 0; j < 4; ++j) {
    float r = FusedMulAdd(x, Element(base, a, 0, j), Element(base, a, 3, j));
    r = FusedMulAdd(y, Element(base, a, 1, j), r);
    r = FusedMulAdd(z, Element(base, a, 2, j), r);
    SetElement(base, out, 3, j, r);
  }
}

TB_GUEST_SIGNED_FUNCTION(Matrix4PreScale, uint32_t a, uint32_t out, float x, float y, float z) {
  const float s[3] = {x, y, z};
  if (out != a)
    for (unsigned j = 0; j < 4; ++j) Store32(base, out + 48 + 4 * j, Load32(base, a + 48 + 4 * j));
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 4; ++j) SetElement(base, out, i, j, s[i] * Element(base, a, i, j));
}

TB_GUEST_SIGNED_FUNCTION(Matrix4PostScale, uint32_t a, uint32_t out, float x, float y, float z) {
  const float s[3] = {x, y, z};
  if (out != a)
    for (unsigned i = 0; i < 4; ++i) Store32(base, out + 16 * i + 12, Load32(base, a + 16 * i + 12));
  for (unsigned j = 0; j < 3; ++j)
    for (unsigned i = 0; i < 4; ++i) SetElement(base, out, i, j, s[j] * Element(base, a, i, j));
}

TB_GUEST_SIGNED_FUNCTION(Matrix4GetScale, uint32_t m, uint32_t out) {
  // The sums of squares build up in out one matrix column at a time, while
  // m is still read: out must not overlap m.
  for (unsigned i = 0; i < 3; ++i) {
    const float e = Element(base, m, i, 0);
    StoreF32(base, out + 4 * i, e * e);
  }
  for (unsigned j = 1; j < 3; ++j)
    for (unsigned i = 0; i < 3; ++i) {
      const float e = Element(base, m, i, j);
      StoreF32(base, out + 4 * i, FusedMulAdd(e, e, LoadF32(base, out + 4 * i)));
    }
  for (unsigned i = 0; i < 3; ++i) {
    StoreF32(base, out + 4 * i, slots::FloatSqrt.Call(ctx, base, LoadF32(base, out + 4 * i)));
  }
}
