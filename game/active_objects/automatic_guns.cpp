// Automatic guns: a yawing and pitching head that looks around at random or
// tracks the current player, a barrel that spins up while on target, and the
// firing once per frame: sounds, alternating barrels, tracers, hits on the
// player and bullet marks where the shot ends.
#include "tb_pch/points.h"
#include <algorithm>
#include <cmath>

#include "active_objects/machines.h"
#include "character_models/character_models.h"
#include "character_models/animated_model.h"
#include "world_records/world_records.h"
#include "consolelib/crt.h"
#include "core_random/core_random.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "tb_pch.h"
#include "active_objects/active_objects.h"
#include "active_objects/proximity.h"
#include "players/record_accessors.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"
#include "unplaced_zero.h"
#include "stage_words/game_state_words.h"
#include "stage_objects/upper_calls.h"
#include "active_objects/upper_calls.h"

namespace tb {
namespace {

// Aims and fires a mounted gun in separate steps that share the gun's record. AutomaticGunStep
// either lets the head wander or has track turn it towards the player, and track leaves on_target,
// last_seen and tight_aim_at behind. AutomaticGunFire reads these to decide whether a shot is
// fired and whether it can hurt the player, so the aiming must have run at the same game time.
// AutomaticGunParts turns the stored yaw, pitch and barrel angle into part matrices, and
// muzzle_point reads the barrel model's matrix back for a drawn gun.
constexpr uint32_t kGunItem = 14;
constexpr uint32_t kFiringSound = 253;
constexpr uint32_t kFiringLineA = 5749, kFiringLineB = 5754;
constexpr uint32_t kSightMask = 27, kShotMask = 2;
// Used twice: as the time a lost player is remembered and as the period of the aim's sway.
// Changing it alters both.
constexpr int32_t kMemoryTicks = 120;
constexpr int32_t kSoundGap = 4;

float dot(Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 sub(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Angles brought into a range by whole turns; a value that is not finite
// is left as it is rather than looped on, and one too large for a turn to
// change it is first reduced by division.
float reduced(float x, float full) { return std::fabs(x) > 64.0f * full ? std::fmod(x, full) : x; }
// In degrees, -180 becomes 180 here, while into_lower turns 180 into -180; they differ only at
// that end.
float into_upper(float x, float full, float half) {  // (-half, half]
  if (!std::isfinite(x) || !(full > 0.0f)) return x;
  x = reduced(x, full);
  while (x <= -half) x += full;
  while (x > half) x -= full;
  return x;
}
float into_lower(float x, float full, float half) {  // [-half, half)
  if (!std::isfinite(x) || !(full > 0.0f)) return x;
  x = reduced(x, full);
  while (x < -half) x += full;
  while (x >= half) x -= full;
  return x;
}

// The angle goes in and the result comes back through f1, so it is copied out before another call
// can overwrite it.
float trig(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, float angle) {
  ctx.f1.f64 = angle;
  slot.Call(ctx, base);
  return static_cast<float>(ctx.f1.f64);
}

// The sine side comes first. Called with (dx, dz), it makes yaw 0 face along z, which matches the
// shot direction built in AutomaticGunFire.
float angle_of(PPCContext& ctx, uint8_t* base, float s, float c) {
  slots::AngleOfVector2.Call(ctx, base, s, c);
  return static_cast<float>(ctx.f1.f64);
}

// Takes the squared distance, not the distance.
float tolerance(PPCContext& ctx, uint8_t* base, float squared) {
  slots::AimSpreadForDistance.Call(ctx, base, squared);
  return static_cast<float>(ctx.f1.f64);
}

// The angle and the speed are passed as addresses in the gun's record, not as values, and one rate
// serves for both acceleration arguments.
void ramp_angle(PPCContext& ctx, uint8_t* base, uint32_t angle, uint32_t speed, float target, float accel, float top) {
  slots::RampAngleToTarget.Call(ctx, base, angle, speed, target, accel, accel, top);
}

float uniform(PPCContext& ctx, uint8_t* base) {
  return static_cast<float>(Random32(ctx, base, slots::RandomInt)) * ImageFloat(base, kImageRandomScale);
}

int32_t game_time(const uint8_t* base) { return static_cast<int32_t>(Load32(base, kGameTime)); }

// A negative last_seen means the player has not been seen. At time 1000 a sighting at 881 still
// counts, one at 880 does not.
bool seen_lately(const uint8_t* base, uint32_t o) {
  const int32_t last = View<GunRecord>(base, o).last_seen;
  return last >= 0 && game_time(base) - kMemoryTicks < last;
}

// Entry `k` of a model's part list when the model has that part, else 0.
uint32_t list_entry(const uint8_t* base, uint32_t model, uint32_t k) {
  if (model == 0) return 0;
  const uint32_t header = View<ModelRecord>(base, model).header;
  // The index is checked against the count of part matrices before the list is read, so callers
  // can ask for an entry that a simpler model does not have.
  if (header == 0 || k >= View<ModelHeader>(base, header).part_matrix_count) return 0;
  const uint32_t list = View<ModelHeader>(base, header).special_nodes;
  return list == 0 ? 0 : Load32(base, list + 4 * k);
}

// The ground-plane line test of the sight and shot lines. `word` holds the
// triangle the line starts on and ends holding the one it reached.
uint32_t line_test(PPCContext& ctx, uint8_t* base, uint32_t word, float sx, float sz, float ex, float ez,
                   const float heights[4], uint32_t mask) {
  return slots::CollisionLineTest.Call(ctx, base, word, sx, sz, ex, ez, heights[0], heights[1], heights[2], heights[3],
                                       mask);
}

void look_around(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t o = f.object;
  auto& g = View<GunRecord>(base, o);
  if ((g.object.exclusion & kGunHoldStill) != 0) {
    // Making the present angles the targets stops the head. When the hold ends, the targets are
    // already met and a new direction is drawn at once.
    g.target_pitch = g.pitch;
    g.base_yaw = g.yaw;
  } else if (g.yaw == g.base_yaw && g.pitch == g.target_pitch) {
    // The two draws stand in separate statements so that their order is fixed, pitch first and
    // then yaw; within one expression the compiler could choose.
    const float u1 = uniform(ctx, base);
    const float u2 = uniform(ctx, base);
    g.target_pitch = (u1 * ImageFloat(base, kImageGunPitchRange) + ImageFloat(base, kConstAD8)) *
                     UnplacedFloat(base, kImageObjectAngleFactor, "kImageObjectAngleFactor, kImageGunPitchRange",
                                   "an automatic gun looks around level");
    // While looking around, base_yaw is the direction being turned to. In track the same field is
    // the rest direction and the middle of the yaw limits.
    g.base_yaw = u2 * ImageFloat(base, kFullTurnRadians);
  }
  ramp_angle(ctx, base, o + kGunYaw, o + kGunYawSpeed, g.base_yaw, ImageFloat(base, kImageGunLookYawAccel),
             ImageFloat(base, kImageGunLookYawTop));
  ramp_angle(ctx, base, o + kGunPitch, o + kGunPitchSpeed, g.target_pitch, ImageFloat(base, kImageGunLookPitchAccel),
             ImageFloat(base, kImageGunLookPitchTop));
}

void spin(ObjectFrame& f, bool up) {
  uint8_t* base = f.base;
  auto& g = View<GunRecord>(base, f.object);
  const float zero = ImageFloat(base, kConstA80);
  float s = g.spin;
  if (up) {
    s = std::min(s + LoadF32(base, kFrameStepFloat) * ImageFloat(base, kImageGunSpinUp),
                 ImageFloat(base, kImageGunSpinTop));
  } else if (s > zero) {
    const int32_t ticks = static_cast<int32_t>(Load32(base, kFrameStep));
    // Applied once per tick, so a long frame decays as much as several short ones. With a decay of
    // 0.5, spin 8 falls to 2 over 2 ticks.
    for (int32_t i = 0; i < ticks; ++i) s *= ImageFloat(base, kImageGunSpinDecay);
    // Repeated decay would only creep towards zero, so below the floor the barrel is stopped
    // outright.
    if (!(s > ImageFloat(base, kImageGunSpinFloor))) s = zero;
  }
  g.spin = s;
}

void track(ObjectFrame& f, uint32_t body) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t o = f.object;
  auto& g = View<GunRecord>(base, o);
  const float full = ImageFloat(base, kFullTurnRadians), half = ImageFloat(base, kHalfTurn);
  const auto& b = View<PositionRecord>(base, body);
  const float dx = b.x - g.object.place[0], dz = b.z - g.object.place[2];
  const float dy = b.y - g.object.place[1] -
                   UnplacedFloat(base, kImageGunAimHeight, "kImageGunAimHeight",
                                 "an automatic gun aims from its own origin's height");
  const float flat2 = dx * dx + dz * dz;
  const float h = std::sqrt(flat2);
  const uint32_t flags = g.object.flags;
  float t = tolerance(ctx, base, (flags & kGunTolerance3d) != 0 ? flat2 + dy * dy : flat2);

  // Without a player to follow, the gun turns back to its rest direction.
  float yaw_target = g.base_yaw, pitch_target = g.target_pitch;
  const bool alerted = (flags & kGunAlerted) != 0;
  bool tracking = false, seen = false;
  // An alerted gun ignores its range unless the second flag keeps the limit in force.
  const bool range_applies = !alerted || (flags & kGunRangeWhileAlerted) != 0;
  if (!(range_applies && g.range < h)) {
    const float a = angle_of(ctx, base, dx, dz);
    // The pitch is the elevation (sine side d.y): the shot direction of the
    // firing takes the sine of the pitch as its height.
    const float p = angle_of(ctx, base, dy, h);
    const float facing = into_upper(a - g.yaw, full, half);
    // The window is measured from where the gun points now, and an alerted gun notices the player
    // outside it as well.
    if (alerted || (facing > ImageFloat(base, kImageGunWindowLow) && facing < ImageFloat(base, kImageGunWindowHigh))) {
      tracking = true;
      const float r = into_lower(a - g.base_yaw, full, half);
      slots::SetPlayerPositionEnabled.Call(ctx, base, body, 0u);
      // The yaw limits are measured from the rest direction. Outside them the line is not tested
      // and the player counts as unseen.
      if (g.yaw_lower <= r && r <= g.yaw_upper) {
        const auto& gun = View<PositionRecord>(base, f.thing);
        GuestFrame frame(ctx, 16, 10);
        const uint32_t word = frame.locals();
        // The line walks a copy: the gun stays on its own ground triangle.
        Store32(base, word, gun.triangle.get());
        const float heights[4] = {gun.y, gun.y, b.y, b.y};
        // A clear line is not enough: it must also end on the player's own triangle, which tells
        // apart floors that lie above each other.
        if (line_test(ctx, base, word, gun.x, gun.z, b.x, b.z, heights, kSightMask) != 0 &&
            Load32(base, word) == b.triangle.get()) {
          seen = true;
          // Seeing the player ends the alert. The local `alerted` keeps the earlier answer for the
          // rest of this call.
          g.object.flags &= ~kGunAlerted;
          yaw_target = a;
          pitch_target = p;
        }
      }
      if (!seen) {
        // For a while after losing the player, the gun holds its present aim instead of turning
        // back, and still counts as tracking.
        if (seen_lately(base, o)) {
          yaw_target = g.yaw;
          pitch_target = g.pitch;
        } else {
          tracking = false;
        }
      }
      // Reached on every path after the body was switched off, seen or not.
      slots::SetPlayerPositionEnabled.Call(ctx, base, body, 1u);
      // While tracking, the tolerance comes from the ground distance, whatever the flag chose
      // above.
      if (tracking) t = tolerance(ctx, base, flat2);
    }
  }

  // This is still the answer of the previous step, as it is reset further down. A gun on target
  // sways by a part of its tolerance, and the remainder keeps the phase small.
  if (g.on_target != 0) {
    const float phase = ImageFloat(base, kImageGunSwayRate) * static_cast<float>(game_time(base) % kMemoryTicks);
    yaw_target = WrapMachineTurn(yaw_target + trig(ctx, base, slots::CrtSin, phase) * t * ImageFloat(base, kImageGunSwaySize),
                           full);
  }
  const float base_yaw = g.base_yaw;
  // Clamped as an offset from the rest direction, so the limits also work across the zero angle.
  // In degrees, rest 350, limits of 45 either way and target 60 give an offset of 70, cut to 45,
  // and 395 wraps to 35.
  const float rel = into_lower(yaw_target - base_yaw, full, half);
  if (rel < g.yaw_lower) yaw_target = base_yaw + g.yaw_lower;
  else if (rel > g.yaw_upper) yaw_target = base_yaw + g.yaw_upper;
  yaw_target = WrapMachineTurn(yaw_target, full);
  const float accel = ImageFloat(base, kImageGunTrackAccel), top = g.top_aim_speed;
  ramp_angle(ctx, base, o + kGunYaw, o + kGunYawSpeed, yaw_target, accel, top);
  ramp_angle(ctx, base, o + kGunPitch, o + kGunPitchSpeed, pitch_target, accel, top);

  // Measured after the ramps have moved the gun, so this is the error that remains in this frame.
  const float e = std::fabs(into_upper(yaw_target - g.yaw, full, half));
  const float q = std::fabs(into_upper(pitch_target - g.pitch, full, half));
  g.on_target = 0;
  bool up = false;
  if (tracking) {
    const float wide = t * UnplacedFloat(base, kImageImpact, "kImageImpact",
                                         "an automatic gun fires only inside its tight aim tolerance");
    const uint32_t now = Load32(base, kGameTime);
    if (e < t && q < t) {
      up = true;
      if (seen) {
        g.last_seen = static_cast<int32_t>(now);
        // AutomaticGunFire lets a shot hurt the player only when this equals the current game
        // time, so both real sight and the tight tolerance are needed in the same tick.
        g.tight_aim_at = now;
      }
    } else if (e < wide && q < wide) {
      up = true;
      // Only real sight renews the memory. A gun holding its aim has its own angles as targets and
      // could otherwise keep itself on target without end.
      if (seen) g.last_seen = static_cast<int32_t>(now);
    } else {
      // Off target, the gun goes on firing only while the last sighting is recent.
      up = seen_lately(base, o);
    }
    if (up) g.on_target = 1;
  }
  // Called whether or not the player is tracked, so the barrel also runs down after the player has
  // gone.
  spin(f, up);
  float barrel = g.spin;
  if (barrel > ImageFloat(base, kConstA80)) {
    float angle = g.barrel_angle + barrel * LoadF32(base, kFrameStepFloat);
    if (angle >= full) angle = WrapMachineTurn(angle, full);
    g.barrel_angle = angle;
  }
}

void firing_sound(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t o = f.object;
  auto& g = View<GunRecord>(base, o);
  // The comparison is strict: a sound started at tick 100 sets 104, and the next can start at 105.
  if (!(g.next_sound_at < game_time(base))) return;
  for (const auto& held : g.sounds) {
    const uint32_t slot = held;
    if (slot != 0 && slots::GetSoundState.Call(ctx, base, slot) != 0) slots::StopSound.Call(ctx, base, slot);
  }
  // The handle is the address of a free entry in the gun's record. When both entries are still in
  // use, no sound is started, but the gap is set all the same.
  uint32_t handle = 0, line = 0;
  if (g.sounds[0] == 0) {
    handle = o + kGunSounds;
    line = kFiringLineA;
  } else if (g.sounds[1] == 0) {
    handle = o + kGunSounds + 4;
    line = kFiringLineB;
  }
  if (handle != 0) {
    slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), kFiringSound, handle,
                                Load32(base, kEffectsBankWord),
               kImageMachineSource, line);
    const uint32_t slot = Load32(base, handle);
    // The entry is read back after the call, and only a sound that was really started is given a
    // position.
    if (slot != 0) slots::SetSoundPosition.Call(ctx, base, slot, o + kObjPlace);
  }
  g.next_sound_at = game_time(base) + kSoundGap;
}

// The muzzle of this shot in the world, or the gun's place when it cannot
// be had.
Point3 muzzle_point(ObjectFrame& f, uint32_t barrel, uint32_t count) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t o = f.object;
  const Point3 place = LoadPoint3(base, o + kObjPlace);
  // The muzzle is taken from part matrices only for a gun that is drawn; another one fires from
  // its place.
  if ((View<PositionRecord>(base, f.thing).flags & kPositionFlagDrawn) == 0) return place;
  const uint32_t second = list_entry(base, barrel, 7);
  // With entry 7 present, shot counts 1 to 7 use it and count 8 uses entry 5. Without it, entry 5
  // serves each shot.
  const uint32_t node = second != 0 && (count & 7u) != 0 ? second : list_entry(base, barrel, 5);
  if (node == 0) return place;
  const uint32_t part = slots::ModelPartMatrix.Call(ctx, base, barrel, node, 0u);
  if (part == 0) return place;
  GuestFrame frame(ctx, 48);
  const uint32_t view_point = frame.locals(), world_point = view_point + 16, word = view_point + 32;
  slots::MatrixTransformPointTo.Call(ctx, base, part, static_cast<uint32_t>(View<ModelNode>(base, node).data),
                                     view_point);
  // The part matrix gives a point in view space, and the player's matrix brings it back to the
  // world.
  slots::MatrixTransformPointTo.Call(ctx, base, slots::CurrentPlayerWord4492.Call(ctx, base), view_point,
                                     world_point);
  const Point3 m = LoadPoint3(base, world_point);
  Store32(base, word, View<PositionRecord>(base, f.thing).triangle.get());
  // Walks the ground from the gun to the muzzle. If that fails, the place is used, so a shot
  // cannot start beyond something the gun itself could not reach across.
  if (slots::CollisionWalkTilesPlain.Call(ctx, base, word, place.x, place.z, m.x, m.z) == 0) return place;
  return m;
}

void player_hit(ObjectFrame& f, uint32_t body, float distance) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  auto& g = View<GunRecord>(base, f.object);
  // Hits are not rolled at random but built up as a share per frame, scaled by difficulty and
  // frame length.
  float rate = LoadF32(base, kDifficultyFactors + 8) * LoadF32(base, kFrameStepFloat) *
               ImageFloat(base, kImageGunHitRate);
  const float scale = ImageFloat(base, kImageGunHitDistance);
  // Beyond the set distance the share falls with the distance. With a scale of 500 and a rate of
  // 0.2, a player at 1000 gets 0.1 a frame and takes ten frames instead of five to reach a whole
  // hit of 1.
  if (distance > scale) rate = scale * rate / distance;
  const float sum = g.hits + rate;
  g.hits = sum;
  if (!(sum >= ImageFloat(base, kConstAD8))) return;
  const float damage = slots::ItemPropertyFloat.Call(ctx, base, kGunItem) * LoadF32(base, kDifficultyFactors + 12) *
                       ImageFloat(base, kImageGunDamage);
  ActiveObjectsCallsUp().player_take_hit_checked.Call(ctx, base, 0u, 0u, 0xFFFFFFFFu, 1u, damage,
                                                      static_cast<float>(g.yaw));
  // Starts over from the constant; what went beyond a whole hit is not carried on.
  g.hits = ImageFloat(base, kConstA80);
  // AutomaticGunFire comes here only while this test answers zero, so the sound plays only if the
  // answer has changed by the end of the hit.
  if (slots::CurrentPlayerGaugeNonNegative.Call(ctx, base) != 0)
    slots::PlayRandomSoundAtObject.Call(ctx, base, static_cast<int32_t>(kGunItem), body,
                                        static_cast<int32_t>(0xFFFFFFFFu));
}

void tracer(ObjectFrame& f, Point3 muzzle, Point3 end) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t record = View<GunRecord>(base, f.object).tracer;
  if (record == 0) return;
  const Point3 d = sub(end, muzzle);
  const float full_length = std::sqrt(dot(d, d));
  // Guards the division: a shot that ends at its own muzzle gets a zero direction.
  const float inv = full_length > 0.0f ? 1.0f / full_length : 0.0f;
  const float length =
      std::min(full_length, UnplacedFloat(base, kImageGunTracerLongest,
                                          "kImageGunTracerLongest, kImageGunTracerLeast, kImageGunTracerWidth, "
                                          "kImageObjectRange",
                                          "an automatic gun's tracers have no length or width and are not seen"));
  // The width follows the length, but not below that of the least length. With a factor of 0.01
  // and a least length of 200, a tracer 50 long is still 2 wide.
  const float width = ImageFloat(base, kImageGunTracerWidth) * std::max(length, ImageFloat(base, kImageGunTracerLeast));
  Store8(base, record, 0);
  Store8(base, record + 1, static_cast<uint8_t>(kGunItem));
  StorePoint3(base, record + 4, muzzle);
  StorePoint3(base, record + 16, {d.x * inv, d.y * inv, d.z * inv});
  StoreF32(base, record + 28, length);
  StoreF32(base, record + 32, width);
  StoreF32(base, record + 36, std::min(width, ImageFloat(base, kImageObjectRange)));
  const float u = uniform(ctx, base);
  StoreF32(base, record + 40, (u * ImageFloat(base, kImageImpact) - ImageFloat(base, kConstAD8)) * width);
}

void muzzle_flash(ObjectFrame& f, uint32_t barrel, uint32_t entry, uint32_t on) {
  const uint32_t node = list_entry(f.base, barrel, entry);
  if (node == 0) return;
  const uint32_t state = slots::ModelNodeState.Call(f.ctx, f.base, barrel, node);
  // Writes zero as well as one, which is how the flash of the barrel that is not firing is put
  // out.
  if (state != 0) Store16(f.base, state, static_cast<uint16_t>(on));
}

}  // namespace

void AutomaticGunStep(ObjectFrame& f) {
  uint8_t* base = f.base;
  const auto& o = View<ObjectRecord>(base, f.object);
  if ((o.flags & kGunSwitchedOff) != 0) return;
  // Looking around takes the place of tracking, so on_target is not updated in this mode.
  if ((o.exclusion & kGunLookAround) != 0) {
    look_around(f);
    return;
  }
  const uint32_t body = slots::GetPlayerBodyObject.Call(f.ctx, base);
  // Without a player body the aim, the spin and on_target stay as they were.
  if (body != 0) track(f, body);
}

void AutomaticGunFire(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  auto& g = View<GunRecord>(base, f.object);
  if (g.on_target == 0 || (g.object.flags & kGunSwitchedOff) != 0) return;
  if (slots::ReadWord3063EC.Call(ctx, base) != 0) return;
  const uint32_t barrel = g.barrel;
  const uint32_t first = g.shots & 1u;
  const uint32_t count = g.shots + 1;
  // Counted only after the early returns, so the alternation below goes by shots and not by
  // frames.
  g.shots = count;
  // When entry 5 exists, the flashes alternate: the first shot gives 0 and 1, the second 1 and 0.
  // Without it, entry 7 flashes on each shot.
  const uint32_t second = list_entry(base, barrel, 5) != 0 ? count & 1u : 1u;
  firing_sound(f);
  if (first != 0 || second != 0) {
    const Point3 muzzle = muzzle_point(f, barrel, count);
    const float yaw = g.yaw, pitch = g.pitch;
    const float cp = trig(ctx, base, slots::CrtCos, pitch);
    // A unit vector from the two angles: yaw 0 and pitch 0 give (0, 0, 1), and a positive pitch
    // raises y.
    const Point3 u{cp * trig(ctx, base, slots::CrtSin, yaw), trig(ctx, base, slots::CrtSin, pitch),
                cp * trig(ctx, base, slots::CrtCos, yaw)};
    const float range = ImageFloat(base, kImageGunShotRange);

    GuestFrame frame(ctx, 64, 10);
    // Four slots of 16 bytes share the frame: three points and the triangle word that the line
    // moves along.
    const uint32_t start = frame.locals(), dir = start + 16, end = start + 32, word = start + 48;
    StorePoint3(base, start, muzzle);
    StorePoint3(base, dir, u);
    StorePoint3(base, end, {muzzle.x + u.x * range, muzzle.y + u.y * range, muzzle.z + u.z * range});
    Store32(base, word, View<PositionRecord>(base, f.thing).triangle.get());
    // Cleared first, so the wall crossing read below belongs to this line and not to an earlier
    // one.
    slots::ClearCollisionResult.Call(ctx, base);
    const float contact = UnplacedFloat(base, kImageContact, "kImageContact",
                                        "an automatic gun's shot line runs at floor height");
    const float heights[4] = {contact, contact, ImageFloat(base, kConstA80), ImageFloat(base, kConstAD8)};
    const Point3 far = LoadPoint3(base, end);
    uint32_t hit_word = 0;
    // Zero means that the line was stopped. Otherwise the end stays at full range and hit_word
    // stays 0, so no mark is made.
    if (line_test(ctx, base, word, muzzle.x, muzzle.z, far.x, far.z, heights, kShotMask) == 0) {
      StageObjectsCallsUp().last_hit_wall_crossing.Call(ctx, base, start, dir, end);
      const float back = ImageFloat(base, kImageGunPullBack);
      const Point3 e = LoadPoint3(base, end);
      // Drawn back along the shot so that the mark lies in front of the surface. A shot along x
      // that meets a wall at 100 with a pull of 5 ends at 95.
      StorePoint3(base, end, {e.x - u.x * back, e.y - u.y * back, e.z - u.z * back});
      hit_word = Load32(base, word);
    }
    const Point3 e = LoadPoint3(base, end);

    const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
    bool hit = false;
    // A shot fired in the wide tolerance or from memory still makes sound, flash and marks, but
    // cannot hurt the player.
    if (body != 0 && g.tight_aim_at == Load32(base, kGameTime)) {
      const Point3 to_body = sub(LoadPoint3(base, body + kPositionPoint), muzzle), line = sub(e, muzzle);
      // The player must be no farther than the end of the shot, so a wall in between protects
      // them. Squares are enough for the comparison.
      if (dot(to_body, to_body) <= dot(line, line) &&
          slots::CurrentPlayerGaugeNonNegative.Call(ctx, base) == 0) {
        hit = true;
        player_hit(f, body, std::sqrt(dot(to_body, to_body)));
      }
    }
    if (!hit && hit_word != 0) {
      ctx.f1.f64 = ImageFloat(base, kImageGunPullBack);
      // The room is taken from the tile the line ended on, not from the gun's own.
      CallGuest(ctx, base, slots::RegisterPendingEntry, {end, 1, View<CollisionTile>(base, hit_word).room});
      slots::PlayRandomSoundAtPoint.Call(ctx, base, static_cast<int32_t>(kGunItem), end,
                                         static_cast<int32_t>(0xFFFFFFFFu));
    }
    // One shot in four has a tracer: counts 4, 8, 12 and so on.
    if ((count & 3u) == 0) tracer(f, muzzle, e);
  }
  muzzle_flash(f, barrel, 5, first);
  muzzle_flash(f, barrel, 7, second);
}

void AutomaticGunParts(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t o = f.object, model = f.model;
  const auto& g = View<GunRecord>(base, o);
  const auto& instance = View<ModelRecord>(base, model);
  const uint32_t buffer = instance.part_matrices;
  const uint32_t head = list_entry(base, model, 1);
  // The later parts hang on the head's matrix, so without a head nothing is built.
  if (head == 0) return;
  const float full = ImageFloat(base, kFullTurnRadians);
  float yaw = g.yaw + UnplacedFloat(base, kImageGunHeadYaw, "kImageGunHeadYaw",
                                    "an automatic gun's head turns with its yaw, with no offset");
  // One turn is enough as long as the yaw and the offset add up to less than two turns.
  if (!(yaw < full)) yaw -= full;
  const uint32_t part1 = buffer + 64;
  {
    GuestFrame frame(ctx, 96);
    const uint32_t world = frame.locals(), at = world + 64;
    slots::MatrixCopy.Call(ctx, base, o + kObjMatrix, world);
    slots::MatrixSetTranslation.Call(ctx, base, o + kObjPlace, world);
    slots::MatrixTransformPointTo.Call(ctx, base, world, static_cast<uint32_t>(View<ModelNode>(base, head).data), at);
    slots::MatrixRotationY.Call(ctx, base, yaw, part1);
    slots::MatrixScale3x3.Call(ctx, base, instance.scale.get(), part1);
    // Set after the rotation, which writes the matrix anew, and before the multiplication that
    // takes it into view space.
    slots::MatrixSetTranslation.Call(ctx, base, at, part1);
    slots::MatrixMultiplyInPlace.Call(ctx, base, slots::CurrentPlayerWord4484.Call(ctx, base), part1);
  }
  const uint32_t pitch_node = list_entry(base, model, 2);
  if (pitch_node == 0) return;
  const uint32_t part2 = buffer + 128;
  // Built on part1, which must be complete by now. The sign is turned because a positive pitch
  // aims upwards.
  MachineTurnedPart(f, part2, pitch_node, slots::MatrixRotationZ, -g.pitch, part1);
  const float barrel_angle = g.barrel_angle;
  if (const uint32_t node = list_entry(base, model, 3); node != 0)
    MachineTurnedPart(f, buffer + 192, node, slots::MatrixRotationX, barrel_angle, part2);
  if (const uint32_t node = list_entry(base, model, 4); node != 0) {
    // This part has no turn of its own; it only sits at its node and follows the pitching part.
    slots::MatrixTranslation.Call(ctx, base, static_cast<uint32_t>(View<ModelNode>(base, node).data), buffer + 256);
    slots::MatrixMultiplyInPlace.Call(ctx, base, part2, buffer + 256);
  }
  const uint32_t barrel = g.barrel;
  if (const uint32_t node = list_entry(base, barrel, 6); node != 0) {
    const uint32_t part = slots::ModelPartMatrix.Call(ctx, base, barrel, node, 0u);
    if (part != 0) {
      GuestFrame frame(ctx, 64);
      // MatrixMultiplyInPlace leaves its result in the second matrix, so the spin is built aside,
      // multiplied there and copied back over the part.
      const uint32_t turn = frame.locals();
      slots::MatrixRotationX.Call(ctx, base, barrel_angle, turn);
      slots::MatrixMultiplyInPlace.Call(ctx, base, part, turn);
      slots::MatrixCopy.Call(ctx, base, turn, part);
    }
  }
}

}  // namespace tb

namespace tb {
namespace {
const bool kGunStepsRegistered = [] {
  // The fourth entry is the firing step, which the alarm cameras leave empty.
  SetObjectKindSteps(13, {AutomaticGunStep, nullptr, AutomaticGunParts, AutomaticGunFire});
  return true;
}();
}  // namespace
}  // namespace tb
