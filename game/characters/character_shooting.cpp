// A character firing the object held in one hand: the rate of fire, the
// muzzle and its wall test, the shot line, launched objects, the hit on the
// player, on characters and on objects, and the tracer; with the facing yaw,
// the muzzle point and the firing display shared with the player's body.
#include <cmath>

#include "active_objects/active_objects.h"
#include "characters/ai_routine_calls.h"
#include "characters/action_calls.h"
#include "characters/characters.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "characters/port_hooks.h"
#include "game_items/items.h"
#include "players/modifier_records.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "players/record_accessors.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"
#include "characters/upper_calls.h"
#include "characters/character_creation.h"
#include "characters/character_shooting.h"
#include "characters/shot_lines.h"
#include "stage_objects/upper_calls.h"
#include "active_objects/upper_calls.h"

using namespace tb;
using namespace tb::action;

namespace tb {
namespace {

// Image address, read through F where used. The float there is how far trace_line pulls the impact
// point back along the shot, so the point ends up in front of the surface instead of on it.
constexpr uint32_t kWallStandOff = 0x82003F18;
// Image addresses in the order hit_character loads them: the outer pair of angle bounds, the inner
// pair, then the damage factors for the middle band and for the inner band.
constexpr uint32_t kHitAngleBounds[6] = {0x820037EC, 0x82007020, 0x82004568, 0x8200701C, 0x82003264, 0x82000A84};
// The shot-launch sound has no tag of its own in the image known yet.
constexpr uint32_t kLaunchSoundSource = kUnplacedBase + 0xA000;
constexpr uint32_t kLaunchSoundLine = 0;
constexpr uint32_t kMissSparkRegisterBase = kLineHitPosition - 21268;

constexpr uint32_t kWallKindMask = 2, kShotKindMask = 27;
constexpr int32_t kSeenPlayerWindow = 120;
constexpr uint32_t kChrHitsCharacters = 0x00000040, kChrFlinchOnly = 0x00000010;
constexpr uint32_t kChrWasHit = 0x00200000, kChrDamaged = 0x00000100;
constexpr uint32_t kProjectileLive = 0x80;
constexpr int32_t kItemAngleScaled = 1, kItemAlwaysTracer = 22, kItemRocket = 24, kItemGrenade = 25;
constexpr uint32_t kTracerItems = 0x7C7FF;  // bit (item - 4): items 4..14 and 18..22
constexpr uint32_t kNoDamageModifier = 76;
constexpr uint32_t kDeferredHitLocation = 15;
constexpr int8_t kActionHitDeferred = 7;

// Frame of the shot: the miss-spark hook reads the impact point at +112.
constexpr uint32_t kFrameSize = 560;
// Laid out in guest memory because the routines called during a shot take addresses inside it.
// Moving a field changes what they read and write, so the gaps have to stay.
struct ShotFrame {
  uint8_t unknown0[64];
  Vec3 velocity;  // +64 of a launched object
  uint8_t unknown76[4];
  Vec3 back;  // +80 a point behind the struck character
  uint8_t unknown92[4];
  Vec3 muzzle;  // +96
  union {
    be<uint32_t> cone;        // +108 the shot was in the player's aim cone
    be<float> frame_limit;    // the frame a hit must wait for
  };
  Vec3 impact;               // +112
  // In and out: loaded with the triangle a line starts in, then read back after the line test.
  be<uint32_t> room;         // +124 the line test's triangle word
  Vec3 direction;            // +128
  be<uint32_t> player_hit;   // +140
  Vec3 edge_b;               // +144
  uint8_t unknown156[4];
  Vec3 edge_a;               // +160
  uint8_t unknown172[4];
  Matrix4x4 orient;          // +176
  Matrix4x4 turn;            // +240
  Matrix4x4 identity;        // +304
  uint8_t unknown368[kFrameSize - 368];
};
static_assert(offsetof(ShotFrame, muzzle) == 96 && offsetof(ShotFrame, cone) == 108 &&
              offsetof(ShotFrame, impact) == 112 && offsetof(ShotFrame, room) == 124 &&
              offsetof(ShotFrame, direction) == 128 && offsetof(ShotFrame, player_hit) == 140 &&
              offsetof(ShotFrame, edge_b) == 144 && offsetof(ShotFrame, edge_a) == 160 &&
              offsetof(ShotFrame, orient) == 176 && offsetof(ShotFrame, turn) == 240 &&
              offsetof(ShotFrame, identity) == 304 && sizeof(ShotFrame) == kFrameSize);
// Offsets rather than pointers, since guest routines want frame + offset as an address.
constexpr uint32_t kFrMuzzle = offsetof(ShotFrame, muzzle), kFrCone = offsetof(ShotFrame, cone);
constexpr uint32_t kFrImpact = offsetof(ShotFrame, impact), kFrRoom = offsetof(ShotFrame, room);
constexpr uint32_t kFrDirection = offsetof(ShotFrame, direction), kFrPlayerHit = offsetof(ShotFrame, player_hit);
constexpr uint32_t kFrEdgeB = offsetof(ShotFrame, edge_b), kFrEdgeA = offsetof(ShotFrame, edge_a);
constexpr uint32_t kFrOrient = offsetof(ShotFrame, orient), kFrTurn = offsetof(ShotFrame, turn);
constexpr uint32_t kFrIdentity = offsetof(ShotFrame, identity);
constexpr uint32_t kFrVelocity = offsetof(ShotFrame, velocity), kFrBack = offsetof(ShotFrame, back);

// A point or direction held on the host while a shot is worked out.
struct Point3 {
  float x, y, z;
};

Point3 load_vec(const uint8_t* base, uint32_t a) {
  const auto& v = View<Vec3>(base, a);
  return {v.x, v.y, v.z};
}
void store_vec(uint8_t* base, uint32_t a, Point3 v) {
  auto& a_v = View<Vec3>(base, a);
  a_v.x = v.x;
  a_v.y = v.y;
  a_v.z = v.z;
}

// The guest sine and cosine take their argument and leave their result in f1 as a double; the
// result is narrowed to float here.
float crt(PPCContext& ctx, uint8_t* base, bool sine, float x) {
  ctx.f1.f64 = x;
  if (sine) {
    TB_CALL(CrtSin);
  } else {
    TB_CALL(CrtCos);
  }
  return static_cast<float>(ctx.f1.f64);
}

// f holds the two ends as x, z, x, z, followed by four heights. The callers take a nonzero result
// as a clear line and zero as something struck.
uint32_t line_test(PPCContext& ctx, uint8_t* base, uint32_t word, const float f[8], uint32_t mask) {
  return slots::CollisionLineTest.Call(ctx, base, word, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], mask);
}

// The byte is read as signed, so 0xFF becomes -1, and a negative interval means continuous fire in
// rate_allows.
int8_t interval_of(PPCContext& ctx, uint8_t* base, int32_t item) {
  return static_cast<int8_t>(slots::ItemPropertyByteScaled.Call(ctx, base, static_cast<uint32_t>(item)));
}

float item_damage(PPCContext& ctx, uint8_t* base, int32_t item) {
  return slots::ItemPropertyFloat.Call(ctx, base, static_cast<uint32_t>(item));
}

// The two actions whose shots stamp attack.shot_tick and whose facing takes the attack entry's
// heading offset.
bool attack_action(int8_t action) { return action == 8 || action == 10; }

uint32_t tick(const uint8_t* base) { return Load32(base, kGameTime); }

// Everything one call of the shot works with.
struct Shot {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t chr, hand, frame;
  int32_t item = 0;
  bool tracer = false;
  // Two separate outputs: fired goes to the weapon sound step, flash to the held object's display.
  // A call held back by the rate of fire sets the first and leaves the second at 0.
  uint32_t fired = 0, flash = 0;
  // len2 is the squared length from the muzzle to the impact point, measured after the pull-back
  // from a wall. It is compared with squared distances, so no root is taken.
  float yaw = 0, pitch = 0, len2 = 0;
  // room is the triangle word at the muzzle; surface is the one where the shot ended, 0 when the
  // line struck nothing.
  uint32_t room = 0, surface = 0;

  CharacterRecord& character() const { return View<CharacterRecord>(base, chr); }
  ShotFrame& locals() const { return View<ShotFrame>(base, frame); }
  uint32_t pos() const { return character().position; }
  int8_t action() const { return character().action; }
  Point3 muzzle() const { return load_vec(base, frame + kFrMuzzle); }
  Point3 dir() const { return load_vec(base, frame + kFrDirection); }
  Point3 end() const { return load_vec(base, frame + kFrImpact); }

  // Returns false when the rate of fire holds this call back.
  bool rate_allows() {
    // Each hand has its own counter byte, at chr + 4 and chr + 5.
    const uint32_t counter = chr + 4 + hand;
    // The byte wraps from 255 to 0. With an interval of 3 it fires at 255 and again on the very
    // next call, since 0 also divides evenly.
    const uint8_t n = static_cast<uint8_t>(Load8(base, counter) + 1);
    Store8(base, counter, n);
    const int8_t p = interval_of(ctx, base, item);
    // Continuous fire: a shot and a tracer request on each call, whatever the counter says.
    if (p < 0) {
      tracer = true;
      return true;
    }
    if (p == 0) {
      // No interval to divide by: fire on every call.
      tracer = item == kItemAlwaysTracer;
      return true;
    }
    // Between shots the sound step is still told the weapon is firing, but no muzzle, line test or
    // tracer follows. With an interval of 3, counts 1 and 2 stop here and 3 goes on.
    if (n % p != 0) {
      fired = 1;
      return false;
    }
    // Every second shot asks for a tracer: with an interval of 3, shots fall on 3, 6, 9 and 12,
    // and tracers on 6 and 12.
    tracer = n % (2 * p) == 0 || item == kItemAlwaysTracer;
    return true;
  }

  void place_muzzle() {
    // The muzzle's wall test starts from the triangle the character stands in, so this must be set
    // before muzzle_clear.
    locals().room = View<PositionRecord>(base, pos()).triangle;
    flash = 1;
    if (slots::CharacterHeldItemPoint.Call(ctx, base, chr, hand, frame + kFrMuzzle) != 0) return;
    // With no muzzle point from the held object, one is made up: the character's place, raised,
    // then moved sideways at right angles to the facing. At yaw 0 the shot runs along +z, so hand
    // 1 moves by +x and hand 0 by -x.
    Point3 m = load_vec(base, pos() + 12);
    m.y += F(base, kConstC28);
    const float s = F(base, kConstB88);
    const float c = crt(ctx, base, false, yaw), sn = crt(ctx, base, true, yaw);
    if (hand == 1) {
      m.x += c * s;
      m.z -= sn * s;
    } else {
      m.x -= c * s;
      m.z += sn * s;
    }
    store_vec(base, frame + kFrMuzzle, m);
  }

  // Returns false when the muzzle lies inside a wall.
  bool muzzle_clear() {
    const Point3 p = load_vec(base, pos() + 12), m = muzzle();
    // Both ends are tested at the muzzle's height above the ground, from the character's centre
    // out to the muzzle and against the wall kinds alone. This catches a weapon pushed through a
    // wall.
    const float h = m.y - character().ground_height;
    const float f[8] = {p.x, p.z, m.x, m.z, h, h, F(base, kConstA80), F(base, kConstAD8)};
    if (line_test(ctx, base, frame + kFrRoom, f, kWallKindMask) != 0) return true;
    // The count is given back so the blocked shot is tried again on the next call. With an
    // interval of 3, a shot blocked at 6 returns the counter to 5, and the next call counts 6
    // again.
    Store8(base, chr + 4 + hand, static_cast<uint8_t>(Load8(base, chr + 4 + hand) - 1));
    flash = 0;
    fired = 0;
    return false;
  }

  void trace_line() {
    const Point3 m = muzzle();
    const float cp = crt(ctx, base, false, pitch);
    // A unit vector: yaw 0 and pitch 0 give (0, 0, 1). The muzzle fallback and the tests below
    // rely on the same yaw convention.
    const Point3 d{crt(ctx, base, true, yaw) * cp, crt(ctx, base, true, pitch), crt(ctx, base, false, yaw) * cp};
    store_vec(base, frame + kFrDirection, d);
    // The range of the shot: without a hit, the impact point stays this far along the direction.
    const float k = F(base, kConst3F1C);
    Point3 e{m.x + d.x * k, m.y + d.y * k, m.z + d.z * k};
    store_vec(base, frame + kFrImpact, e);
    // The line starts at the shooter, so the shooter is taken out of collision for the test. Both
    // outcomes must reach the call below that puts it back; an early return between them would
    // leave the character unhittable.
    slots::CharacterSetCollidable.Call(ctx, base, chr, 0u);
    TB_CALL(ClearCollisionResult);
    // Restarts the word at the muzzle's triangle, because the line test needs the triangle its
    // first point lies in.
    locals().room = room;
    const float f[8] = {m.x, m.z, e.x, e.z, m.y, m.y, e.y, e.y};
    if (line_test(ctx, base, frame + kFrRoom, f, kShotKindMask) == 0) {
      // Fetches the two ends of the struck edge and crosses them with the shot in the x-z plane,
      // which replaces the far end of the line with the real impact point.
      slots::GetCollisionResult.Call(ctx, base, frame + kFrEdgeA, frame + kFrEdgeB);
      slots::IntersectLineWithRayXZ.Call(ctx, base, frame + kFrEdgeA, frame + kFrEdgeB, frame + kFrMuzzle,
                                         frame + kFrDirection, frame + kFrImpact);
      e = end();
      const float back = F(base, kWallStandOff);
      e = {e.x - d.x * back, e.y - d.y * back, e.z - d.z * back};
      store_vec(base, frame + kFrImpact, e);
      // Kept on the host now, because this is the triangle in which the line was stopped.
      surface = locals().room;
    } else {
      surface = 0;
    }
    slots::CharacterSetCollidable.Call(ctx, base, chr, 1u);
    const float dx = e.x - m.x, dy = e.y - m.y, dz = e.z - m.z;
    len2 = dx * dx + dy * dy + dz * dz;
  }

  // Items 24 and 25 launch an object along the shot instead of a bullet.
  void launch(bool grenade) {
    // Too little room ahead cancels the launch, along with its sound and display. Written as a
    // negated greater-than, so a length that is not a number cancels too.
    if (!(len2 > F(base, kConst456C))) {
      fired = 0;
      flash = 0;
      return;
    }
    fired = 1;
    const uint32_t object = grenade ? slots::SpawnObjectFromModel.Call(ctx, base, 202, uint8_t{86})
                                    : slots::SpawnObjectFromModel.Call(ctx, base, 203, uint8_t{87});
    if (object == 0) return;
    // Pitch and yaw are built as separate matrices and combined in place; the product in orient is
    // what the launched object is given.
    slots::MatrixRotationX.Call(ctx, base, pitch, frame + kFrOrient);
    slots::MatrixRotationY.Call(ctx, base, yaw, frame + kFrTurn);
    slots::MatrixMultiplyInPlace.Call(ctx, base, frame + kFrTurn, frame + kFrOrient);
    const Point3 d = dir();
    const float speed = F(base, grenade ? kConst36D8 : kConst37DC);
    const Point3 v{d.x * speed, d.y * speed, d.z * speed};
    // The grenade's launch velocity is scaled to the frame step, while the rocket's is passed
    // unscaled. The grenade's unscaled velocity goes into its motion block further down.
    const float step = grenade ? LoadF32(base, tb::kFrameStepFloat) : 1.0f;
    store_vec(base, frame + kFrVelocity, grenade ? Point3{v.x * step, v.y * step, v.z * step} : v);
    slots::MatrixIdentity.Call(ctx, base, frame + kFrIdentity);
    auto& launched = View<ItemObjectRecord>(base, object);
    if (!grenade) launched.timer = 180;
    CharactersCallsUp().effect_room_object_query.Call(ctx, base, object, frame + kFrMuzzle, room, frame + kFrOrient,
                                                      frame + kFrVelocity, frame + kFrIdentity, pos());
    // The linked motion block is used only once the object carries the live bit; otherwise the
    // launch ends here.
    if ((launched.object.state & kProjectileLive) == 0) return;
    const uint32_t block = launched.object.linked;
    auto& motion = View<ReleaseRecord>(base, block);
    if (!grenade) {
      motion.motion140 = F(base, kConst36C0);
      motion.motion148 = F(base, kConst36BC);
      motion.word188 = 60;
      return;
    }
    motion.flags |= 0x80;
    motion.flags |= 0x20;
    launched.timer = -1;
    motion.rise_height = launched.object.place[1];
    motion.rise_speed = motion.velocity[1];  // the word as it is
    store_vec(base, block + 16, v);
    // The sound takes the first of two handle words that is zero. When both are in use, no launch
    // sound is played.
    for (const uint32_t handle : {block + 152, block + 156}) {
      if (Load32(base, handle) != 0) continue;
      slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), static_cast<uint32_t>(1), handle,
                                  Load32(base, kEffectsBankWord), kLaunchSoundSource,
                 kLaunchSoundLine);
      break;
    }
  }

  // Returns true when the player took the bullet (no impact follows).
  bool test_player(bool may_hit, uint32_t line_clear, uint32_t body) {
    const bool stamp = attack_action(action());
    // When the player may not be hit or the line of fire is blocked, the bullet still flies on to
    // its impact; an attack action just records when it was fired.
    if (!may_hit || line_clear != 1) {
      if (stamp) character().attack.shot_tick = tick(base);
      return false;
    }
    const Point3 b = load_vec(base, body + 12), m = muzzle(), d = dir();
    const float reach = F(base, kConst3864);
    // Measures the player from a point reach units along the shot. For a player straight ahead at
    // distance D, the test passes while the gap between D and reach is no longer than the shot
    // line.
    const float qx = (b.x - m.x) - d.x * reach, qy = (b.y - m.y) - d.y * reach, qz = (b.z - m.z) - d.z * reach;
    if (qx * qx + qy * qy + qz * qz > len2) return false;  // the player stands beyond the impact
    CallGuest(ctx, base, slots::CharacterShotHitsPlayer,
              {chr, frame + kFrCone, frame + kFrPlayerHit, static_cast<uint32_t>(item)});
    // A shot inside the aim cone counts as an attack on the player even when it misses, so the
    // stamp comes before the hit check.
    if (locals().cone != 0 && stamp) character().attack.shot_tick = tick(base);
    if (locals().player_hit == 0) return false;
    // Moves the impact onto the player, so a tracer ends at the body and not at the wall behind
    // it.
    store_vec(base, frame + kFrImpact, b);
    surface = View<PositionRecord>(base, body).triangle;
    slots::PlayRandomSoundAtObject.Call(ctx, base, static_cast<int32_t>(item), body, static_cast<int32_t>(0xFFFFFFFFu));
    return true;
  }

  void impact(bool player_took_it) {
    if (!player_took_it) {
      // Word holding the address of the position record the line struck, 0 for none. The first
      // byte of that record is its kind.
      const uint32_t h = Load32(base, kLineHitPosition);
      const bool on_body = h != 0 && (Load8(base, h) == kThingCharacter || Load8(base, h) == kThingPlayerBody);
      // A very short shot leaves no mark or sound, unless it struck a character or a player's
      // body.
      if (!on_body && len2 < F(base, kConst36E8)) return;
    }
    // The hook is called first, so it runs even for a bullet the player took. A nonzero result
    // from it means the rest of the impact is skipped.
    if (CallGuest(ctx, base, slots::tb_guard_miss_spark, {frame, kMissSparkRegisterBase}) != 0 || player_took_it)
      return;
    const float back = F(base, kWallStandOff);
    if (surface != 0) {
      // The room byte goes in r5, as the record store and its other callers take it; this
      // call site also leaves it in r6.
      const uint32_t room = TileRoomByte(base, surface);
      SetArguments(ctx, {frame + kFrImpact, 1, room, room});
      ctx.f1.f64 = back;
      TB_CALL(RegisterPendingEntry);
    }
    const uint32_t h = Load32(base, kLineHitPosition);
    if (h == 0) {
      slots::PlayRandomSoundAtPoint.Call(ctx, base, static_cast<int32_t>(item), frame + kFrImpact,
                                         static_cast<int32_t>(0xFFFFFFFFu));
      return;
    }
    slots::PlayRandomSoundAtObject.Call(ctx, base, static_cast<int32_t>(item), h, static_cast<int32_t>(0xFFFFFFFFu));
    const uint8_t type = Load8(base, h);
    if (type == kThingCharacter) {
      // Characters hurt one another only when the shooter carries this flag; without it the hit
      // still makes its sound.
      if ((character().flags20 & kChrHitsCharacters) != 0) hit_character(View<PositionRecord>(base, h).owner);
    } else if (type == 1 || type == 4) {
      const uint32_t player = slots::GetCurrentPlayerIndex.Call(ctx, base);
      const float damage = item_damage(ctx, base, item);
      slots::DamageObjectForward.Call(ctx, base, View<PositionRecord>(base, h).owner.get(), 0u, frame + kFrImpact,
                                      static_cast<uint32_t>(item), player, damage);
    }
  }

  bool hit_must_wait(uint32_t x) {
    // This word shares its storage with the cone result, so test_player must have finished with
    // cone before any character hit is worked out. The -1 stands when the routine writes no limit.
    locals().frame_limit = F(base, kImageMinusOne);
    return slots::CharacterActionFrameLimit.Call(ctx, base, x, frame + kFrCone) != 0;
  }

  void hit_character(uint32_t x) {
    auto& xc = View<CharacterRecord>(base, x);
    // Counted and flagged before the early returns below, so hits that only cause a flinch, or do
    // no damage, are still recorded.
    xc.hit_counter = static_cast<int8_t>(xc.hit_counter + 1);
    xc.flags20 |= kChrWasHit;
    if ((xc.flags20 & kChrFlinchOnly) != 0) {
      slots::CharacterStartFlinch.Call(ctx, base, x);
      return;
    }
    const int8_t xa = xc.action;
    if (xa == 4 || xa == 5) return;
    float damage = item_damage(ctx, base, item);
    const uint32_t xpos = xc.position;
    const Point3 p = load_vec(base, xpos + 12), d = dir();
    // One unit back along the shot from the struck character, on the side the bullet came from.
    // The heading to it is therefore the bearing of the hit.
    store_vec(base, frame + kFrBack, {p.x - d.x, p.y - d.y, p.z - d.z});
    slots::CharacterHeadingToPoint.Call(ctx, base, x, frame + kFrBack);
    const float angle = FloatResult(ctx);
    const float f = F(base, kConst45D0);
    const bool scaled_action = !(xa == 1 || xa == 14 || xa == 16 || xa == 3 || (xa == 15 && xc.go_to.gait == 0));
    if (item == kItemAngleScaled && scaled_action) {
      float a[6];
      // Three bands: outside a[0]..a[1] the damage is scaled by f, outside a[2]..a[3] by a[4], and
      // within both ranges by a[5]. The outer test must come first.
      for (unsigned i = 0; i < 6; ++i) a[i] = F(base, kHitAngleBounds[i]);
      if (angle < a[0] || angle > a[1]) {
        damage *= f;
      } else if (angle < a[2] || angle > a[3]) {
        damage *= a[4];
      } else {
        damage *= a[5];
      }
    }
    damage *= F(base, kImageTwo);
    // A player's body takes its damage through the player routines and never touches xc.damage;
    // the hit sound and the reaction below still follow.
    if (Load8(base, xpos) == kThingPlayerBody) {
      hit_player_body(xpos, damage * f, d);
    } else {
      if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kNoDamageModifier) == 0) {
        xc.damage = xc.damage + damage;
        xc.flags20 |= kChrDamaged;
      }
      // Damage builds up from below the threshold. Taking that as zero, as CharacterFacingYaw
      // does, a character at -3 hit for 2 stands at -1 and flinches; a second such hit brings it
      // to 1 and goes on to the full reaction.
      if (xc.damage < F(base, kConstA80) && !hit_must_wait(x)) {
        slots::CharacterStartFlinch.Call(ctx, base, x);
        return;
      }
    }
    // Set again because the earlier check may have left its own limit in the word.
    locals().frame_limit = F(base, kImageMinusOne);
    slots::CharacterPlayHitSound.Call(ctx, base, x);
    if (slots::CharacterActionFrameLimit.Call(ctx, base, x, frame + kFrCone) == 0) {
      CharactersCallsUp().character_react_to_hit.Call(ctx, base, x, frame + kFrDirection, angle,
                                                      static_cast<int32_t>(kDeferredHitLocation),
                                                      static_cast<uint32_t>(item));
      return;
    }
    const float limit = locals().frame_limit;
    // The reaction has to wait for the current animation. A limit still at -1 leaves the end frame
    // alone.
    if (!(limit < F(base, kConstA80))) SetEndFrame(ctx, base, Model(base, x), limit);
    // The hit is parked in the record with its direction, item and bearing, and the action is
    // switched to the deferred one so that it can be played out later.
    store_vec(base, x + offsetof(CharacterRecord, deferred_hit.direction), d);
    xc.deferred_hit.item = static_cast<uint32_t>(item);
    xc.deferred_hit.bearing = angle;
    xc.ai_delay = 0;
    xc.action = static_cast<int8_t>(kActionHitDeferred);
    xc.deferred_hit.kind = kDeferredHitLocation;
  }

  void hit_player_body(uint32_t body, float damage, Point3 d) {
    // Asked of the player selected on entry, so it must come before the selection is changed.
    if (slots::IsNetworkGame.Call(ctx, base) != 0 && slots::NetMultiplayerFlagGet.Call(ctx, base) != 0 &&
        slots::CurrentPlayerNetValue.Call(ctx, base) == 0) {
      return;
    }
    const uint32_t previous = slots::GetCurrentPlayerIndex.Call(ctx, base);
    const int32_t owner = static_cast<int32_t>(static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx, base,
                                                                                                         body)));
    // A body no player owns has no one to hit; selecting player -1 would
    // point the current player outside the player table.
    if (owner < 0) return;
    slots::SelectCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(owner));
    // Works on the selected player, hence the switch before and the restore after. The index
    // selected on entry is handed over as well.
    StageObjectsCallsUp().player_take_hit.Call(ctx, base, damage, float(d.x), float(d.z),
                                               static_cast<int32_t>(previous), 1u);
    slots::SelectCurrentPlayer.Call(ctx, base, previous);
  }

  void leave_tracer() {
    // Unsigned on purpose: item 1 wraps to a huge value and fails the range test, which also keeps
    // the shift in bounds. Item 22 gives bit 18 and passes; item 15 gives bit 11, which is clear.
    const uint32_t bit = static_cast<uint32_t>(item - 4);
    if (tracer && bit <= 18 && ((kTracerItems >> bit) & 1) != 0) {
      // Each hand has its own 44-byte effect record, at chr + 384 and chr + 428.
      CharactersCallsUp().effect_start_randomized.Call(ctx, base, chr + 384 + 44 * hand, static_cast<uint32_t>(item),
                                                       frame + kFrMuzzle, frame + kFrImpact);
    }
    fired = 1;
  }

  // Order of one call: held item, sight check, rate of fire, muzzle, shot line, then launch or
  // impact, tracer, sound and display. An empty hand ends it at once, without sound or display.
  void run() {
    const uint32_t held = HeldItem(ctx, base, chr, hand);
    if (held == 0) return;
    item = HeldItemCode(base, held);
    const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
    const bool may_hit = action() == 8 ? (character().attack.target_flags & 1) != 0 : true;
    // Without a recent sight of the player only continuous fire goes on.
    const int32_t seen = character().clear_line;
    // The subtraction wraps early in a stage, but the signed cast mends it: at tick 50 the limit
    // is -70, so a sighting stored as 0 still counts as recent.
    if (may_hit && seen < static_cast<int32_t>(tick(base) - kSeenPlayerWindow) && interval_of(ctx, base, item) >= 0) {
      finish_display();
      return;
    }
    if (fire_bullet_or_launch(may_hit, body)) leave_tracer();
    slots::CharacterWeaponSoundStep.Call(ctx, base, chr, hand, fired);
    finish_display();
  }

  // Returns true when a bullet went on to the tracer step.
  bool fire_bullet_or_launch(bool may_hit, uint32_t body) {
    if (!rate_allows()) return false;
    slots::CharacterFacingYaw.Call(ctx, base, chr);
    yaw = FloatResult(ctx);
    // Sum of two aim angles, brought up by a full turn when negative.
    pitch = character().aim[1] + character().aim[2];
    if (pitch < F(base, kConstA80)) pitch += F(base, kFullTurnRadians);
    place_muzzle();
    if (!muzzle_clear()) return false;
    // Read only after the wall test, which carries the word from the character's triangle towards
    // the muzzle's.
    room = locals().room;
    locals().cone = 0;
    locals().player_hit = 0;
    const uint32_t line_clear =
        CharactersCallsUp().character_line_of_fire_clear.Call(ctx, base, chr, frame + kFrMuzzle, room);
    trace_line();
    // Launched objects do their own damage later, so they skip the player test, the impact and the
    // tracer.
    if (item == kItemGrenade || item == kItemRocket) {
      launch(item == kItemGrenade);
      return false;
    }
    impact(test_player(may_hit, line_clear, body));
    return true;
  }

  void finish_display() {
    // Looked up afresh, since the routines run during the shot may have changed what the hand
    // holds. Flash is 0 here when no shot left the muzzle, which turns the display off.
    const uint32_t held = HeldItem(ctx, base, chr, hand);
    if (held != 0) slots::ObjectModelKindCheck.Call(ctx, base, held, flash);
  }
};

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(CharacterShootAt, uint32_t arg1, uint32_t arg2) {
  GuestFrame frame(ctx, kFrameSize, 10);  // the line tests' kind mask goes in slot 10
  // Only the lowest bit of the second argument picks the hand, so the counter and effect offsets
  // stay within two entries.
  Shot shot{ctx, base, arg1, arg2 & 1, frame.locals()};
  shot.run();
}

TB_GUEST_SIGNED_FUNCTION(CharacterFacingYaw, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  const float full = F(base, kFullTurnRadians), zero = F(base, kConstA80);
  float yaw = Facing(ctx, base, Model(base, chr)) + ch.aim[3];
  // One wrap is enough for a sum less than a turn out of range: 6.0 + 0.5 = 6.5 becomes about
  // 0.217.
  if (!(yaw < full)) {
    yaw -= full;
  } else if (yaw < zero) {
    yaw += full;
  }
  const int8_t action = View<CharacterRecord>(base, chr).action;
  const uint32_t entry = ch.attack.entry;
  if (attack_action(action) || (action == 25 && entry != 0)) {
    float o = View<AttackAnimEntry>(base, entry).heading_offset;
    if (o != zero) {
      // A mirrored animation turns the other way: an offset of 0.5 becomes about 5.783, which
      // after the wrap equals turning by -0.5.
      if (ch.model.at(base).mirror != 0) o = full - o;
      yaw += o;
      if (!(yaw < full)) yaw -= full;
    }
  }
  return yaw;
}

// Returns 1 with the point written, or 0 with out untouched; place_muzzle relies on the 0 to make
// up its own point.
TB_GUEST_SIGNED_FUNCTION(CharacterHeldItemPoint, uint32_t chr, uint32_t hand, uint32_t out) {
  const uint32_t held = HeldItem(ctx, base, chr, hand);
  const auto& held_position = View<PositionRecord>(base, held);
  if (held == 0 || (held_position.flags & 0x02) == 0) return 0;
  const uint32_t instance = View<ObjectRecord>(base, held_position.owner).model;
  const auto& nodes = View<ModelSpecialNodes>(base, View<ModelRecord>(base, instance).header.at(base).special_nodes);
  const uint32_t muzzle_node = nodes.muzzle, fallback_node = nodes.muzzle_fallback;
  if (muzzle_node == 0 && fallback_node == 0) return 0;
  const uint32_t node = muzzle_node != 0 ? muzzle_node : fallback_node;
  const uint32_t part = slots::ModelPartMatrix.Call(ctx, base, instance, node, 0u);
  // A model not positioned this frame has no matrix to read a point from.
  if (part == 0) return 0;
  GuestFrame frame(ctx, 80);
  // The 80 bytes hold a 64-byte matrix followed by the point.
  const uint32_t product = frame.locals(), point = frame.locals() + 64;
  const uint32_t view = slots::CurrentPlayerWord4492.Call(ctx, base);
  slots::MatrixMultiply.Call(ctx, base, view, part, product);
  if (muzzle_node != 0) {
    // A muzzle node carries its own point, which is put through the matrix. The fallback node has
    // none, so the translation at +48 of the product is used directly.
    store_vec(base, point, load_vec(base, View<ModelNode>(base, muzzle_node).data));
    slots::MatrixTransformPoint.Call(ctx, base, product, point);
  } else {
    store_vec(base, point, load_vec(base, product + 48));
  }
  store_vec(base, out, load_vec(base, point));
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(CharacterSetHeldItemFiring, uint32_t chr, uint32_t hand, uint32_t state) {
  // Remote fire messages reach here with a hand and a character taken from
  // the message: both must name a real hand of a real character.
  if (hand > 1 || !CharacterReferenceValid(base, chr)) {
    rex::GetLogger("game")->warn("Characters: firing display asked for hand {} of {:#x}, which is no character's hand; ignored",
                                 hand, chr);
    return;
  }
  // An empty hand has no display to set, so the request is dropped silently.
  const uint32_t held = HeldItem(ctx, base, chr, hand);
  if (held != 0) slots::ObjectModelKindCheck.Call(ctx, base, held, state);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_set_held_item_firing{
    tb::ActiveObjectsCallsUp().character_set_held_item_firing, tb::slots::CharacterSetHeldItemFiring};
}  // namespace
