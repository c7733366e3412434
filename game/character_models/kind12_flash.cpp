// Kind-12 nodes: a lit flash drawn as one eye-facing textured quad with a
// random size and a randomly turned texture each time.
#include <array>
#include <cmath>

#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "render_front/render_front.h"
#include "render_front/texture_pick.h"
#include "image_constants.h"

using namespace tb;

namespace {

// These are guest addresses, not values: the doubles are loaded from them at each draw and
// narrowed to float.
constexpr uint32_t kTexRadius = 0x82006E10;  // double
constexpr uint32_t kTexCentre = 0x82006E08;  // double
constexpr uint32_t kVertexSize = 28;
constexpr uint32_t kFlashPass = 0x2;

// Argument and result share register f1, so a result left there must be copied out before the next
// call.
float guest_trig(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& fn, float x) {
  ctx.f1.f64 = x;
  CallGuest(ctx, base, fn, {});
  return static_cast<float>(ctx.f1.f64);
}

// Uses up two random numbers: the first gives only bit 0, the second the bits above it, so draws
// of 5 and 3 give 2 * 3 + 1 = 7.
uint32_t draw_pair(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = slots::RandomInt.Call(ctx, base) & 1;
  const uint32_t b = slots::RandomInt.Call(ctx, base);
  return 2 * b + a;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawModelNodeKind12, uint32_t c, uint32_t r, uint32_t node) {
  if ((View<ObjectDrawParams>(base, c).pass & kFlashPass) == 0) return;
  const uint32_t state = slots::ModelNodeState.Call(ctx, base, r, node);
  // ModelInitNodeStates zeroes this halfword, so a flash stays hidden until something sets it.
  if (Load16(base, state) == 0) return;
  // A flash without a positioned part above it has nowhere to be drawn.
  const uint32_t m = slots::ModelPartMatrix.Call(ctx, base, r, node, 0u);
  if (m == 0) return;
  const uint32_t data = View<ModelNode>(base, node).data.get();
  float d[6];
  for (uint32_t i = 0; i < 6; ++i) d[i] = LoadF32(base, data + 4 * i);
  const auto row = [&](uint32_t at) {
    return std::array<float, 3>{LoadF32(base, m + at), LoadF32(base, m + at + 4), LoadF32(base, m + at + 8)};
  };
  const auto r0 = row(0), r1 = row(16), r2 = row(32), t = row(48);
  float p[3];
  // Row-vector transform of the flash point by the part matrix, with the translation in the fourth
  // row.
  for (int k = 0; k < 3; ++k) p[k] = std::fma(d[2], r2[k], std::fma(d[1], r1[k], std::fma(d[0], r0[k], t[k])));
  const float len = std::sqrt(std::fma(p[2], p[2], std::fma(p[1], p[1], p[0] * p[0])));
  const float scale = View<ModelRecord>(base, r).scale;
  float e[3];
  if (len > 0.0f) {
    // Unit direction from the point back to the origin, divided by the scale so that matrix rows
    // of that length give plain cosines below. With p = (0, 0, -4) and scale 2, e is (0, 0, 0.5),
    // and a row (0, 0, 2) gives 1.
    for (int k = 0; k < 3; ++k) e[k] = -p[k] / (scale * len);
  } else {
    // A point exactly at the origin has no direction; +Z stands in and avoids dividing by zero.
    e[0] = 0.0f;
    e[1] = 0.0f;
    e[2] = 1.0f / scale;
  }
  const auto dot = [&](const std::array<float, 3>& v) { return e[0] * v[0] + e[1] * v[1] + e[2] * v[2]; };
  const float ex = dot(r0), ey = dot(r1), ez = dot(r2);
  slots::AngleFromCosine.Call(ctx, base, ey);
  const float pitch = static_cast<float>(ctx.f1.f64);
  const float sp = guest_trig(ctx, base, slots::CrtSin, pitch), cp = guest_trig(ctx, base, slots::CrtCos, pitch);
  slots::AngleFromCosine.Call(ctx, base, -ez / sp);
  float yaw = static_cast<float>(ctx.f1.f64);
  // An arc cosine covers only half a turn, so the sign of ex picks the other half.
  if (ex > 0.0f) yaw = ImageFloat(base, kFullTurnRadians) - yaw;
  const float sy = guest_trig(ctx, base, slots::CrtSin, yaw), cy = guest_trig(ctx, base, slots::CrtCos, yaw);

  // One of 128 evenly spaced size factors; both quad axes share it.
  const uint32_t i = draw_pair(ctx, base) & 127;
  const float f = std::fma(static_cast<float>(i), ImageFloat(base, kConst40DC), ImageFloat(base, kConst3258));
  const float h = ImageFloat(base, kImageHalf);
  const float yh = h * ((f * d[4]) * sp);
  // Moves the centre back along the part's X by half the scaled width: d[0] = 3, d[3] = 2 and f =
  // 1.5 give 3 - 0.5 * 3 = 1.5.
  const float cx = std::fma(-h, f * d[3], d[0]);
  const float u[3] = {h * ((f * d[3]) * cy), 0.0f, -(h * ((f * d[5]) * sy))};
  // With equal sizes in d[3] to d[5], u and v are both perpendicular to the eye direction; u has
  // no Y component.
  const float v[3] = {h * (((f * d[3]) * cp) * sy), yh, h * (((f * d[5]) * cp) * cy)};
  const float centre[3] = {cx, d[1], d[2]};
  const float su[4] = {-1, -1, 1, 1}, sv[4] = {-1, 1, 1, -1};

  const uint64_t n = draw_pair(ctx, base);
  const float roll = (ImageFloat(base, kConst36CC) * static_cast<float>(static_cast<double>(n))) * ImageFloat(base, kFullTurnRadians);
  const float rc = guest_trig(ctx, base, slots::CrtCos, roll), rs = guest_trig(ctx, base, slots::CrtSin, roll);
  const float tr = static_cast<float>(LoadF64(base, kTexRadius)), tm = static_cast<float>(LoadF64(base, kTexCentre));
  // The corners sit a quarter turn apart on a circle, in the same order as su and sv, so the
  // picture turns without shearing. At roll 0 the first is (tm - tr, tm).
  const float uv[4][2] = {{std::fma(-rc, tr, tm), std::fma(-rs, tr, tm)},
                          {std::fma(rs, tr, tm), std::fma(-rc, tr, tm)},
                          {std::fma(rc, tr, tm), std::fma(rs, tr, tm)},
                          {std::fma(-rs, tr, tm), std::fma(rc, tr, tm)}};

  // The vertices live in guest memory because the batch calls take guest addresses.
  GuestFrame frame(ctx, 4 * kVertexSize);
  const uint32_t verts = frame.locals();
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t vx = verts + k * kVertexSize;
    // Corners stay in the part's space; the matrix is applied as each vertex is submitted.
    for (uint32_t a = 0; a < 3; ++a) StoreF32(base, vx + 4 * a, centre[a] + su[k] * u[a] + sv[k] * v[a]);
    Store16(base, vx + 12, 0);
    StoreF32(base, vx + 16, uv[k][0]);
    StoreF32(base, vx + 20, uv[k][1]);
    Store32(base, vx + 24, 0xFFFFFFFF);
  }
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, Load32(base, data + 36));
  slots::ImmediateBatchBeginTextured.Call(ctx, base, texture, kConst62EB0,
                                          slots::CurrentPlayerWord4496.Call(ctx, base), 2u, 1u, 2u, 0u);
  // Two triangles, 0-1-2 and 2-3-0, sharing the diagonal between corners 0 and 2.
  for (uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u})
    slots::ImmediateBatchVertexTransformed.Call(ctx, base, m, verts + k * kVertexSize);
  slots::ImmediateBatchFinish.Call(ctx, base);
}
