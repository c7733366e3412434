// The general 4x4 inverse by cofactors, and its transposed form.
#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4_access.h"

namespace {

using namespace tb;
using namespace tb::matrix4_detail;

// The inverse's locals: the copy of the source, the result and the
// determinant, each 16-byte aligned. The source's last row goes out in the
// stack slots of argument positions 9 and 10.
constexpr uint32_t kFrameSize = 144;
constexpr uint32_t kCopyOffset = 0;
constexpr uint32_t kResultOffset = 64;
constexpr uint32_t kDeterminantOffset = 128;

// 1 / d from an estimate and one Newton-Raphson step; where the step gives
// NaN (d is 0, infinite or NaN) the estimate stands.
float reciprocal(float d) {
  const float r = 1.0f / d;
  const float refined = FusedMulAdd(FusedMulAdd(-r, d, 1.0f), r, r);
  return std::isnan(refined) ? r : refined;
}

}  // namespace

TB_GUEST_FUNCTION(Matrix4InverseCore) {
  // The source arrives by value: rows 0..2 as pairs of floats in r5..r10,
  // row 3 in the caller's stack slots of positions 9 and 10.
  float a[4][4];
  for (unsigned k = 0; k < 6; ++k) {
    const uint64_t pair = ctx.gpr(5 + k).u64;
    a[k / 2][(k % 2) * 2] = std::bit_cast<float>(static_cast<uint32_t>(pair >> 32));
    a[k / 2][(k % 2) * 2 + 1] = std::bit_cast<float>(static_cast<uint32_t>(pair));
  }
  const uint32_t row3 = StackArgumentSlot(ctx.r1.u32, 9);
  for (unsigned j = 0; j < 4; ++j) a[3][j] = LoadF32(base, row3 + 4 * j);

  // 2x2 sub-determinants of the upper and the lower two rows.
  const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];

  // The transposed cofactor matrix (the adjugate).
  float adj[4][4];
  adj[0][0] = a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3;
  adj[0][1] = -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3;
  adj[0][2] = a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3;
  adj[0][3] = -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3;
  adj[1][0] = -a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1;
  adj[1][1] = a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1;
  adj[1][2] = -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1;
  adj[1][3] = a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1;
  adj[2][0] = a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0;
  adj[2][1] = -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0;
  adj[2][2] = a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0;
  adj[2][3] = -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0;
  adj[3][0] = -a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0;
  adj[3][1] = a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0;
  adj[3][2] = -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0;
  adj[3][3] = a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0;

  // The first column of the source against its cofactors.
  float d = a[0][0] * adj[0][0];
  d = FusedMulAdd(a[1][0], adj[0][1], d);
  d = FusedMulAdd(a[2][0], adj[0][2], d);
  d = FusedMulAdd(a[3][0], adj[0][3], d);
  const float r = reciprocal(d);

  const uint32_t out = ctx.r3.u32;
  const uint32_t det = ctx.r4.u32;
  Rows result;
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) result.m[i][j] = adj[i][j] * r;
  StoreRows(base, out, result);
  for (unsigned k = 0; k < 4; ++k) StoreF32(base, VectorRow(det, 0) + 4 * k, d);
}

TB_GUEST_SIGNED_FUNCTION(Matrix4Inverse, uint32_t src, uint32_t dst) {
  GuestFrame frame(ctx, kFrameSize, 10);
  const uint32_t copy = frame.locals() + kCopyOffset;
  const uint32_t result = frame.locals() + kResultOffset;
  const uint32_t determinant = frame.locals() + kDeterminantOffset;

  // src is read whole before dst is written, so dst may be src.
  StoreRows(base, copy, LoadRows(base, src));
  CallGuest(ctx, base, slots::CrtMemcpy, {StackArgumentSlot(ctx.r1.u32, 9), copy + 48, 16});
  SetArguments(ctx, {result, determinant});
  for (unsigned k = 0; k < 6; ++k) ctx.gpr(5 + k).u64 = Load64(base, copy + 8 * k);
  TB_CALL(Matrix4InverseCore);

  StoreRows(base, dst, LoadRows(base, result));
  const float d = LoadF32(base, determinant);
  return d == ImageFloat(base, kConstA80) ? 0u : 1u;
}

TB_GUEST_SIGNED_FUNCTION(Matrix4InverseTranspose, uint32_t src, uint32_t dst) {
  const uint32_t answer = slots::Matrix4Inverse.Call(ctx, base, src, dst);
  // Transposed whatever the answer was.
  const Rows inverse = LoadRows(base, dst);
  Rows transposed;
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) transposed.m[i][j] = inverse.m[j][i];
  StoreRows(base, dst, transposed);
  return answer;
}
