// Alarm cameras: a head sweeping between two angles that raises the stage's
// alarm once the current player has stayed in its sight long enough.
#include <cmath>
#include <limits>

#include "active_objects/machines.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "tb_pch/math_types.h"
#include "players/record_accessors.h"
#include "stage_objects/object_records.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"
#include "unplaced_zero.h"

namespace tb {
namespace {

// Swings a camera head between two stored angles, counts the ticks during which the player is in
// view and raises the stage's alarm state when the count is full. AlarmCameraStep tests sight
// first and then moves the head through sweep, which also picks the end to turn to next.
// AlarmCameraParts later builds the head's matrix from the same sweep angle. Both are registered
// at start-up for object kind 6.
constexpr uint32_t kCameraLineMask = 27;

// Corrects by one turn at most, so the input must lie within a turn of the range from 0 to full.
float wrap_once(float x, float full) {
  if (x < 0.0f) return x + full;
  if (x >= full) return x - full;
  return x;
}

// A plain cast of a value outside the integer range is undefined. Too large a value and one that
// is not a number both give the maximum, which as a sight time puts the alarm out of practical
// reach.
int32_t truncate_saturating(float x) {
  if (std::isnan(x) || x >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

bool player_in_sight(ObjectFrame& f, uint32_t body) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const auto& c = View<CameraRecord>(base, f.object);
  const auto& b = View<PositionRecord>(base, body);
  const float dx = b.x - c.object.place[0], dy = b.y - c.object.place[1], dz = b.z - c.object.place[2];
  const float range = c.range;
  // A range that is not above the constant sets no limit. Comparing squares avoids the root.
  if (range > ImageFloat(base, kConstA80) && range * range < dx * dx + dy * dy + dz * dz) return false;
  if ((c.object.flags & kCameraBlind) != 0) return false;

  const float full = ImageFloat(base, kFullTurnRadians), half = ImageFloat(base, kHalfTurn);
  slots::AngleOfVector2.Call(ctx, base, dx, dz);
  const float a = static_cast<float>(ctx.f1.f64);
  float h = c.base_yaw + wrap_once(c.sweep, full);
  if (h >= full) h -= full;
  // The player's bearing is measured from the heading plus half a turn. In degrees, heading 30 and
  // bearing 200 give -30 - 180 + 200 = -10, wrapped to 350 and brought back to -10 by the next
  // line.
  float r = wrap_once(a - h - half, full);
  if (r > half) r -= full;
  if (r < ImageFloat(base, kImageCameraViewLow) || r > ImageFloat(base, kImageCameraViewHigh)) return false;

  const auto& camera = View<PositionRecord>(base, f.thing);
  GuestFrame frame(ctx, 16, 10);
  const uint32_t word = frame.locals();
  // The test walks a copy of the camera's ground reference: the camera
  // itself stays where it stands.
  Store32(base, word, camera.triangle.get());
  // Switched off so that the line does not meet the player it is aimed at; it must be on again
  // before returning.
  slots::SetPlayerPositionEnabled.Call(ctx, base, body, 0u);
  const float contact = UnplacedFloat(base, kImageContact, "kImageContact",
                                      "an alarm camera's line of sight runs at floor height");
  const uint32_t clear =
      slots::CollisionLineTest.Call(ctx, base, word, static_cast<float>(camera.x), static_cast<float>(camera.z),
                                    static_cast<float>(b.x), static_cast<float>(b.z), contact, contact,
                                    ImageFloat(base, kConstA80), ImageFloat(base, kConstAD8), kCameraLineMask);
  slots::SetPlayerPositionEnabled.Call(ctx, base, body, 1u);
  return clear != 0;
}

void sweep(ObjectFrame& f, float target) {
  uint8_t* base = f.base;
  auto& c = View<CameraRecord>(base, f.object);
  float x = c.sweep, v = c.sweep_speed;
  const float top = c.top_sweep_speed, brake = ImageFloat(base, kImageCameraBrake);
  const float accel = ImageFloat(base, kImageCameraSweepAccel), dt = LoadF32(base, kFrameStepFloat);
  const bool up = x < target;
  // True while more way is left than this speed needs for braking. From 0 towards 10 with a brake
  // factor of 0.5, speed 4 needs 8 and is still far, speed 5 needs 12.5 and is not.
  const auto far = [&](float speed) {
    return up ? x < target - speed * speed * brake : x > target + speed * speed * brake;
  };
  if (far(v)) {
    if (top > v) {
      const float faster = std::min(v + accel * dt, top);
      // The higher speed is taken only if the head could still brake from it in time.
      if (far(faster)) v = faster;
    }
  } else {
    // Braking never goes below the acceleration, so the head always arrives.
    v = std::max(v - accel * dt, accel);
  }
  x = up ? x + v * dt : x - v * dt;
  if (up ? x < target : x > target) {
    c.sweep = x;
    c.sweep_speed = v;
    return;
  }
  // The overshoot is dropped and the head lands exactly on the target.
  c.sweep = target;
  // The side names the entry just reached, and the step then aims for the other one. This needs
  // sweep_targets[0] to be the larger angle, since arriving upwards sets 0 and arriving downwards
  // sets 1.
  c.sweep_side = up ? 0 : 1;
  c.sweep_speed = ImageFloat(base, kConstA80);
}

}  // namespace

void AlarmCameraStep(ObjectFrame& f) {
  uint8_t* base = f.base;
  auto& c = View<CameraRecord>(base, f.object);
  if ((c.object.flags & kCameraSwitchedOff) != 0) return;
  const float target = c.sweep_targets[c.sweep_side == 0 ? 1 : 0];
  const uint32_t body = slots::GetPlayerBodyObject.Call(f.ctx, base);
  if (body != 0 && player_in_sight(f, body)) {
    // The count is not lowered here while the player is out of sight, so separate glimpses add up.
    // With a sight time of 60 and a factor of 1.5, the alarm needs 90 ticks, or 45 frames of 2
    // ticks.
    const int32_t seen = c.seen_ticks + static_cast<int32_t>(Load32(base, kFrameStep));
    const int32_t sight =
        truncate_saturating(ImageFloat(base, kImageCameraSightTime) * LoadF32(base, kDifficultyFactors));
    if (seen >= sight) {
      // A state that is already positive is kept as it is.
      if (static_cast<int32_t>(Load32(base, kStageStateA)) <= 0) Store32(base, kStageStateA, 1);
      c.seen_ticks = 0;
    } else {
      c.seen_ticks = seen;
    }
  }
  sweep(f, target);
}

void AlarmCameraParts(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t o = f.object;
  const auto& instance = View<ModelRecord>(base, f.model);
  const auto& header = instance.header.at(base);
  // The head is the second matrix of the buffer, 64 bytes in, so a model with fewer than two has
  // nothing to turn.
  if (header.part_matrix_count < 2) return;
  const uint32_t part = instance.part_matrices + 64;
  slots::MatrixRotationY.Call(ctx, base,
                              wrap_once(View<CameraRecord>(base, o).sweep, ImageFloat(base, kFullTurnRadians)), part);
  slots::MatrixMultiplyInPlace.Call(ctx, base, o + kCameraHeadMatrix, part);
  const uint32_t list = header.special_nodes;
  const uint32_t node = list == 0 ? 0 : Load32(base, list);
  if (node != 0) {
    GuestFrame frame(ctx, 96);
    const uint32_t world = frame.locals(), at = world + 64;
    slots::MatrixCopy.Call(ctx, base, o + kObjMatrix, world);
    slots::MatrixSetTranslation.Call(ctx, base, o + kObjPlace, world);
    slots::MatrixTransformPointTo.Call(ctx, base, world, static_cast<uint32_t>(View<ModelNode>(base, node).data), at);
    // Puts the head at its node's point in the world, which has to happen before the last
    // multiplication takes the matrix out of world space.
    slots::MatrixSetTranslation.Call(ctx, base, at, part);
  }
  slots::MatrixMultiplyInPlace.Call(ctx, base, slots::CurrentPlayerWord4484.Call(ctx, base), part);
}

}  // namespace tb

namespace tb {
namespace {
// The constant exists to run the registration during static initialisation.
const bool kCameraStepsRegistered = [] {
  SetObjectKindSteps(6, {AlarmCameraStep, nullptr, AlarmCameraParts, nullptr});
  return true;
}();
}  // namespace
}  // namespace tb
