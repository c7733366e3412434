// Ramped motion toward a target: speed grows by the acceleration up to the
// largest speed and shrinks by the deceleration inside the stopping
// distance, one step per tick of the frame step so the motion does not
// depend on the frame rate.
#include "world_records/world_records.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"
#include "unplaced_zero.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(RampToTarget, uint32_t value_at, uint32_t speed_at, float target, float acceleration,
                         float deceleration, float largest) {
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

TB_GUEST_SIGNED_FUNCTION(RampAngleToTarget, uint32_t angle_at, uint32_t speed_at, float target, float acceleration,
                         float deceleration, float largest) {
  const float full = ImageFloat(base, kFullTurnRadians);
  const float d = target - LoadF32(base, angle_at);
  // Turns take the shorter way: below minus a half turn a full turn is added.
  if (d < UnplacedFloatOr(base, kRampWrapLower, -ImageFloat(base, kHalfTurn), "kRampWrapLower",
                          "turning objects wrap below minus a half turn, the image's half turn"))
    target = target + full;
  else if (d >= ImageFloat(base, kHalfTurn))
    target = target - full;
  slots::RampToTarget.Call(ctx, base, angle_at, speed_at, target, acceleration, deceleration, largest);
  float angle = LoadF32(base, angle_at);
  if (angle < ImageFloat(base, kConstA80)) angle = angle + full;
  if (angle >= full) angle = angle - full;
  StoreF32(base, angle_at, angle);
}
