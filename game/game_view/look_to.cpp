// The look-to view matrix: a left-handed frame of right, up and viewing axes
// with the eye's translation, for row vectors on the left.
#include "game_view/game_view.h"

namespace {

using namespace tb;

struct Lanes {
  float x, y, z, w;
};

Lanes vector_register(const PPCContext& ctx, unsigned n) {
  return {ctx.v[n].f32[0], ctx.v[n].f32[1], ctx.v[n].f32[2], ctx.v[n].f32[3]};
}

float dot3(const Lanes& a, const Lanes& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The reciprocal square root refined by one Newton step, as the vector unit
// is made to give full precision from its estimate.
Lanes normalised(const Lanes& v) {
  const float n = dot3(v, v);
  const float r = 1.0f / std::sqrt(n);
  const float error = 0.5f * n * (r * r) - 0.5f;
  const float refined = r - r * error;
  return {v.x * refined, v.y * refined, v.z * refined, v.w * refined};
}

Lanes cross(const Lanes& a, const Lanes& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

}  // namespace

TB_GUEST_FUNCTION(MatrixLookTo) {
  const uint32_t m = ctx.r3.u32;
  const Lanes eye = vector_register(ctx, 1);
  const Lanes d = normalised(vector_register(ctx, 2));
  const Lanes r = normalised(cross(vector_register(ctx, 3), d));
  const Lanes u = cross(d, r);
  const float rows[4][4] = {
      {r.x, u.x, d.x, 0.0f},
      {r.y, u.y, d.y, 0.0f},
      {r.z, u.z, d.z, 0.0f},
      {-dot3(r, eye), -dot3(u, eye), -dot3(d, eye), 1.0f},
  };
  // Vector stores ignore the low four bits of their address.
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t row = (m + 16 * i) & ~15u;
    for (uint32_t j = 0; j < 4; ++j) StoreF32(base, row + 4 * j, rows[i][j]);
  }
}
