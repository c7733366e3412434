// 3x3 float matrices (row-major, 12 bytes a row) and the four-float zero.
#include <cmath>

#include "scene/scene.h"

using namespace tb;

namespace {

// Row i times v: one product, then two fused multiply-adds, each rounded.
float row_dot(const float* m, int i, const float* v) {
  float acc = m[3 * i] * v[0];
  // A fused step does not round between the multiply and the add, so reordering the terms or
  // splitting a step can change the last bit.
  acc = std::fmaf(m[3 * i + 1], v[1], acc);
  return std::fmaf(m[3 * i + 2], v[2], acc);
}

// The matrix and the vector are loaded whole before the first store, so out may equal in.
void transform(uint8_t* base, uint32_t matrix, uint32_t in, uint32_t out) {
  float m[9], v[3];
  for (int i = 0; i < 9; ++i) m[i] = LoadF32(base, matrix + 4 * i);
  for (int i = 0; i < 3; ++i) v[i] = LoadF32(base, in + 4 * i);
  for (int i = 0; i < 3; ++i) StoreF32(base, out + 4 * i, row_dot(m, i, v));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(Matrix3Identity, uint32_t arg1) {
  const float one = ImageFloat(base, kConstAD8), zero = ImageFloat(base, kConstA80);
  for (int i = 0; i < 9; ++i) StoreF32(base, arg1 + 4 * i, i % 4 == 0 ? one : zero);
}

TB_GUEST_SIGNED_FUNCTION(Matrix3Transpose, uint32_t arg1, uint32_t arg2) {
  uint32_t m[9];
  // Copying the nine words first lets arg2 equal arg1; they move as raw bits, with no float
  // conversion.
  for (int i = 0; i < 9; ++i) m[i] = Load32(base, arg1 + 4 * i);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Store32(base, arg2 + 12 * i + 4 * j, m[3 * j + i]);
}

TB_GUEST_SIGNED_FUNCTION(Vec4Zero, uint32_t arg1) {
  const uint32_t zero = ImageWord(base, kConstA80);
  for (int i = 0; i < 4; ++i) Store32(base, arg1 + 4 * i, zero);
}

TB_GUEST_SIGNED_FUNCTION(Matrix3TransformVec3, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { transform(base, arg1, arg2, arg3); }

// The matrix is loaded again for each vector, so dst must not overlap it; dst equal to src works.
TB_GUEST_SIGNED_FUNCTION(Matrix3TransformVec3Array, uint32_t matrix, uint32_t src, uint32_t dst, uint32_t count) {
  uint32_t done = 0;
  if (static_cast<int32_t>(count) >= 4) {
    // A count of 10 gives (6 >> 2) + 1 = 2 passes: 8 vectors here, then 2 in the tail loop.
    const uint32_t passes = ((count - 4) >> 2) + 1;
    for (uint32_t p = 0; p < passes; ++p)
      for (uint32_t k = 0; k < 4; ++k, ++done) transform(base, matrix, src + 12 * done, dst + 12 * done);
  }
  for (; done < count; ++done) transform(base, matrix, src + 12 * done, dst + 12 * done);
}
