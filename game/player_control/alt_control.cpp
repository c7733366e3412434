// The alternate control mode inside the control step: the steered object
// turns with the pad (pushing the player clear when its footprint would hit
// a wall), the aim angle is smoothed, the seat carries the player round, the
// entry blends the player onto the seat, the drive sounds follow the speed
// and the object drives forward with the player's speed.
#include <algorithm>
#include <cmath>

#include "core_matrix/matrix.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "game_resource_startup/resource_startup.h"
#include "player_control/pad_control.h"
#include "player_control/player_moves.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "players/record_words.h"
#include "player_control/player_support_calls.h"
#include "player_control/footprint.h"
#include "player_control/player_angles.h"
#include "player_control/view_steps.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"
#include "world_records/world_records.h"

namespace tb {
namespace {

using namespace life;

// Turns pad rates into the steered object's heading, aim and motion, and moves the player to
// match. The heading phase settles the turn first, then the aim, then the shift that keeps the
// seat in place, and writes the player's yaw last from all of them. The motion phase runs a
// three-state sequence of entry blend, start sound and driving, and ends in one collision move.
// Both phases build a fresh AltStep, so what lasts between calls is kept in guest words and the
// player record. Alternate-mode angles are in radians, while the player's yaw is in degrees.
struct AltStep {
  PPCContext& ctx;
  uint8_t* base;
  float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  // Rates are multiplied by this float step, while the smoothing loops count the whole ticks
  // below.
  float dt = LoadF32(base, tb::kFrameStepFloat);
  int32_t ticks = static_cast<int32_t>(Load32(base, tb::kFrameStep));
  float full = ImageFloat(base, kFullTurnRadians);

  PlayerRecord& p() const { return CurrentPlayerRecord(base); }
  float image(uint32_t a) const { return ImageFloat(base, a); }
  float g(uint32_t a) const { return LoadF32(base, a); }
  void g(uint32_t a, float v) const { StoreF32(base, a, v); }
  uint32_t call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args = {}) {
    return CallGuest(ctx, base, slot, args);
  }
  // One correction each way, as the mode keeps its angles.
  float WrapOnce(float a, float turn) const {
    // The result lies within one turn only if the input was less than a turn outside. In degrees,
    // 370 gives 10 and -20 gives 340, but 800 gives 440.
    if (!(a < turn)) a -= turn;
    if (a < zero) a += turn;
    return a;
  }
  bool FootprintClear(uint32_t out_a, uint32_t out_b, float heading) {
    // Tests from the player's present position, so the answer for the same heading can change
    // after a Move.
    const uint32_t position = CurrentPlayerAddress(base) + uint32_t(offsetof(PlayerRecord, position));
    return slots::AltFootprintClear.Call(ctx, base, position, static_cast<uint32_t>(p().floor_triangle), 0u, out_a,
                                         out_b, heading) != 0;
  }
  void Move(uint32_t scratch, float x, float z) {
    auto& to = View<Vec3>(base, scratch);
    to.x = x;
    to.y = zero;
    to.z = z;
    slots::PlayerMoveWithCollision.Call(ctx, base, scratch, 1u);
  }
  // Reads through kAltControlRecord, so callers first check that it is not zero.
  float ObjectScale() const {
    const uint32_t object = View<PositionRecord>(base, Load32(base, kAltControlRecord)).owner;
    return View<ObjectRecord>(base, object).model.at(base).scale;
  }
  // v rotated about the vertical axis by `angle` and scaled, in place.
  void Turn(uint32_t matrix, uint32_t v, float angle, float scale, bool scaled) {
    slots::MatrixRotationY.Call(ctx, base, angle, matrix);
    if (scaled) slots::MatrixScale3x3.Call(ctx, base, scale, matrix);
    slots::MatrixRotateVector.Call(ctx, base, matrix, v);
  }
  float PushDepth(uint32_t b1, uint32_t b2, uint32_t e0, uint32_t e1, float& nx, float& nz);
  void SmoothAim();
  void Sounds(float& q);
};

// Pushes the player out of the obstacle that blocks the turn: the depth along
// the obstacle edge's normal or the blocked segment's, the shallower that
// still separates them.
float AltStep::PushDepth(uint32_t b1, uint32_t b2, uint32_t e0, uint32_t e1, float& nx, float& nz) {
  // Gives the depth along the unit normal in nx and nz, or a negative value when neither axis
  // separates the two. The normal is written in both cases, so the caller must test the depth
  // before using it.
  PlayerRecord& r = p();
  const float px = r.position[0], pz = r.position[2];
  auto x = [&](uint32_t pt) { return LoadF32(base, pt); };
  auto z = [&](uint32_t pt) { return View<Vec3>(base, pt).z.get(); };

  float ux = x(e1) - x(e0), uz = z(e1) - z(e0);
  float len = std::sqrt(ux * ux + uz * uz);
  ux /= len;
  uz /= len;
  float ax = uz, az = -ux;
  // The sign is flipped where needed so that the axis points from the blocked corner b2 towards
  // the player, which makes a push along it lead away from the obstacle.
  float sa = ax * (px - x(b2)) + az * (pz - z(b2));
  if (sa < zero) {
    ax = -ax;
    az = -az;
    sa = -sa;
  }
  const float ds = ax * (px - x(e0)) + az * (pz - z(e0));
  // The difference is how far b2 lies beyond the edge line. With the player at 5, b2 at 2 and the
  // edge at 3, sa is 3 and ds is 2, so a push of 1 brings b2 back to the line. Minus one marks
  // this axis as unusable.
  float d = sa > ds ? sa - ds : image(kImageMinusOne);
  nx = ax;
  nz = az;

  float vx = x(b2) - x(b1), vz = z(b2) - z(b1);
  len = std::sqrt(vx * vx + vz * vz);
  vx /= len;
  vz /= len;
  float bx = vz, bz = -vx;
  float sb = bx * (px - x(b2)) + bz * (pz - z(b2));
  if (sb < zero) {
    bx = -bx;
    bz = -bz;
    sb = -sb;
  }
  // The smaller value belongs to the edge end that reaches furthest towards the player, the one
  // that has to be cleared.
  const float m = std::min(bx * (px - x(e0)) + bz * (pz - z(e0)), bx * (px - x(e1)) + bz * (pz - z(e1)));
  if (m < sb) {
    const float db = sb - m;
    // With the player at 5, the segment at 2 and edge ends at 2.5 and 1, m is 2.5 and sb is 3, so
    // db is 0.5. That beats a first depth of 1, and it also wins when the first axis gave none.
    if (db >= zero && (db < d || d < zero)) {
      d = db;
      nx = bx;
      nz = bz;
    }
  }
  return d;
}

void AltStep::SmoothAim() {
  // Kept for two uses: choosing the nearer way round, and going back if the footprint is blocked.
  const float old = g(kAltAimSmoothed);
  g(kAltAimAngle, WrapOnce(g(kAltAimAngle) + g(kAltAimRate), full));
  float target = WrapOnce(g(kAltAimAngle) + p().turn_rate * image(kAltRateLead), full);
  // Shifts the target by a turn so that the smoothing takes the short way over the seam. From 6.2
  // to 0.1 the difference is -6.1, and adding a turn makes the target about 6.38, a small step on
  // instead of nearly a full turn back.
  const float e = target - old;
  if (e >= image(kHalfTurn)) target -= full;
  else if (e < image(kConst386C)) target += full;

  float accum = g(kAltAimAccum);
  for (int32_t k = 0; k < ticks; ++k) accum = accum * image(kConst3C48) + target;
  float smoothed = accum * image(kConst3C44);
  if (!(smoothed < full)) {
    smoothed -= full;
    // The accumulator is rebuilt from the wrapped angle, otherwise the next call would go on
    // blending from the far side of the seam.
    accum = smoothed * image(kConst3C64);
  } else if (smoothed < zero) {
    smoothed += full;
    accum = smoothed * image(kConst3C64);
  }
  g(kAltAimAccum, accum);
  g(kAltAimSmoothed, smoothed);

  // An aim the object's footprint cannot take at its heading falls back.
  if (!FootprintClear(0, 0, g(kAltHeading))) {
    g(kAltAimSmoothed, old);
    // The raw angle falls back to the smoothed one too, so that steering against an obstacle does
    // not build up turn to be released later.
    g(kAltAimAngle, old);
    g(kAltAimAccum, old * image(kConst3C64));
  }
}

void AltStep::Sounds(float& q) {
  PlayerRecord& r = p();
  // Takes the stronger of driving and turning, so an object that turns on the spot is heard as
  // well. The absolute values make reverse sound like forward.
  q = std::max(std::fabs(r.walk_speed * image(kImpulseDecay)), std::fabs(r.turn_rate * image(kConst3CA8)));
  const float limit = image(kConst36F0);
  auto start = [&](uint32_t handle, uint32_t sound, uint32_t line) {
    // The word at handle tells whether the sound has been started, so calling this on each step
    // does not stack copies.
    if (Load32(base, handle) == 0 && slots::PauseWord.Call(ctx, base) == 0)
      slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), sound, handle,
                                  Load32(base, kEffectsBankWord), kHitSourceName, line);
  };
  if (q > zero) {
    q = std::min(q, one);
    start(frame::kAltSoundMove, kAltMoveSound, kAltMoveLine);
    const uint32_t move = Load32(base, frame::kAltSoundMove);
    if (slots::GetSoundState.Call(ctx, base, move) != 0) {
      int32_t level = kFullSoundLevel;
      // The level rises on one slope up to the first limit and on a second up to the next, and is
      // full above that.
      if (q < image(kConst383C)) level = TruncToInt(q * image(kMoveLevelLow));
      else if (q < limit)
        level = TruncToInt((q - image(kConst383C)) * image(kMoveLevelRise) + image(kMoveLevelBase));
      call(slots::SharedEmptyRoutine, {move, 8, static_cast<uint32_t>(level)});
    }
  } else if (const uint32_t move = Load32(base, frame::kAltSoundMove);
             slots::GetSoundState.Call(ctx, base, move) != 0) {
    slots::StopSound.Call(ctx, base, move);
  }
  start(frame::kAltSoundIdle, kAltIdleSound, kAltIdleLine);
  // During a pause the sound may not have been started, and then the stored level stays as it was.
  if (const uint32_t idle = Load32(base, frame::kAltSoundIdle); idle != 0) {
    const int32_t level = q < limit ? TruncToInt(q * image(kIdleLevelScale) + image(kIdleLevelBase)) : kFullSoundLevel;
    Store32(base, frame::kAltSoundLevel, static_cast<uint32_t>(level));
    call(slots::SharedEmptyRoutine, {idle, 8, static_cast<uint32_t>(level)});
  }
}

}  // namespace
}  // namespace tb

using namespace tb;
using namespace tb::life;

// Tries the turn as a whole, then with the player pushed aside, and otherwise gives it up. The
// angle t is carried on to the seat step, so it must match the turn that was really made.
TB_GUEST_SIGNED_FUNCTION(AltControlHeadingPhase) {
  AltStep s{ctx, base};
  GuestFrame frame(ctx, 160);
  const uint32_t b1 = frame.locals(), b2 = b1 + 16, e0 = b1 + 32, e1 = b1 + 48, v = b1 + 64, m = b1 + 80;
  auto& v_v = View<Vec3>(base, v);

  float t = s.p().turn_rate * s.dt * s.image(kAltTurnScale);
  const float a = s.WrapOnce(s.g(kAltHeading) + t, s.full);
  if (s.FootprintClear(b1, b2, a)) {
    s.g(kAltHeading, a);
  } else {
    // Reads the edge that stopped the failed test, so it has to come before the push and the
    // second test. The ends b1 and b2 come from that first test.
    slots::GetCollisionResult.Call(s.ctx, s.base, e0, e1);
    float nx = 0, nz = 0;
    const float d = s.PushDepth(b1, b2, e0, e1, nx, nz);
    bool turned = false;
    if (d >= s.zero) {
      const float k = s.image(kProbeRadiusB);
      s.Move(v, d * nx * k, d * nz * k);
      // The push may itself be cut short by collision, so the turn is tested again from where the
      // player ended up. The player stays there even if this test fails.
      turned = s.FootprintClear(0, 0, a);
      if (turned) s.g(kAltHeading, a);
    }
    // With no turn made, the seat offset and its turned copy are equal and the seat step moves the
    // player by nothing.
    if (!turned) t = s.zero;
  }

  // Comes after the heading is settled, because it tests the footprint at the stored heading.
  s.SmoothAim();

  if (Load32(base, kAltControlRecord) != 0) {
    // The seat stays under the player while the object turns by t.
    const float ox = LoadF32(base, kAltSeatOffset), oz = LoadF32(base, kAltSeatOffset + 8);
    v_v.x = ox;
    v_v.y = s.zero;
    v_v.z = oz;
    s.Turn(m, v, t, 0, false);
    slots::AltControlMountPoint.Call(s.ctx, s.base);
    // Offset minus turned offset is the shift of the seat. An offset of (0, 2) after a half turn
    // is (0, -2), so the shift is (0, 4). Both sides use the offset read before the mount point
    // call, even if that call changes it.
    v_v.x = ox - v_v.x;
    v_v.y = s.zero;
    v_v.z = oz - v_v.z;
    // The shift is still in the object's own frame and size, so it is turned by minus the heading
    // and scaled before it can move the player.
    s.Turn(m, v, s.full - s.g(kAltHeading), s.ObjectScale(), true);
    v_v.y = s.zero;
    slots::PlayerMoveWithCollision.Call(s.ctx, s.base, v, 1u);
  }

  if (s.ticks > 0) {
    float accum = s.g(kAltRateAccum);
    // The aim rate is a step per call, as SmoothAim adds it without dt; dividing by dt makes it a
    // rate over time before it is smoothed.
    for (int32_t k = 0; k < s.ticks; ++k) accum = accum * s.image(kConst3C48) + s.g(kAltAimRate) / s.dt;
    s.g(kAltRateAccum, accum);
  }

  PlayerRecord& r = s.p();
  float heading = (s.g(kAltHeading) + s.g(kAltAimSmoothed) +
                   s.g(kAltRateAccum) * s.image(kConst3C44) * s.image(kConst30B4) +
                   r.turn_rate * s.image(kAltRateLead)) *
                  s.image(kRadiansToDegrees);
  const float turn = s.image(kFullTurnDegrees);
  // Broken or far-out values would keep the wrap loop from ending.
  if (std::isfinite(heading) && turn > s.zero) {
    // Brings a far value to under one turn, so the loops below run a few times at most. In
    // degrees, 30000 is over the bound of 23040 and becomes 120.
    if (std::fabs(heading) > 64.0f * turn) heading = std::fmod(heading, turn);
    while (heading < s.zero) heading += turn;
    while (!(heading < turn)) heading -= turn;
  }
  r.yaw = heading;
}

TB_GUEST_SIGNED_FUNCTION(AltControlMotionPhase) {
  AltStep s{ctx, base};
  GuestFrame frame(ctx, 96);
  const uint32_t v = frame.locals(), m = v + 16;
  const float turn = s.image(kFullTurnDegrees);
  PlayerRecord& r = s.p();
  // Stays zero outside the entry blend, so the move at the end then comes from the speed alone.
  float ox = s.zero, oz = s.zero;

  const int32_t state = static_cast<int32_t>(Load32(base, frame::kAltControlState));
  if (state == 0) {
    if (Load32(base, kAltControlRecord) != 0) {
      const uint32_t object = View<PositionRecord>(base, Load32(base, kAltControlRecord)).owner;
      for (uint32_t k = 0; k < 3; ++k) StoreF32(base, v + 4 * k, LoadF32(base, kAltSeatOffset + 4 * k));
      s.Turn(m, v, s.full - s.g(kAltHeading), s.ObjectScale(), true);
      const auto& placed = View<ObjectRecord>(base, object);
      const auto& seat = View<Vec3>(base, v);
      const float seat_x = placed.place[0] + seat.x;
      const float seat_z = placed.place[2] + seat.z;

      float hd = (s.g(kAltAimSmoothed) + s.g(kAltHeading)) * s.image(kRadiansToDegrees);
      const float pt = std::max<float>(r.pitch, s.image(kAltEntryPitchFloor));
      const float progress = std::min(s.g(kAltEntryProgress) + s.dt * s.image(kConst3B10), s.one);
      s.g(kAltEntryProgress, progress);
      // An eased weight for the starting pose, falling from 1 at progress 0 through 0.5 halfway to
      // 0 at the end. At a progress of 0.25 it is about 0.85.
      const float w = (s.one + std::cos(progress * s.image(kHalfTurn))) * s.image(kImageHalf);
      s.g(kAltEntryWeight, w);
      r.pitch = (s.one - w) * pt + w * s.g(kAltEntryStartPitch);
      const float start = s.g(kAltEntryStartHeading);
      // Brings the target heading near the start before blending. With a target of 350 and a start
      // of 10, the target becomes -10, and halfway the yaw is 0 instead of 180.
      if (hd - start > s.image(kConst3788)) hd -= turn;
      else if (hd - start < s.image(kConst3B08)) hd += turn;
      r.yaw = s.WrapOnce((s.one - w) * hd + w * start, turn);
      // The blend gives a place, and taking off the current position turns it into a displacement
      // for the collision move below.
      ox = (s.one - w) * seat_x + w * s.g(kAltEntryStartX) - r.position[0];
      oz = (s.one - w) * seat_z + w * s.g(kAltEntryStartZ) - r.position[2];
    }
    // Progress grows just while a control record is present, so without one an unfinished entry
    // waits in this state.
    if (s.g(kAltEntryProgress) >= s.one) Store32(base, frame::kAltControlState, 1);
  } else if (state == 1) {
    // Advanced straight away, so the start sound gets a single try. It uses the idle sound's
    // handle word, which keeps Sounds from starting the idle sound until that word is zero again.
    Store32(base, frame::kAltControlState, 2);
    if (Load32(base, frame::kAltSoundIdle) == 0 && slots::PauseWord.Call(s.ctx, s.base) == 0)
      slots::PlaySoundEffect.Call(s.ctx, s.base, Load32(base, kAudioEngineRecordWord), kAltStartSound,
                                  frame::kAltSoundIdle, Load32(base, kEffectsBankWord), kHitSourceName, kAltStartLine);
    s.call(slots::SharedEmptyRoutine, {Load32(base, frame::kAltSoundIdle), 8, kStartSoundLevel});
    Store32(base, frame::kAltSoundLevel, kStartSoundLevel);
  } else {
    float q = s.zero;
    s.Sounds(q);
    // Without the control item in hand 0 the current level is its own target, so the view holds
    // about where it was. The object phase copies this level into the object's tilt.
    float view = slots::PlayerHandWord.Call(s.ctx, s.base,
                                            0u) == kAltControlItem ? r.aim_elevation + s.image(kConst3698)
                                                                         : s.g(kAltViewLevel);
    view = std::min(std::max(view, s.image(kViewLevelMin)), s.image(kViewLevelMax));
    float accum = s.g(kAltViewAccum);
    for (int32_t k = 0; k < s.ticks; ++k) accum = accum * s.image(kViewLevelKeep) + view;
    s.g(kAltViewAccum, accum);
    s.g(kAltViewLevel, accum * s.image(kViewLevelOut));
  }

  r.speed_value = std::max(s.zero, r.speed_value - s.dt * s.image(kConst3784));
  slots::ViewOrientStep.Call(ctx, base, s.zero, s.zero, s.zero);
  // The same reversed angle that the matrices use, so the player drives the way the object faces.
  const float h = s.full - s.g(kAltHeading);
  const float speed = s.p().walk_speed;
  // The seat shift and the drive go into one move, so collision is resolved once for their sum.
  s.Move(v, speed * std::sin(h) * s.dt + ox, speed * std::cos(h) * s.dt + oz);
  // Read again, because state 1 may have become 2 in this call. The entry is left out, as its
  // blend would count as driving speed, and the tick test keeps a step without time from dividing
  // by zero.
  if (Load32(base, frame::kAltControlState) == 2 && s.ticks > 0) {
    PlayerRecord& q = s.p();
    const float dx = q.position[0] - q.previous_position[0], dz = q.position[2] - q.previous_position[2];
    const float measured = std::sqrt(dx * dx + dz * dz) / s.dt;
    // Takes the speed from the ground really covered, so running into a wall slows the object and
    // quiets its sound. The distance has no sign, so reverse is put back: -4 with 3 covered in a
    // step of 1.5 becomes -2.
    q.walk_speed = speed < s.zero ? -measured : measured;
  }
  return s.zero;
}
