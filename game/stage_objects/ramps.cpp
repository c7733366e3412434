// Ramped motion toward a target: speed grows by the acceleration up to the
// largest speed and shrinks by the deceleration inside the stopping
// distance, one step per tick of the frame step so the motion does not
// depend on the frame rate.
#include "world_records/world_records.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;

TB_GUEST_FUNCTION(RampToTarget) {
  const uint32_t value_at = ctx.r3.u32, speed_at = ctx.r4.u32;
  const float target = static_cast<float>(ctx.f1.f64), acceleration = static_cast<float>(ctx.f2.f64);
  const float deceleration = static_cast<float>(ctx.f3.f64), largest = static_cast<float>(ctx.f4.f64);
  float v = LoadF32(base, speed_at);
  if (static_cast<int32_t>(Load32(base, kFrameStep)) > 0) {
    const float zero = ImageFloat(base, kConstA80);
    const float inv = ImageFloat(base, kConstAD8) / deceleration;
    const float factor = ImageFloat(base, kImageHalf);
    for (int32_t tick = 0; tick < static_cast<int32_t>(Load32(base, kFrameStep)); ++tick) {
      const float value = LoadF32(base, value_at);
      const float d = target - value;
      const float stopping = inv * v * v * factor;
      bool landed;
      if (d > zero) {
        if (v > zero && d <= stopping) {
          v = v - deceleration;
          if (v < deceleration) v = deceleration;  // creeps on instead of stopping short
        } else if (v < largest) {
          v = v < zero ? v + deceleration : v + acceleration;
          if (v > largest) v = largest;
        }
        landed = !(d > v);
      } else {
        if (v < zero && -d <= stopping) {
          v = v + deceleration;
          if (v > -deceleration) v = -deceleration;
        } else if (v > -largest) {
          v = v > zero ? v - deceleration : v - acceleration;
          if (v < -largest) v = -largest;
        }
        landed = !(v > d);
      }
      StoreF32(base, value_at, landed ? target : value + v);
      if (landed) break;
    }
  }
  StoreF32(base, speed_at, v);
}

TB_GUEST_FUNCTION(RampAngleToTarget) {
  const uint32_t angle_at = ctx.r3.u32;
  const float full = ImageFloat(base, kFullTurnRadians);
  float target = static_cast<float>(ctx.f1.f64);
  const float d = target - LoadF32(base, angle_at);
  if (d < ImageFloat(base, kRampWrapLower))
    target = target + full;
  else if (d >= ImageFloat(base, kHalfTurn))
    target = target - full;
  ctx.f1.f64 = target;
  CallGuest(ctx, base, slots::RampToTarget, {angle_at, ctx.r4.u32});
  float angle = LoadF32(base, angle_at);
  if (angle < ImageFloat(base, kConstA80)) angle = angle + full;
  if (angle >= full) angle = angle - full;
  StoreF32(base, angle_at, angle);
}
