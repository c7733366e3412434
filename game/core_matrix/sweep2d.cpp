// Planar collision tests: a segment against a line, and a moving circle
// against a point and against a wall segment.
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "image_constants.h"

namespace {

using namespace tb;

struct P2 {
  float x, y;
};
P2 load(uint8_t* base, uint32_t address) {
  const auto& v = View<Vec2>(base, address);
  return {v.x, v.y};
}
float dot(P2 a, P2 b) { return FusedMulAdd(a.y, b.y, a.x * b.x); }
float length(P2 a) { return std::sqrt(FusedMulAdd(a.x, a.x, a.y * a.y)); }
// The lateral coordinate of a point across the move v.
float across(P2 a, P2 v) { return FusedMulAdd(a.x, v.y, -(a.y * v.x)); }

double return_float(PPCContext& ctx, float v) { return v; }

float point_hit(PPCContext& ctx, uint8_t* base, uint32_t circle, uint32_t dir, uint32_t point) {
  slots::CirclePointHitDistance.Call(ctx, base, circle, dir, point);
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(InterpolateFloatPair, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  const P2 a = load(base, arg1), b = load(base, arg2);
  const P2 c = load(base, arg3), d = load(base, arg4);
  const float one = ImageFloat(base, kConstAD8);
  const float den = FusedMulAdd(b.x - a.x, c.y - d.y, (b.y - a.y) * (d.x - c.x));
  if (den == ImageFloat(base, kConstA80)) return return_float(ctx, one);
  const float num = FusedMulAdd(c.y - a.y, d.x - c.x, (c.x - a.x) * (c.y - d.y));
  const float t = num / den;
  // A crossing at b reads the same as none: the whole segment is free.
  if (t < ImageFloat(base, kConstA80) || t > one) return return_float(ctx, one);
  return return_float(ctx, t);
}

TB_GUEST_SIGNED_FUNCTION(CirclePointHitDistance, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const auto& circle = View<CircleRecord>(base, arg1);
  const P2 dir = load(base, arg2), p = load(base, arg3);
  const float r = circle.radius;
  const P2 rel = {p.x - circle.x, p.y - circle.y};
  const float side = FusedMulAdd(dir.x, rel.y, -(dir.y * rel.x));  // off the centre's path
  const float ahead = FusedMulAdd(dir.x, rel.x, dir.y * rel.y);
  const float no_contact = ImageFloat(base, kConst6484);
  const float disc = (r - side) * (r + side);
  if (disc < ImageFloat(base, kConstA80)) return return_float(ctx, no_contact);
  const float h = ahead - std::sqrt(disc);
  if (h >= ImageFloat(base, kConstA80)) return return_float(ctx, h);
  // Already past the first contact: an overlapped point ahead stops the
  // circle at once, one behind the centre does not hold it back.
  if (FusedMulAdd(h, h, side * side) > r * r) return return_float(ctx, no_contact);
  return return_float(ctx, ImageFloat(base, kConstA80));
}

TB_GUEST_SIGNED_FUNCTION(SweptCircleWallTest, uint32_t circle_address, uint32_t p_address, uint32_t q_address,
                         uint32_t move) {
  const auto& circle = View<CircleRecord>(base, circle_address);
  const float r = circle.radius;
  const P2 ctr = {circle.x, circle.y};
  const P2 p = load(base, p_address), q = load(base, q_address), v = load(base, move);
  const float zero = ImageFloat(base, kConstA80);
  const float one = ImageFloat(base, kConstAD8);

  const float len_v = length(v);
  if (len_v == zero) return one;
  const float inv_len_v = one / len_v;
  GuestFrame frame(ctx, sizeof(Vec2));
  const uint32_t dir = frame.locals();
  View<Vec2>(base, dir).x = v.x * inv_len_v;
  View<Vec2>(base, dir).y = v.y * inv_len_v;

  const auto finish = [&](float h) -> float {
    if (h > len_v) return one;
    if (h < zero) return zero;
    return h * inv_len_v;
  };
  const auto end_test = [&](uint32_t point) -> float {
    return finish(point_hit(ctx, base, circle_address, dir, point));
  };
  // Approach toward the line at distance r on the n side; the move runs
  // against n.
  const auto line_test = [&](P2 first, P2 n) -> float {
    const float d0 = dot({ctr.x - first.x, ctr.y - first.y}, n);
    const float d1 = dot({(ctr.x + v.x) - first.x, (ctr.y + v.y) - first.y}, n);
    const float approach = d0 - d1;
    if (approach == zero) return one;
    // A centre on the far side of the line (d0 < -r) gets h < 0 and reads as
    // touching at once; the movement code relies on that answer.
    return finish((d0 - r) * len_v / approach);
  };

  const P2 e = {q.x - p.x, q.y - p.y};
  const float len_e = length(e);
  if (len_e == zero) return end_test(q_address);
  P2 n = {e.y / len_e, -e.x / len_e};
  P2 o = {r * n.x, r * n.y};
  if (dot(o, {ctr.x - p.x, ctr.y - p.y}) < zero) o = {-o.x, -o.y};
  const float kp = across({p.x + o.x, p.y + o.y}, v);
  const float kq = across({q.x + o.x, q.y + o.y}, v);
  const float kc = across(ctr, v);

  if (kp < kq) {
    if (kc > kq) return end_test(q_address);
    if (kc >= kp) return line_test(p, n);
    return end_test(p_address);
  }
  if (kp > kq) {
    n = {-n.x, -n.y};
    if (kc > kp) return end_test(p_address);
    if (kc >= kq) return line_test(q, n);
    return end_test(q_address);
  }
  // Moving along the wall: only its ends can be met.
  const float hp = point_hit(ctx, base, circle_address, dir, p_address);
  const float hq = point_hit(ctx, base, circle_address, dir, q_address);
  return finish(hq < hp ? hq : hp);
}
