// Creating, copying, transposing and comparing matrices.
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4_access.h"

namespace {

using namespace tb;
using namespace tb::matrix4_detail;

// Sixteen elements: the diagonal from `diagonal`, the translation row from
// `translation`, zeros elsewhere; +60 is 1.0.
void write_diagonal_translation(uint8_t* base, uint32_t m, const float (&diagonal)[3],
                                const float (&translation)[3]) {
  const float zero = ImageFloat(base, kConstA80);
  const float one = ImageFloat(base, kConstAD8);
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 4; ++j) SetElement(base, m, i, j, i == j ? diagonal[i] : zero);
  for (unsigned j = 0; j < 3; ++j) SetElement(base, m, 3, j, translation[j]);
  SetElement(base, m, 3, 3, one);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(Matrix4Copy, uint32_t src, uint32_t dst) {
  if (dst == src) return;
  // Words, not floats, so NaN patterns survive; column by column as the
  // game copies.
  for (unsigned j = 0; j < 4; ++j)
    for (unsigned i = 0; i < 4; ++i) {
      const uint32_t offset = 16 * i + 4 * j;
      Store32(base, dst + offset, Load32(base, src + offset));
    }
}

TB_GUEST_SIGNED_FUNCTION(Matrix4Identity, uint32_t arg1) {
  const float one = ImageFloat(base, kConstAD8);
  const float zero = ImageFloat(base, kConstA80);
  write_diagonal_translation(base, arg1, {one, one, one}, {zero, zero, zero});
}

TB_GUEST_SIGNED_FUNCTION(Matrix4Transpose, uint32_t arg1, uint32_t arg2) {
  // All four rows are read before the first store, so dst may be src.
  const Rows src = LoadRows(base, arg1);
  Rows dst;
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) dst.m[i][j] = src.m[j][i];
  StoreRows(base, arg2, dst);
}

TB_GUEST_SIGNED_FUNCTION(Matrix4Scaling, uint32_t arg1, float float1, float float2, float float3) {
  const float zero = ImageFloat(base, kConstA80);
  write_diagonal_translation(base, arg1, {float1, float2, float3},
                             {zero, zero, zero});
}

TB_GUEST_SIGNED_FUNCTION(Matrix4Translation, uint32_t arg1, float float1, float float2, float float3) {
  const float one = ImageFloat(base, kConstAD8);
  write_diagonal_translation(base, arg1, {one, one, one},
                             {float1, float2, float3});
}

TB_GUEST_SIGNED_FUNCTION(MatrixSetTranslationFromVector, uint32_t m, uint32_t v_address) {
  const auto& v = View<Vec3>(base, v_address);
  const float x = v.x, y = v.y, z = v.z;
  SetElement(base, m, 3, 0, x);
  SetElement(base, m, 3, 1, y);
  SetElement(base, m, 3, 2, z);
}

TB_GUEST_SIGNED_FUNCTION(Matrix4SetElements, uint32_t m) {
  // Thirteen floats fit the float registers; the rest follow the matrix
  // pointer and those thirteen in the stack argument area.
  float f[16];
  for (unsigned k = 0; k < 13; ++k) f[k] = FloatArg(ctx, 1 + k);
  for (unsigned k = 13; k < 16; ++k) f[k] = StackFloatArgument(base, ctx, 2 + k);
  for (unsigned k = 0; k < 16; ++k) SetElement(base, m, k % 4, k / 4, f[k]);
}

TB_GUEST_SIGNED_FUNCTION(Matrix4NearlyEqual, uint32_t a, uint32_t b, float t) {
  const float limit = t * t;
  uint32_t result = 1;
  // Squares, so the tolerance's sign does not matter; a NaN difference does
  // not compare greater and leaves the answer alone.
  for (unsigned j = 0; j < 4; ++j)
    for (unsigned i = 0; i < 4; ++i) {
      const float d = Element(base, a, i, j) - Element(base, b, i, j);
      if (d * d > limit) result = 0;
    }
  return result;
}
