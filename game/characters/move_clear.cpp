// Whether a character, as a band as wide as its body, can move in a straight
// line across the ground plane, and the edge that blocks it when it cannot.
#include <cmath>

#include "characters/characters.h"
#include "active_objects/collision_calls.h"
#include "unplaced_zero.h"

using namespace tb;
using tb::characters_detail::ExtentBand;
using tb::characters_detail::HeightBand;
using tb::characters_detail::kLineTestLastPosition;
using tb::characters_detail::LineTest;
using tb::characters_detail::SetCollidable;

namespace {

constexpr unsigned kCorridorMaskPosition = 9;  // after six words and two floats

struct GroundPoint {
  float x, z;
};

float side_value(const uint8_t* base, uint32_t d, uint32_t a, uint32_t b) {
  const auto& d_v = View<Vec3>(base, d);
  const auto& b_v = View<Vec3>(base, b);
  const auto& a_v = View<Vec3>(base, a);
  return d_v.x * (b_v.z - a_v.z) -
         d_v.z * (b_v.x - a_v.x);
}

void swap_points(uint8_t* base, uint32_t a, uint32_t b) {
  for (uint32_t k = 0; k < 12; k += 4) {
    const uint32_t t = Load32(base, a + k);
    Store32(base, a + k, Load32(base, b + k));
    Store32(base, b + k, t);
  }
}

void copy_point(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t k = 0; k < 12; k += 4) Store32(base, to + k, Load32(base, from + k));
}

void zero_point(uint8_t* base, uint32_t p) {
  for (uint32_t k = 0; k < 12; k += 4) Store32(base, p + k, 0);
}

// The last hit's edge into (a, b). Without a recorded hit the points are
// zeroed, so a blocked result never hands out stale stack words.
void fetch_edge(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b) {
  if (slots::GetCollisionResult.Call(ctx, base, a, b) == 0) {
    zero_point(base, a);
    zero_point(base, b);
  }
}

void order_edge(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b, uint32_t d) {
  slots::OrientSegmentEnds.Call(ctx, base, a, b, d);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(OrientSegmentEnds, uint32_t a, uint32_t b, uint32_t d) {
  if (!(side_value(base, d, a, b) > ImageFloat(base, kConstA80))) swap_points(base, a, b);
}

TB_GUEST_FUNCTION(CorridorDetourTest) {
  const uint32_t chr = ctx.r3.u32, start = ctx.r4.u32, start_triangle = ctx.r5.u32, end = ctx.r6.u32;
  auto& end_v = View<Vec3>(base, end);
  auto& start_v = View<Vec3>(base, start);
  const uint32_t edge_a = ctx.r7.u32, edge_b = ctx.r8.u32;
  const uint32_t mask = StackArgument(base, ctx, kCorridorMaskPosition);
  const float extension = static_cast<float>(ctx.f1.f64), width = static_cast<float>(ctx.f2.f64);
  GuestFrame frame(ctx, 112, kLineTestLastPosition);
  const uint32_t word = frame.locals(), extent = word + 4, u = word + 16;
  auto& u_v = View<Vec3>(base, u);
  const uint32_t p1 = word + 32, p2 = word + 48, q1 = word + 64, q2 = word + 80;
  const float zero = ImageFloat(base, kConstA80);

  const HeightBand band = ExtentBand(ctx, base, View<CharacterRecord>(base, chr).position.get(), extent);
  const float sx = start_v.x, sz = start_v.z;
  const float ex = end_v.x, ez = end_v.z;
  const float dx = ex - sx, dz = ez - sz;
  if (dx == zero && dz == zero) {
    ctx.r3.u64 = 1;
    return;
  }
  const float len = std::sqrt(dz * dz + dx * dx);
  const float s = ImageFloat(base, kConstAD8) / len;
  const float ux = dx * s, uz = dz * s;
  u_v.x = ux;
  u_v.y = zero;
  u_v.z = uz;
  UnplacedDataMissing(base, kCharNearWidthFactor, 8, "kCharNearWidthFactor, kCharFarWidthFactor",
                      "a character's way is tested along a line, without its body's width");
  const float n = ImageFloat(base, kCharNearWidthFactor) * width;
  const float f = ImageFloat(base, kCharFarWidthFactor) * width;
  for (uint32_t p : {p1, p2, q1, q2}) zero_point(base, p);

  SetCollidable(ctx, base, chr, 0);
  TB_CALL(ClearCollisionResult);

  // One side of the band: the start's offset line, then the line to the end.
  auto side_blocked = [&](float sign, uint32_t a, uint32_t b) {
    const GroundPoint near{sx + sign * n * uz, sz - sign * n * ux};
    const GroundPoint far{ex + extension * ux + sign * f * uz, ez + extension * uz - sign * f * ux};
    Store32(base, word, start_triangle);
    if (LineTest(ctx, base, word, sx, sz, near.x, near.z, band, mask) &&
        LineTest(ctx, base, word, near.x, near.z, far.x, far.z, band, mask)) {
      return false;
    }
    fetch_edge(ctx, base, a, b);
    // Second end on the positive side, as the detour probes that take these
    // ends expect: side 1 grazes the first end, side 0 the second.
    if (!(side_value(base, u, a, b) > zero)) swap_points(base, a, b);
    return true;
  };
  const bool side1 = side_blocked(1.0f, p1, p2);
  const bool side2 = side_blocked(-1.0f, q1, q2);

  uint32_t result = 0;
  if (side1 && side2) {
    order_edge(ctx, base, p1, q1, u);
    order_edge(ctx, base, p2, q2, u);
    copy_point(base, edge_a, p1);
    copy_point(base, edge_b, q2);
  } else if (side2) {
    copy_point(base, edge_a, q1);
    copy_point(base, edge_b, q2);
  } else if (side1) {
    copy_point(base, edge_a, p1);
    copy_point(base, edge_b, p2);
  } else {
    Store32(base, word, start_triangle);
    if (!LineTest(ctx, base, word, sx, sz, ex, ez, band, mask)) {
      fetch_edge(ctx, base, edge_a, edge_b);
      order_edge(ctx, base, edge_a, edge_b, u);
    } else {
      if (static_cast<int32_t>(
              slots::CollisionDiscTest.Call(ctx, base, word, ex, ez, width, band.low, band.high, mask)) < 0) {
        result = 1;
      } else {
        fetch_edge(ctx, base, edge_a, edge_b);
        order_edge(ctx, base, edge_a, edge_b, u);
      }
    }
  }
  SetCollidable(ctx, base, chr, 1);
  ctx.r3.u64 = result;
}

