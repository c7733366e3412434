// The scalar sine and cosine: the angle is brought into -pi..pi by whole
// turns, then even and odd powers of it, eight lanes at a time, meet the
// image's coefficient vectors.
#include <bit>
#include <climits>

#include "tb_pch/math_types.h"
#include "game_view/game_view.h"
#include "image_constants.h"

namespace {

using namespace tb;

struct Quad {
  float l[4];
};

Quad load_quad(const uint8_t* base, uint32_t address) {
  const auto& v = View<Vec4>(base, address);
  return {{v.x, v.y, v.z, v.w}};
}

Quad scaled(float k, const Quad& q) {
  return {{k * q.l[0], k * q.l[1], k * q.l[2], k * q.l[3]}};
}

float dot4(const Quad& a, const Quad& b) {
  return a.l[0] * b.l[0] + a.l[1] * b.l[1] + a.l[2] * b.l[2] + a.l[3] * b.l[3];
}

// Truncation toward zero as the guest's conversion does it: NaN and values
// below the range give the lowest integer, values above it the highest.
int32_t truncate_word(float v) {
  if (std::isnan(v) || v < -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// a - q x Kp with one rounding. The single-precision fused form is exact
// whenever q fits a float; past that the double form rounds twice, which
// only angles of millions of turns reach.
float reduce(double a, int32_t q, float kp) {
  const float af = static_cast<float>(a);
  if (static_cast<double>(af) == a && q > -(1 << 24) && q < (1 << 24))
    return FusedMulAdd(-static_cast<float>(q), kp, af);
  return static_cast<float>(std::fma(-static_cast<double>(q), static_cast<double>(kp), a));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ScalarSinCos, uint32_t sine_out, uint32_t cosine_out, double a) {
  const float half_turn = std::copysign(std::bit_cast<float>(kSinCosHalfTurnBits), static_cast<float>(a));
  const float turns = static_cast<float>(a + half_turn) * ImageFloat(base, kSinCosTurnsPerRadian);
  const int32_t q = truncate_word(turns);
  const float y = reduce(a, q, ImageFloat(base, kFullTurnRadians));

  const float one = ImageFloat(base, kConstAD8);
  const float y2 = y * y;
  const Quad powers = {{one, y, y2, y2 * y}};
  const Quad p0 = {{powers.l[0] * powers.l[0], powers.l[1] * powers.l[1], powers.l[2] * powers.l[2],
                    powers.l[3] * powers.l[3]}};
  const Quad q0 = scaled(y, p0);
  const float y8 = p0.l[3] * p0.l[1];
  const Quad p1 = scaled(y8, p0), q1 = scaled(y8, q0);
  const Quad p2 = scaled(y8, p1), q2 = scaled(y8, q1);

  const float c1 = dot4(p0, load_quad(base, kSinCosCosineTerms[0]));
  const float c2 = dot4(p1, load_quad(base, kSinCosCosineTerms[1]));
  const float c3 = dot4(p2, load_quad(base, kSinCosCosineTerms[2]));
  const float s1 = dot4(q0, load_quad(base, kSinCosSineTerms[0]));
  const float s2 = dot4(q1, load_quad(base, kSinCosSineTerms[1]));
  const float s3 = dot4(q2, load_quad(base, kSinCosSineTerms[2]));
  StoreF32(base, sine_out, s1 + (s2 + s3));
  StoreF32(base, cosine_out, c1 + (c2 + c3));
}
