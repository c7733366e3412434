// Scaling chosen rows, columns and blocks of a matrix in place: (s, m).
#include <initializer_list>

#include "core_matrix/matrix.h"

namespace {

using namespace tb;

// Multiplies the floats at the given byte offsets of the matrix by s. The
// float is the first argument, so the matrix comes in r4.
void scale_elements(PPCContext& ctx, uint8_t* base, std::initializer_list<uint32_t> offsets) {
  const float s = static_cast<float>(ctx.f1.f64);
  const uint32_t m = ctx.r4.u32;
  for (uint32_t offset : offsets) StoreF32(base, m + offset, LoadF32(base, m + offset) * s);
}

}  // namespace

TB_GUEST_FUNCTION(MatrixScaleRow0) { scale_elements(ctx, base, {0, 4, 8}); }

TB_GUEST_FUNCTION(MatrixScaleRow1) { scale_elements(ctx, base, {16, 20, 24}); }

TB_GUEST_FUNCTION(MatrixScaleRow2) { scale_elements(ctx, base, {32, 36, 40}); }

TB_GUEST_FUNCTION(MatrixScaleRow2Full) { scale_elements(ctx, base, {32, 36, 40, 44}); }

// The translation's z is part of the column.
TB_GUEST_FUNCTION(MatrixScaleColumn2) { scale_elements(ctx, base, {8, 24, 40, 56}); }

TB_GUEST_FUNCTION(MatrixScaleRotation) {
  scale_elements(ctx, base, {0, 4, 8, 16, 20, 24, 32, 36, 40});
}

// Whole rows 0 to 2, their fourth column included.
TB_GUEST_FUNCTION(MatrixScale3x3) {
  scale_elements(ctx, base, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44});
}
