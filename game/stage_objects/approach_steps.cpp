// Rate-limited approach of a value (door openings, stance heights) and of
// an angle (object parts, facings) toward a target: accelerate, hold a top
// speed, brake so as to stop on the target, once per game tick.
#include <cmath>

#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;

namespace {

struct Approach {
  float target, acceleration, braking, limit;
};

// One tick's change of the speed; then true when the step reached the
// target (the value is put on it).
bool approach_tick(float& value, float& speed, const Approach& a, float half) {
  const float left = a.target - value;
  const float toward = left >= 0.0f ? 1.0f : -1.0f;
  const bool closing = speed * toward > 0.0f;
  const float stopping = speed * speed / a.braking * half;
  if (closing && a.braking > 0.0f && stopping >= std::fabs(left)) {
    const float slower = std::fabs(speed) - a.braking;
    speed = toward * (slower < a.braking ? a.braking : slower);
  } else {
    speed += toward * (speed * toward < 0.0f ? a.braking : a.acceleration);
    if (std::fabs(speed) > a.limit) speed = toward * a.limit;
  }
  if ((a.target - (value + speed)) * toward <= 0.0f) {
    value = a.target;
    return true;
  }
  value += speed;
  return false;
}

void approach(uint8_t* base, float& value, float& speed, const Approach& a) {
  const int32_t ticks = static_cast<int32_t>(Load32(base, kFrameStep));
  const float half = ImageFloat(base, kImageHalf);
  for (int32_t i = 0; i < ticks; ++i) {
    if (approach_tick(value, speed, a, half)) return;
  }
}

Approach approach_from(float target, float acceleration, float deceleration, float top) {
  return {target, acceleration, deceleration, top};
}

}  // namespace

// Position 2 is unread: the speed's address is position 3.
TB_GUEST_SIGNED_FUNCTION(SpeedApproachStep, uint32_t value_at, uint32_t, uint32_t speed_at, float target,
                         float acceleration, float deceleration, float top) {
  float value = LoadF32(base, value_at), speed = LoadF32(base, speed_at);
  approach(base, value, speed, approach_from(target, acceleration, deceleration, top));
  StoreF32(base, value_at, value);
  StoreF32(base, speed_at, speed);
}

TB_GUEST_SIGNED_FUNCTION(ObjectPartUpdate, uint32_t angle_at, uint32_t, uint32_t rate_at, float target,
                         float acceleration, float deceleration, float top) {
  const float turn = ImageFloat(base, kFullTurnRadians);
  float angle = LoadF32(base, angle_at), rate = LoadF32(base, rate_at);
  // The shorter way round: the target within half a turn of the angle.
  if (target - angle > turn * 0.5f) target -= turn;
  if (angle - target > turn * 0.5f) target += turn;
  approach(base, angle, rate, approach_from(target, acceleration, deceleration, top));
  if (angle >= turn) angle -= turn;
  if (angle < 0.0f) angle += turn;
  StoreF32(base, angle_at, angle);
  StoreF32(base, rate_at, rate);
}
