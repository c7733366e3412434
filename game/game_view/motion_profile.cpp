// One time step of a one-dimensional motion towards a target: brake when
// moving away, speed up towards the top speed while there is room, cruise,
// and slow down so as to arrive with the end speed. Targets behind the
// position are handled by mirroring the whole motion.
#include "tb_pch/math_types.h"
#include "core_vector/scalar.h"
#include "game_view/game_view.h"
#include "image_constants.h"

namespace {

using namespace tb;

float float_arg(PPCContext& ctx, unsigned n) { return static_cast<float>(ctx.fpr(n).f64); }

// The scalar layer's routines, as the game calls them.
float guest_abs(PPCContext& ctx, uint8_t* base, float v) {
  return static_cast<float>(slots::FloatAbs.Call(ctx, base, v));
}
float guest_sqrt(PPCContext& ctx, uint8_t* base, float v) {
  return slots::FloatSqrt.Call(ctx, base, v);
}

struct Constants {
  float zero, half, one, two, minus_one;
};

}  // namespace

TB_GUEST_FUNCTION(MotionProfileStep) {
  const uint32_t position = ctx.r3.u32;
  const uint32_t velocity = ctx.r5.u32;
  float g = float_arg(ctx, 1);
  float u = float_arg(ctx, 2);
  const float da = float_arg(ctx, 3);
  const float ad = float_arg(ctx, 4);
  const float vmax = float_arg(ctx, 5);
  const float speed_tolerance = float_arg(ctx, 6);
  const float distance_tolerance = float_arg(ctx, 7);
  float t = float_arg(ctx, 8);
  const Constants k{ImageFloat(base, kConstA80), ImageFloat(base, kImageHalf),
                    ImageFloat(base, kConstAD8), ImageFloat(base, kImageTwo),
                    ImageFloat(base, kImageMinusOne)};

  if (!(t > k.zero)) return;
  if (u > vmax) u = vmax;
  if (u < -vmax) u = -vmax;
  float p = LoadF32(base, position);
  float v = LoadF32(base, velocity);
  float d = g - p;

  const bool mirrored = d < k.zero;
  if (mirrored) {
    p = -p;
    g = -g;
    d = -d;
    v = -v;
    u = -u;
  }
  auto store = [&](float new_p, float new_v) {
    StoreF32(base, position, mirrored ? -new_p : new_p);
    StoreF32(base, velocity, mirrored ? -new_v : new_v);
  };

  if (!(d > distance_tolerance) && !(guest_abs(ctx, base, v - u) > speed_tolerance)) {
    store(g, u);
    return;
  }

  // Braking distance from top speed down to the end speed.
  float braking;
  if (u < vmax) {
    if (u < k.zero) u = k.zero;
    braking = (vmax * vmax - u * u) / (k.two * ad);
  } else {
    u = vmax;
    braking = k.zero;
  }

  // The step ends early (the rest of it at constant acceleration).
  auto accelerate_through = [&](float rate) {
    const float next = v + rate * t;
    p = p + k.half * (v + next) * t;
    v = next;
    store(p, v);
  };

  // Moving away from the target: brake to rest first.
  if (v < k.zero) {
    const float to_rest = (k.minus_one / da) * v;
    if (to_rest > t) {
      const float next = FusedMulAdd(da, t, v);
      p = FusedMulAdd(k.half * (v + next), t, p);
      store(p, next);
      return;
    }
    const float t0 = -v / da;
    p = FusedMulAdd(k.half, v * t0, p);
    v = k.zero;
    t = t - t0;
    d = g - p;
  }

  // Speeding up while braking from here would still stop short.
  if (t > k.zero && v < vmax) {
    const float b = v > u ? (v * v - u * u) / (k.two * ad) : k.zero;
    if (b < d) {
      float peak = vmax;
      if ((vmax * vmax - v * v) / (k.two * da) + braking > d) {
        const float x = (k.two * ad * d - v * v + u * u) / (k.two * (ad + da));
        if (x > d) {
          peak = u;
        } else {
          peak = guest_sqrt(ctx, base, k.two * da * x + v * v);
          if (peak < v) peak = v;
        }
      }
      const float to_peak = (k.one / da) * (peak - v);
      if (to_peak > t) {
        accelerate_through(da);
        return;
      }
      p = p + k.half * (v + peak) * to_peak;
      v = peak;
      t = t - to_peak;
      d = g - p;
    }
  }

  if (!(t > k.zero)) {
    store(p, v);
    return;
  }
  if (v > vmax) v = vmax;

  // Cruising up to the braking point.
  if (v == vmax && braking < d) {
    const float to_braking = (d - braking) / vmax;
    if (to_braking > t) {
      store(p + vmax * t, v);
      return;
    }
    p = g - braking;
    d = braking;
    t = t - to_braking;
  }

  // Slowing down: arrive when this step reaches the end speed at the target.
  if (t > k.zero) {
    const float dv = t * ad;
    const float s = FusedMulAdd(-(k.half * dv), t, v * t);
    bool goes_on;
    if (s > d) {
      const float w = v * v - k.two * ad * d;
      const float miss = w > k.zero ? guest_abs(ctx, base, guest_sqrt(ctx, base, w) - u)
                                    : guest_abs(ctx, base, k.zero - u);
      goes_on = miss > speed_tolerance;
    } else {
      const float to_end_speed = (v - u) / ad;
      goes_on = to_end_speed < k.zero || to_end_speed > t;
    }
    if (goes_on) {
      p = p + s;
      v = v - dv;
    } else {
      p = g;
      v = u;
    }
  }
  store(p, v);
}
