// Motion of thrown, dropped and knocked objects: ballistic flight with its
// bounces, sliding with friction under the orientation blend toward rest,
// contact with characters, players and objects, the behaviour of thrown
// items, impact sounds, trail effects and the end of the motion.
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/object_update.h"
#include "active_objects/object_landing.h"
#include "character_models/animated_model.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/random_placement.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "active_objects/upper_calls.h"
#include "active_objects/position_queries.h"
#include "unplaced_zero.h"

namespace tb {
namespace {

constexpr uint8_t kKindItem = 8;
constexpr uint32_t kSoundLanding = 241, kSoundImpactItem = 3, kSoundImpact = 45;
constexpr uint32_t kLineLanding = 4037, kLineImpactItem = 4279, kLineImpact = 4281;
// Both limits are tested with a strict less-than against the flight time, so item 3 sounds up to
// tick 119 and item 86 trails up to tick 300.
constexpr int32_t kItem3SoundTicks = 120, kItem86TrailTicks = 301;

// Fields of the motion record past those the world names.
struct Motion {
  // Only the address is held, with no copied fields: each read sees what guest calls wrote in the
  // meantime, and the setters, though const, change the record itself.
  uint8_t* base;
  uint32_t at;
  float f(uint32_t o) const { return LoadF32(base, at + o); }
  void set(uint32_t o, float v) const { StoreF32(base, at + o, v); }
  int32_t i(uint32_t o) const { return static_cast<int32_t>(Load32(base, at + o)); }
  void seti(uint32_t o, int32_t v) const { Store32(base, at + o, static_cast<uint32_t>(v)); }
  uint32_t flags() const { return Load32(base, at); }
  void set_flags(uint32_t v) const { Store32(base, at, v); }
};

// Byte offsets into the motion record, whose flags word is at 0. Some name the start of a run: the
// quaternions take 16 bytes each (104 to 119, 120 to 135), and kRowScale is three floats at 192,
// 196 and 200.
enum : uint32_t {
  kVx = 4, kVy = 8, kVz = 12, kAx = 16, kAy = 20, kAz = 24, kRiseLift = 28, kSpin = 32,
  kBlend = 96, kBlendRate = 100, kQuatA = 104, kQuatB = 120, kThrower = 136, kRestitution = 140,
  kBounces = 144, kFriction = 148, kFlightTime = 168, kLastImpact = 172, kRiseTarget = 176,
  kRiseSpeed = 180, kCountdown = 188, kRowScale = 192, kThrowStart = 212, kAge = 224,
};

// The working state of one object for one update. p, contact, normal and saved_row are guest stack
// addresses and hold only while the frame opened in ObjectMotionStep lives. p is the position
// being worked out; the object's place and its PositionRecord are separate copies.
struct Step {
  ObjectFrame& f;
  PPCContext& ctx;
  uint8_t* base;
  Motion m;
  uint32_t p, contact, normal, saved_row;  // guest locals
  float dt;
  int32_t ticks;

  float image(uint32_t a) const { return ImageFloat(base, a); }
  float lift() const {
    return UnplacedFloat(base, kImageLift, "kImageLift", "thrown and sliding objects rest on the floor itself");
  }
  uint32_t state() const { return View<ObjectRecord>(base, f.object).state; }
  void set_state(uint32_t v) const { View<ObjectRecord>(base, f.object).state = v; }
  uint8_t kind() const { return View<ObjectRecord>(base, f.object).kind; }
  int8_t item() const { return View<ItemObjectRecord>(base, f.object).code; }
  bool is_item(int8_t code) const { return kind() == kKindItem && item() == code; }
  void set_timer(int16_t v) const { View<ItemObjectRecord>(base, f.object).timer = v; }
  PositionRecord& thing() const { return View<PositionRecord>(base, f.thing); }

  // `no_move`: the free-flight step only tests the way (the throw check).
  uint32_t collide(uint32_t target, uint32_t stick, uint32_t no_move = 0) {
    // stick and no_move reach only ActiveObjectStepA, chosen when the object is loose and
    // kMoveStepA is set; the other step takes neither. The flight bounces on an answer of 0 and
    // tries to come to rest on 2.
    const bool alt = (state() & kObjectLoose) != 0 && (m.flags() & kMoveStepA) != 0;
    return alt ? slots::ActiveObjectStepA.Call(ctx, base, f.object, target, contact, normal, stick, no_move)
               : slots::ActiveObjectCollisionStep.Call(ctx, base, f.object, target, contact, normal);
  }
  // Used in pairs around collide, 0 before and 1 after, so the thrower is switched off for that
  // one test. A path that left between the two would leave the thrower off.
  void thrower_enabled(uint32_t on) {
    const uint32_t thrower = Load32(base, m.at + kThrower);
    if (thrower != 0) slots::SetPositionEnabled.Call(ctx, base, thrower, on);
  }
  float ground_height() {
    // The answer comes back in the guest's float return register, so it has to be read before any
    // other guest call.
    slots::TileFloorHeight.Call(ctx, base, thing().triangle.get(), thing().x.get(), thing().z.get());
    return static_cast<float>(ctx.f1.f64);
  }
  // Depth of the object's lowest point below its origin; a model without a
  // box has none.
  float bottom(uint32_t bounds) {
    if (bounds == 0) return image(kConstA80);
    // The orientation at object + 24 goes into the query, so the answer changes as the object
    // turns and must be asked for again after a rotation.
    slots::BoxMinY.Call(ctx, base, bounds, f.object + 24);
    return static_cast<float>(ctx.f1.f64);
  }
  uint32_t bounds() { return slots::ModelInstanceQuery.Call(ctx, base,
                                                            static_cast<uint32_t>(View<ModelRecord>(base, f.model).header)); }
  // The height is kept in both records, and writing them together keeps the two copies equal.
  void set_height(float y) {
    thing().y = y;
    View<ObjectRecord>(base, f.object).place[1] = y;
  }
  // The room of the ground reference; none without one.
  void mark_arrival() {
    const uint32_t ground = thing().triangle.get();
    if (ground != 0) slots::MarkArrivalConditions.Call(ctx, base,
                                                       static_cast<uint8_t>(View<ItemObjectRecord>(base, f.object).code), View<CollisionTile>(base, ground).room);
  }
  // The link and the loose bit are cleared along with the record's release, so later tests of
  // kObjectLoose see a finished motion. The flight passes false for mark because it marks the
  // arrival itself, after the landing sound.
  void end_motion(bool mark) {
    slots::ReleaseMotionRecord.Call(ctx, base, m.at);
    View<ObjectRecord>(base, f.object).linked = 0;
    set_state(state() & ~kObjectLoose);
    if ((thing().flags & kPositionFlagRoomsFromOwner) != 0)
      thing().flags = static_cast<uint8_t>(thing().flags | kPositionFlagKeepRooms);
    if (mark) mark_arrival();
  }
  void play_at_thing(uint32_t sound, uint32_t line) {
    const uint32_t slot = slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), sound,
                                                      static_cast<uint32_t>(0), Load32(base, kEffectsBankWord),
                                     kImageObjectSource, line);
    slots::SetSoundPosition.Call(ctx, base, slot, f.thing + 12);
  }
  void new_spin() {
    // In the flight this comes after the orientation has been turned, so a new spin first shows in
    // the next update.
    if ((m.flags() & kMoveKeepSpin) == 0) slots::RandomVectorNetwork.Call(ctx, base, m.at + kSpin);
  }
  // v := v - (1 + restitution) (v . n) n
  void reflect() {
    const auto& n = View<Vec3>(base, normal);
    const float nx = n.x, ny = n.y, nz = n.z;
    const float vx = m.f(kVx), vy = m.f(kVy), vz = m.f(kVz);
    // The normal must have unit length for this to hold. With n = (0, 1, 0), v = (3, -4, 0) and
    // restitution 0.5, k is 1.5 * -4 = -6, so vy becomes -4 + 6 = 2 and vx stays 3.
    const float k = (image(kConstAD8) + m.f(kRestitution)) * (vx * nx + vy * ny + vz * nz);
    m.set(kVx, vx - k * nx);
    m.set(kVy, vy - k * ny);
    m.set(kVz, vz - k * nz);
  }
  void load_p(float& x, float& y, float& z) const {
    const auto& v = View<Vec3>(base, p);
    x = v.x;
    y = v.y;
    z = v.z;
  }
  void store_p(float x, float y, float z) const {
    auto& v = View<Vec3>(base, p);
    v.x = x;
    v.y = y;
    v.z = z;
  }

  void throw_check();
  bool slide();
  void flight();
  void contact_with(uint32_t hit, bool& done);
  void trail_puffs();
};

// Runs once per request, since the flag is cleared at the end. The target is the point stored at
// kThrowStart, not p, which is not filled yet. For item 86 any answer but 1 sets its timer to 0.
void Step::throw_check() {
  const bool item86 = is_item(86);
  thrower_enabled(0);
  // A throw check tests the way without moving, except for item 86, which goes.
  const uint32_t r = collide(m.at + kThrowStart, 0, item86 ? 0 : 1);
  thrower_enabled(1);
  if (r != 1 && item86) set_timer(0);
  m.set_flags(m.flags() & ~kMoveThrowCheck);
}

// Answers whether the slide ran (the object moved this step).
bool Step::slide() {
  const float unit = image(kConstAD8), zero = image(kConstA80);
  // Taken before the blend advances: a blend that finishes in this update does not by itself end
  // the motion; the next update finds it complete and does. The negated comparison also counts a
  // NaN blend as complete.
  const bool complete_at_start = !(m.f(kBlend) < unit);
  if (!complete_at_start) {
    m.set(kBlend, m.f(kBlend) + m.f(kBlendRate) * dt);
    // The rate decays once per update with any ticks, not once per tick. The blend uses the old
    // rate first: 0.5 with rate 0.2 and dt 1 gives 0.7.
    if (ticks > 0) m.set(kBlendRate, m.f(kBlendRate) * image(kImageBlendDecay));
    // Overshoot is cut to the full blend, and a motion told to finish jumps there, so the object
    // is left in its resting orientation.
    if (m.f(kBlend) > unit || (m.flags() & kMoveFinish) != 0) m.set(kBlend, unit);
    // The quaternion goes through the saved-row local, which is free until the flight uses it.
    slots::QuaternionSlerp.Call(ctx, base, m.at + kQuatA, m.at + kQuatB, m.f(kBlend), saved_row);
    slots::MatrixFromQuaternion.Call(ctx, base, saved_row, f.object + 24);
    // A matrix built from a quaternion is a pure rotation, so the three row scales are put back
    // here; without them a scaled object would change size as it settles.
    const SignedGuestSlot<MatrixScaleArgs>* rows[] = {&slots::MatrixScaleRow0, &slots::MatrixScaleRow1, &slots::MatrixScaleRow2};
    for (uint32_t k = 0; k < 3; ++k) rows[k]->Call(ctx, base, m.f(kRowScale + 4 * k), f.object + 24);
  }
  const bool complete = !(m.f(kBlend) < unit);
  // Vertical speed plays no part in a slide. An unfinished blend counts as moving, so an object
  // without speed still turns to its rest.
  const bool moving = m.f(kVx) != 0.0f || m.f(kVz) != 0.0f || !complete;
  if (!moving) {
    if (complete_at_start) {
      end_motion(kind() == kKindItem);
      return false;
    }
  } else if ((m.flags() & kMoveFinish) != 0) {
    end_motion(kind() == kKindItem);
    return false;
  } else {
    const uint32_t box = bounds();
    float x, y, z;
    load_p(x, y, z);
    for (int32_t t = 0; t < ticks; ++t) {
      // The velocity is added whole for each tick, without dt, unlike in the flight. With no ticks
      // the position stays, but the collision and height steps below still run.
      x += m.f(kVx);
      z += m.f(kVz);
      // Neither friction nor damping slows the object until the orientation blend is complete.
      if (!complete) continue;
      const float friction = m.f(kFriction);
      if (friction > 0.0f) {
        const float vx = m.f(kVx), vz = m.f(kVz);
        // Friction takes friction * dt off the speed and keeps the direction: v = (3, 4) has speed
        // 5, so friction 1 with dt 1 gives k = 0.2 and v = (2.4, 3.2), speed 4.
        const float k = friction / std::sqrt(vx * vx + vz * vz) * dt;
        // Once friction would take the whole speed the object stops instead of reversing. If an
        // earlier tick already stopped it, the division by zero makes k infinite, this test fails
        // and the velocity stays zero.
        if (k < unit) {
          m.set(kVx, vx * (unit - k));
          m.set(kVz, vz * (unit - k));
        } else {
          m.set(kVx, zero);
          m.set(kVz, zero);
        }
      } else {
        const float damping = UnplacedFloat(base, kImageSlideDamping, "kImageSlideDamping",
                                            "a thrown object's slide without friction stops after its first tick");
        m.set(kVx, m.f(kVx) * damping);
        m.set(kVz, m.f(kVz) * damping);
      }
    }
    store_p(x, y, z);
    collide(p, 0);
    // The origin is raised until the lowest point touches the floor: floor 100 and bottom -12 put
    // it at 112, plus the lift.
    set_height(ground_height() - bottom(box) + lift());
    const float low = image(kImageStopLow), high = image(kImageStopHigh);
    const float vx = m.f(kVx), vz = m.f(kVz);
    // Damping only multiplies, so it may never reach exact zero; this window ends the creep and
    // lets a later update find the object at rest. Both components must be inside: with bounds of
    // -0.1 and 0.1, (0.05, 0.3) slides on.
    if (low < vx && vx < high && low < vz && vz < high) {
      m.set(kVx, zero);
      m.set(kVz, zero);
    }
    if ((m.flags() & kMoveFinish) != 0) end_motion(kind() == kKindItem);
    return true;
  }
  if ((m.flags() & kMoveFinish) != 0) end_motion(kind() == kKindItem);
  return false;
}

// Special contacts of items 3 and 86. done is only ever set to true, and it makes the flight skip
// its bounce, item and impact sound handling and go straight to the trail puffs.
void Step::contact_with(uint32_t hit, bool& done) {
  if (kind() != kKindItem || hit == 0) return;
  const auto& h = View<PositionRecord>(base, hit);
  const uint32_t owner = h.owner.get();
  if (item() == 3) {
    bool target = h.type == kThingCharacter;
    if (h.type == kThingPlayerBody) {
      const uint32_t player = slots::FindPlayerIndexByObject.Call(ctx, base, owner);
      // The current player's own body is not a target for item 3; another player's is.
      target = player != static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base));
    }
    // The hit call stands last, so it is made only when the other conditions hold, among them a
    // bounce count already above 0. If it answers 0, the contact is handled as an ordinary bounce
    // by the flight.
    if (target && (m.flags() & kMoveFlight) != 0 && m.i(kBounces) > 0 && (state() & kObjectMayHurt) != 0 &&
        ActiveObjectsCallsUp().character_take_hit.Call(
            ctx, base, owner, static_cast<int32_t>(Load32(base, kSegmentHitPart)), kThrownHitRecord, 3u, 1u) != 0) {
      if (m.f(kRestitution) > 0.0f) reflect();
      new_spin();
      m.seti(kBounces, m.i(kBounces) + 1);
      slots::PlayRandomSoundAtObject.Call(ctx, base, 3, hit, static_cast<int32_t>(0xFFFFFFFFu));
      done = true;
    }
  } else if (item() == 86) {
    if (h.type == kThingCharacter) {
      ActiveObjectsCallsUp().character_blast_knockdown.Call(
          ctx, base, owner, f.object + 88, 0u, 1u,
          UnplacedFloat(base, kImageImpact, "kImageImpact", "item 86 knocks a character down with no force"));
    } else if (h.type == kThingObject || h.type == kThingModelObject) {
      // The last argument is the two-bit field at bits 17 and 18 of the state: a state of 0x40000
      // passes 2.
      slots::DamageObject.Call(ctx, base, owner,
                               UnplacedFloat(base, kImageContact, "kImageContact", "item 86 hits an object for no damage"),
                               f.object + 88, 86u, (state() >> 17) & 3u);
    }
    set_timer(0);
    done = true;
  }
}

void Step::trail_puffs() {
  // The loose bit is tested first, so after end_motion the flags of the released motion record are
  // not read.
  if ((state() & kObjectLoose) == 0 || (m.flags() & kMoveTrail) == 0) return;
  const int32_t steps = static_cast<int32_t>(Load32(base, kRunFrameCount));
  if (steps % 8 != 0) return;
  const float off = UnplacedFloat(base, kImagePuffOffset, "kImagePuffOffset, kImagePuffDrop",
                                  "a loose object's trail puffs rise from its own place");
  const float x = View<ObjectRecord>(base, f.object).place[0], y = View<ObjectRecord>(base, f.object).place[1], z = View<ObjectRecord>(base, f.object).place[2];
  // p is overwritten here, which is why the puffs come last in the flight. The side alternates:
  // count 8 puffs at z - off, 16 at z + off. Count 40 is again z - off and also starts the sprite
  // effect below.
  store_p(x + off, y - image(kImagePuffDrop), steps % 16 == 0 ? z + off : z - off);
  {
    // Eight arguments go in registers, and the ninth and tenth must lie on the guest stack. The
    // block keeps their frame alive just for this call.
    GuestFrame frame(ctx, 0, 10);
    SetStackArgument(base, ctx, 9, 0xFFFFFFFFu);
    SetStackArgument(base, ctx, 10, 0);
    ActiveObjectsCallsUp().start_explosion.Call(ctx, base, 0u, p, thing().triangle.get(), 20u, 0u, 0u, f.thing + 48,
                                                0u);
  }
  if (steps % 40 == 0)
    ActiveObjectsCallsUp().spawn_sprite_effect.Call(ctx, base, p, thing().triangle.get(), 10u, f.thing + 48, 1u);
}

// One update in the air: the rise if there is one, then velocity and position, spin, collision and
// the response to it. The order matters, because the response compares against the start height,
// vertical speed and orientation row saved on the way.
void Step::flight() {
  const float zero = image(kConstA80), g = image(kImageGravity);
  const uint32_t box = bounds();
  m.seti(kFlightTime, m.i(kFlightTime) + ticks);
  const float start_y = View<ObjectRecord>(base, f.object).place[1];
  // Saved before the spin turns the matrix, because ActiveObjectRotateStep is handed the
  // orientation row from before this update's turn.
  for (uint32_t k = 0; k < 4; ++k) Store32(base, saved_row + 4 * k, Load32(base, f.object + 24 + 4 * k));
  float x, y, z;
  load_p(x, y, z);

  if ((m.flags() & kMoveRise) != 0) {
    // First stage of a rise: the extra lift grows to the strength of gravity while the target
    // height already moves ahead under the record's own acceleration.
    if (m.f(kRiseLift) < g) {
      m.set(kRiseSpeed, m.f(kRiseSpeed) + m.f(kAy) * dt);
      m.set(kRiseTarget, m.f(kRiseTarget) + m.f(kRiseSpeed) * dt);
      // Without its growth rate the lift is whole at once (at 0 it never
      // grew and the rise never ended).
      const float growth = image(kImageRiseGrowth);
      if (growth == 0.0f)
        NoteUnplacedZero(kImageRiseGrowth, "kImageRiseGrowth", "a rising object's extra lift is whole at once");
      m.set(kRiseLift, growth == 0.0f ? g : std::fmin(m.f(kRiseLift) + dt * growth, g));
    }
    // Not an else: the update in which the lift becomes whole also starts closing the gap to the
    // target.
    if (!(m.f(kRiseLift) < g)) {
      if (y < m.f(kRiseTarget)) {
        m.set(kRiseSpeed, m.f(kRiseSpeed) + m.f(kAy) * dt);
        m.set(kRiseTarget, m.f(kRiseTarget) + m.f(kRiseSpeed) * dt);
        // Without its catch-up rate the object reaches the rise's height at
        // once (at 0 it never did and kept rising).
        const float catch_up = image(kImageRiseCatchUp);
        if (catch_up == 0.0f)
          NoteUnplacedZero(kImageRiseCatchUp, "kImageRiseCatchUp", "a rising object reaches its height at once");
        // Each update closes a share of the gap: at y = 10 with the target at 18, dt 1 and rate
        // 0.25, y becomes 12. A share above one would overshoot, and the test below brings y back
        // to the target.
        y = catch_up == 0.0f ? m.f(kRiseTarget) : y + dt * (m.f(kRiseTarget) - y) * catch_up;
      }
      if (!(y < m.f(kRiseTarget))) {
        y = m.f(kRiseTarget);
        // From here the vertical motion runs without gravity. Taking over the target's speed
        // avoids a jump in velocity, and the extra lift is dropped because there is no gravity
        // left for it to cancel.
        m.set_flags((m.flags() & ~kMoveRise) | kMoveFreeVertical);
        m.set(kVy, m.f(kRiseSpeed));
        m.set(kRiseLift, zero);
      }
    }
  }
  const float a = m.f(kAy) + m.f(kRiseLift);
  if ((m.flags() & kMoveFreeVertical) == 0) {
    const float s = m.f(kVy) + a * dt;
    // s is the speed before gravity and t the speed after it; the height moves by their mean and
    // only t is kept. With vy 8, a 0, gravity 2, dt 1 and an averaging factor of 0.5, y gains 7
    // and vy becomes 6.
    const float t = s - g * dt;
    y += dt * (s + t) * image(kImageAveraging);
    m.set(kVy, t);
  } else {
    m.set(kVy, m.f(kVy) + a * dt);
    y += m.f(kVy) * dt;
  }
  m.set(kVx, m.f(kVx) + m.f(kAx) * dt);
  m.set(kVz, m.f(kVz) + m.f(kAz) * dt);
  x += m.f(kVx) * dt;
  z += m.f(kVz) * dt;
  store_p(x, y, z);
  // The spin is a turn per tick, so it is applied once for each tick instead of being scaled by
  // dt.
  slots::MatrixMultiplyRepeat.Call(ctx, base, f.object + 24, m.at + kSpin, static_cast<int32_t>(ticks));

  const int8_t code = item();
  const bool sticks = kind() == kKindItem && (code == 27 || code == 28 || code == 29 || code == 33 || code == 34 ||
                                              code == 47 || code == 48);
  // reflect may turn the velocity later, and the test for landing on top needs to know whether the
  // object was falling before it.
  const float vy_before = m.f(kVy);
  thrower_enabled(0);
  const uint32_t r = collide(p, sticks ? 1 : 0);
  thrower_enabled(1);

  bool to_puffs = false;
  bool handle_contact = true;
  if (r == 2) {
    const uint32_t hit = Load32(base, kModelHitFound);
    // The object comes to rest on the stage itself or on a settled thing. Characters, player
    // bodies and objects that are still loose are refused here and go to the contact handling.
    const bool lands = hit == 0 || (View<PositionRecord>(base, hit).type != kThingCharacter &&
                                    View<PositionRecord>(base, hit).type != kThingPlayerBody &&
                                    (Load32(base, View<PositionRecord>(base, hit).owner.get() + 100) & kObjectLoose) == 0);
    if (lands) {
      end_motion(false);
      play_at_thing(kSoundLanding, kLineLanding);
      mark_arrival();
      CallGuest(ctx, base, slots::ObjectLandedStep, {f.object, contact, thing().triangle.get(), normal});
      if (hit == 0) {
        handle_contact = false;
      } else {
        // Kept across the reattachment and written back after it, so the object holds the ground
        // reference it landed with.
        const uint32_t ground = thing().triangle.get();
        if (slots::ReattachToParent.Call(ctx, base, f.thing, hit, Load32(base, kSegmentHitModel),
                                         Load32(base, kSegmentHitNode)) != 0) {
          thing().triangle = ground;
          f.result = 5;
          to_puffs = true;
          handle_contact = false;
        }
      }
    }
  }
  if (!to_puffs && handle_contact) contact_with(Load32(base, kModelHitFound), to_puffs);
  if (!to_puffs) {
    bool landed_on_top = false;
    if (r == 0 && m.f(kRestitution) > 0.0f) {
      reflect();
      // A landing needs a fall beforehand and then either an upward speed or a height no lower
      // than at the start. A ceiling hit fails the first part, and a wall hit while dropping fails
      // the second.
      landed_on_top = vy_before <= 0.0f && (m.f(kVy) >= 0.0f || !(thing().y.get() < start_y));
    }
    bool below = false;
    float ground = 0.0f, low = 0.0f;
    if ((m.flags() & kMoveFinish) == 0) {
      ground = ground_height();
      low = bottom(box);
      // Tested whatever the collision step answered, so an object that ended under the floor is
      // still caught and lifted. With kMoveFinish set the test is skipped and below stays false.
      below = thing().y.get() < ground - low;
    }
    if (below || r == 0) {
      new_spin();
      m.seti(kBounces, m.i(kBounces) + 1);
      if (below || landed_on_top) {
        if (!below) low = bottom(box);
        // A landing on top rests at the height of the contact point, which need not be the floor;
        // an object found below goes to the floor height.
        const float h = below ? ground : View<Vec3>(base, contact).y.get();
        set_height(h - low + lift());
        if ((state() & kObjectNoLandingDamage) == 0) set_state(state() | kObjectLandingDamage);
        if (m.f(kRestitution) > 0.0f) {
          m.set(kVy, -(m.f(kVy) * m.f(kRestitution)));
          if (m.f(kVy) < image(kImageMinBounce)) {
            // The count was raised just above, so 1 here means the first counted bounce; only that
            // one is raised to the minimum speed.
            if ((m.flags() & kMoveForcedBounce) != 0 && m.i(kBounces) == 1) {
              m.set(kVy, image(kImageMinBounce));
            } else {
              slots::ActiveObjectRotateStep.Call(ctx, base, f.object, saved_row);
            }
          }
        } else {
          slots::ActiveObjectRotateStep.Call(ctx, base, f.object, saved_row);
        }
      }
    }
    if (kind() == kKindItem) {
      if (code == 3) {
        if (m.i(kFlightTime) < kItem3SoundTicks) slots::ObjectSoundUpdate.Call(ctx, base, f.object);
      } else if (code == 86) {
        if (r != 0 && !below) {
          const float vx = m.f(kVx), vy = m.f(kVy), vz = m.f(kVz);
          // Squared speed is compared, which saves the root, so the limit is a square too: a limit
          // of 25 means speed 5.
          if (vx * vx + vy * vy + vz * vz >
              UnplacedFloat(base, kImageItem86SpeedLimit, "kImageItem86SpeedLimit",
                            "item 86 loses its thrust once it moves")) {
            m.set(kAx, zero);
            m.set(kAy, zero);
            m.set(kAz, zero);
          }
          if (m.i(kFlightTime) < kItem86TrailTicks) {
            ActiveObjectsCallsUp().spawn_sprite_effect.Call(
                ctx, base, f.object + 88, thing().triangle.get(), 8u, f.thing + 48,
                (thing().flags & kPositionFlagRoomsFromOwner) != 0 ? 1u : 0u);
          } else {
            m.set(kRiseLift, zero);
            // With the rise, the free vertical motion and the lift gone, the next update takes the
            // gravity branch and item 86 begins to fall.
            m.set_flags(m.flags() & ~(kMoveRise | kMoveFreeVertical));
          }
        } else {
          set_timer(0);
        }
      } else if (code == 87) {
        // A bounce off a wall keeps the trail of item 87 going; only coming down on something sets
        // its timer to 0.
        if (!below && !landed_on_top) {
          ActiveObjectsCallsUp().spawn_sprite_effect.Call(ctx, base, f.object + 88, thing().triangle.get(), 9u,
                                                          f.thing + 48,
                                                          (thing().flags & kPositionFlagRoomsFromOwner) != 0 ? 1u : 0u);
        } else {
          set_timer(0);
        }
      }
    }
    if (r == 0 || below) {
      const int32_t steps = static_cast<int32_t>(Load32(base, kRunFrameCount));
      // Contacts in quick succession sound once: after an impact at count 100, those at 101 and
      // 102 are silent and 103 sounds again. The count is stored even for a silent contact, so an
      // object in steady contact stays quiet.
      if (m.i(kLastImpact) < steps - 2) {
        const uint8_t b = static_cast<uint8_t>(View<ItemObjectRecord>(base, f.object).code);
        if (b == 2 || b == 3) {
          play_at_thing(kSoundImpactItem, kLineImpactItem);
        } else {
          play_at_thing(kSoundImpact, kLineImpact);
        }
      }
      m.seti(kLastImpact, steps);
    }
  }
  trail_puffs();
}

}  // namespace

void ObjectMotionStep(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  // Locals: the working position, the contact point and normal, and the
  // saved orientation row (also the blend's quaternion).
  GuestFrame frame(ctx, 64);
  // The 64 bytes of locals are four slots of 16, one for each guest address. The values must
  // follow the order of the members of Step.
  Step s{f, ctx, base, Motion{base, View<ObjectRecord>(base, f.object).linked}, frame.locals(), frame.locals() + 16,
         frame.locals() + 32, frame.locals() + 48, LoadF32(base, kFrameStepFloat),
         static_cast<int32_t>(Load32(base, kFrameStep))};
  s.m.seti(kAge, s.m.i(kAge) + s.ticks);
  // This only marks the object; it still moves in this update.
  if (s.m.i(kAge) > kMoveMaxAge) s.set_state(s.state() | kObjectRemoveNextUpdate);
  if ((s.m.flags() & kMoveThrowCheck) != 0) s.throw_check();
  // Copied after the throw check, which may move item 86; an earlier copy would start the motion
  // from the old place.
  for (uint32_t k = 0; k < 3; ++k) Store32(base, s.p + 4 * k, Load32(base, f.object + 88 + 4 * k));
  // The countdown can pass zero, as 1 left with 2 ticks gives -1, and then stays there, so its end
  // is any value not above 0.
  if (s.m.i(kCountdown) > 0) s.m.seti(kCountdown, s.m.i(kCountdown) - s.ticks);
  bool moved;
  if ((s.m.flags() & kMoveFlight) == 0) {
    moved = s.slide();
  } else {
    s.flight();
    moved = true;
  }
  // A slide that ended or did not move the object skips the matrix, placement and light steps. A
  // flight goes through them even when it has just ended.
  if (!moved) return;
  slots::ObjectMatrixStep.Call(ctx, base, f.object);
  slots::PlaceObject.Call(ctx, base, f.object);
  slots::ObjectLightColourStep.Call(ctx, base, f.thing, f.object + 124);
  slots::ObjectFloatStep.Call(ctx, base, f.object + 88);
}

}  // namespace tb
