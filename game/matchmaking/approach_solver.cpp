// The approach solver that brings a remote player to where its motion says
// it is without jumps: the speed changes by at most the acceleration limit
// a step, stays within the speed limits, and the position never passes the
// target (it arrives at it with the target speed).
#include <algorithm>
#include <cmath>

#include "matchmaking/approach_solver.h"

using namespace tb;

TB_GUEST_FUNCTION(OrthonormaliseVectors) {
  const uint32_t at_x = ctx.r3.u32, at_u = ctx.r4.u32;
  const float target = static_cast<float>(ctx.f1.f64), target_speed = static_cast<float>(ctx.f2.f64);
  const float slow_down = std::fabs(static_cast<float>(ctx.f3.f64)), speed_up = std::fabs(static_cast<float>(ctx.f4.f64));
  const float back = std::fabs(static_cast<float>(ctx.f5.f64)), forward = std::fabs(static_cast<float>(ctx.f6.f64));
  const float dt = static_cast<float>(ctx.f8.f64);
  float x = LoadF32(base, at_x), u = LoadF32(base, at_u);
  if (!(dt > 0.0f) || !std::isfinite(x) || !std::isfinite(u)) return;
  const float gap = target - x;
  const float wanted = std::clamp(gap / dt, -back, forward);
  const float change = wanted - u;
  u += change >= 0.0f ? std::min(change, speed_up * dt) : std::max(change, -slow_down * dt);
  u = std::clamp(u, -back, forward);
  float moved = x + u * dt;
  if ((gap >= 0.0f && moved >= target) || (gap < 0.0f && moved <= target)) {
    moved = target;
    u = target_speed;
  }
  StoreF32(base, at_x, moved);
  StoreF32(base, at_u, u);
}
