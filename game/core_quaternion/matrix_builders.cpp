// Small matrix builders and the in-place products, which multiply into a
// temporary of their own frame so the output may be an input.
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "core_quaternion/quaternion_internal.h"

namespace {

using namespace tb;

// Builds simple matrices in guest memory and multiplies pairs of them in place. The in-place
// entries share this helper, which has the product written to a 64-byte frame temporary and only
// then copies it over b, so neither input changes while the product is still being formed. The
// other builders write straight to their output.
void product_in_place(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b,
                      const SignedGuestSlot<GuestFn<void(uint32_t, uint32_t, uint32_t)>>& product, uint32_t words) {
  GuestFrame frame(ctx, 64);
  product.Call(ctx, base, a, b, frame.locals());
  quat::CopyWords(base, b, frame.locals(), words);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(MatrixCopyTo, uint32_t src, uint32_t dst) { slots::Matrix4Copy.Call(ctx, base, src, dst); }

TB_GUEST_SIGNED_FUNCTION(MatrixTranslation, uint32_t v_address, uint32_t m_address) {
  const auto& v = View<Vec3>(base, v_address);
  auto& m = View<Matrix4x4>(base, m_address);
  float zero = ImageFloat(base, kConstA80);
  float one = ImageFloat(base, kConstAD8);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) m.m[i][j] = i == j ? one : zero;
  // v is read only now, after rows 0 to 2 have been filled, so it must not lie inside them.
  m.m[3][0] = v.x;
  m.m[3][1] = v.y;
  m.m[3][2] = v.z;
  m.m[3][3] = one;
}

TB_GUEST_SIGNED_FUNCTION(MatrixMultiplyInPlace, uint32_t a,
                         uint32_t b) { product_in_place(ctx, base, a, b, slots::MatrixMultiply, 16); }

TB_GUEST_SIGNED_FUNCTION(MatrixMultiplyInPlaceAlt, uint32_t a, uint32_t b) {
  product_in_place(ctx, base, a, b, slots::MatrixMultiplyAlt, 16);
}

TB_GUEST_SIGNED_FUNCTION(Matrix3MultiplyInPlace, uint32_t a, uint32_t b) {
  // Nine words are a packed 3x3 matrix, 36 of the temporary's 64 bytes.
  product_in_place(ctx, base, a, b, slots::Matrix3Multiply, 9);
}

TB_GUEST_SIGNED_FUNCTION(MatrixFromEulerAnglesTranslated, uint32_t t, uint32_t arg2, uint32_t out) {
  slots::MatrixFromEulerAngles.Call(ctx, base, arg2, out);
  // Row 3 starts at 3 * 16 = 48 bytes. Copying after the call replaces whatever translation the
  // builder left there.
  quat::CopyWords(base, out + 48, t, 3);
}

TB_GUEST_SIGNED_FUNCTION(SqrtOnePlusTangent, float x) {
  float s = quat::Sine(ctx, base, x);
  float c = quat::Cosine(ctx, base, x);
  // Unguarded: a tangent below -1 gives NaN, a zero cosine infinity.
  return std::sqrt(s / c + ImageFloat(base, kConstAD8));
}
