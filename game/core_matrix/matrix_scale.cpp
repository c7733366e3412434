// Scaling chosen rows, columns and blocks of a matrix in place: (s, m).
#include <initializer_list>

#include "core_matrix/matrix.h"

namespace {

using namespace tb;

// Multiplies the given elements (row * 4 + column) of the matrix by s.
void scale_elements(PPCContext& ctx, uint8_t* base, std::initializer_list<unsigned> elements) {
  const auto [s, at] = MatrixScaleArgs::Read(ctx);
  Matrix4x4& m = View<Matrix4x4>(base, at);
  for (unsigned e : elements) m.m[e / 4][e % 4] = m.m[e / 4][e % 4] * s;
}

}  // namespace

TB_GUEST_FUNCTION(MatrixScaleRow0) { scale_elements(ctx, base, {0, 1, 2}); }

TB_GUEST_FUNCTION(MatrixScaleRow1) { scale_elements(ctx, base, {4, 5, 6}); }

TB_GUEST_FUNCTION(MatrixScaleRow2) { scale_elements(ctx, base, {8, 9, 10}); }

TB_GUEST_FUNCTION(MatrixScaleRow2Full) { scale_elements(ctx, base, {8, 9, 10, 11}); }

// The translation's z is part of the column.
TB_GUEST_FUNCTION(MatrixScaleColumn2) { scale_elements(ctx, base, {2, 6, 10, 14}); }

TB_GUEST_FUNCTION(MatrixScaleRotation) { scale_elements(ctx, base, {0, 1, 2, 4, 5, 6, 8, 9, 10}); }

// Whole rows 0 to 2, their fourth column included.
TB_GUEST_FUNCTION(MatrixScale3x3) {
  scale_elements(ctx, base, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
}
