// Rotations about one axis, the scale-rotate-translate transform and the
// right-handed look-at matrix.
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4_access.h"
#include "game_view/game_view.h"

namespace {

using namespace tb;
using namespace tb::matrix4_detail;

struct SineCosine {
  float s, c;
};

// The single-axis routines' sine and cosine, through the game loop's
// routine (sine into the first out word, cosine into the second).
SineCosine scalar_sin_cos(PPCContext& ctx, uint8_t* base, float angle) {
  GuestFrame frame(ctx, 16);
  slots::ScalarSinCos.Call(ctx, base, frame.locals(), frame.locals() + 4, angle);
  return {LoadF32(base, frame.locals()), LoadF32(base, frame.locals() + 4)};
}

// Compose's sine and cosine, through the device layer's routine of the
// same form.
SineCosine sin_cos(PPCContext& ctx, uint8_t* base, float angle) {
  GuestFrame frame(ctx, 16);
  SetArguments(ctx, {frame.locals(), frame.locals() + 4});
  SetFloatArg(ctx, 1, angle);
  TB_CALL(SinCos);
  return {LoadF32(base, frame.locals()), LoadF32(base, frame.locals() + 4)};
}

// A rotation about one axis: the identity with the 2x2 block of rows and
// columns p, q set to (c, s; -s, c).
void write_rotation(PPCContext& ctx, uint8_t* base, uint32_t m, float float1, unsigned p, unsigned q) {
  const SineCosine sc = scalar_sin_cos(ctx, base, float1);
  const float zero = ImageFloat(base, kConstA80);
  const float one = ImageFloat(base, kConstAD8);
  Rows r;
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) r.m[i][j] = i == j ? one : zero;
  r.m[p][p] = sc.c;
  r.m[p][q] = sc.s;
  r.m[q][p] = -sc.s;
  r.m[q][q] = sc.c;
  StoreRows(base, m, r);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(Matrix4RotationX, uint32_t m, float float1) { write_rotation(ctx, base, m, float1, 1, 2); }

TB_GUEST_SIGNED_FUNCTION(Matrix4RotationY, uint32_t m, float float1) { write_rotation(ctx, base, m, float1, 2, 0); }

TB_GUEST_SIGNED_FUNCTION(Matrix4RotationZ, uint32_t m, float float1) { write_rotation(ctx, base, m, float1, 0, 1); }

TB_GUEST_SIGNED_FUNCTION(Matrix4RotationAxis, uint32_t m, uint8_t axis, float angle) {
  const int k = static_cast<int8_t>(axis) - 'X';
  const SignedGuestSlot<GuestFn<void(uint32_t, float)>>* rotation = nullptr;
  switch (k) {
    case 0:
    case 32:
      rotation = &slots::Matrix4RotationX;
      break;
    case 1:
    case 33:
      rotation = &slots::Matrix4RotationY;
      break;
    case 2:
    case 34:
      rotation = &slots::Matrix4RotationZ;
      break;
    default:
      // No axis: m is left as it was rather than filled with whatever the
      // local matrix held.
      return;
  }
  GuestFrame frame(ctx, 64);
  rotation->Call(ctx, base, frame.locals(), angle);
  StoreRows(base, m, LoadRows(base, frame.locals()));
}

TB_GUEST_SIGNED_FUNCTION(Matrix4Compose, uint32_t m, float kx_in, float ky_in, float kz_in, float ax, float ay, float az,
                         float tx, float ty, float tz) {
  const float f[9] = {kx_in, ky_in, kz_in, ax, ay, az, tx, ty, tz};
  const float kx = f[0], ky = f[1], kz = f[2];
  const SineCosine x = sin_cos(ctx, base, f[3]);
  const SineCosine y = sin_cos(ctx, base, f[4]);
  const SineCosine z = sin_cos(ctx, base, f[5]);
  const float one = ImageFloat(base, kConstAD8);
  const float zero = ImageFloat(base, kConstA80);

  const float sxsy = x.s * y.s;
  const float cxsy = x.c * y.s;
  float rows[3][3] = {
      {y.c * z.c, y.c * z.s, -y.s},
      {FusedMulAdd(sxsy, z.c, -(x.c * z.s)), FusedMulAdd(sxsy, z.s, x.c * z.c), x.s * y.c},
      {FusedMulAdd(cxsy, z.c, x.s * z.s), FusedMulAdd(cxsy, z.s, -(x.s * z.c)), x.c * y.c},
  };
  const float scale[3] = {kx, ky, kz};
  for (unsigned i = 0; i < 3; ++i) {
    // A factor of 1.0 is skipped; multiplying by it gives the same values.
    if (scale[i] != one)
      for (float& e : rows[i]) e = scale[i] * e;
    for (unsigned j = 0; j < 3; ++j) SetElement(base, m, i, j, rows[i][j]);
    SetElement(base, m, i, 3, zero);
  }
  SetElement(base, m, 3, 0, f[6]);
  SetElement(base, m, 3, 1, f[7]);
  SetElement(base, m, 3, 2, f[8]);
  SetElement(base, m, 3, 3, one);
}

TB_GUEST_SIGNED_FUNCTION(Matrix4LookAt, uint32_t m, uint32_t eye_at, uint32_t up_at, uint32_t target_at) {
  // Unaligned 4-lane loads: the word after each z comes along and takes no
  // part in the result.
  auto load = [&](uint32_t address, float (&lanes)[4]) {
    for (unsigned k = 0; k < 4; ++k) lanes[k] = LoadF32(base, address + 4 * k);
  };
  float eye[4], up[4], target[4];
  load(eye_at, eye);
  load(up_at, up);
  load(target_at, target);
  float back[4];
  for (unsigned k = 0; k < 4; ++k) back[k] = eye[k] - target[k];

  GuestFrame frame(ctx, 64);
  ctx.r3.u64 = frame.locals();
  SetVectorArg(ctx, 1, eye);
  SetVectorArg(ctx, 2, back);
  SetVectorArg(ctx, 3, up);
  TB_CALL(MatrixLookTo);
  for (uint32_t k = 0; k < 16; ++k) Store32(base, m + 4 * k, Load32(base, frame.locals() + 4 * k));
}
