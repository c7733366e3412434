// A running explosion each game update: flames thrown out while it grows,
// its placement box and damage box kept up to date, an emitter and a ground
// mark at fixed ages, and the end; and the damage it deals to the things in
// its rooms.
#include <algorithm>
#include <cmath>

#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/hit_reactions.h"
#include "consolelib/crt.h"
#include "effects/effects.h"
#include "effects/explosion_step.h"
#include "effects/sprite_effects.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "game_state.h"
#include "image_constants.h"
#include "players/record_accessors.h"
#include "render_draw/render_draw.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "active_objects/upper_calls.h"
#include "active_objects/position_queries.h"
#include "active_objects/room_lists.h"
#include "player_control/player_hits.h"

namespace {

using namespace tb;

// Growth covers ages from 8 up to, but not including, the type's duration.
constexpr int16_t kGrowthStart = 8;
// At exactly this age a rising explosion neither climbs nor takes its later sizes.
constexpr int16_t kRiseUntil = 32;
constexpr int16_t kRisingEmitterAge = 15;
constexpr int16_t kEmitterBeforeEnd = 20;
constexpr int32_t kStepCap = 15;
constexpr int32_t kObjectDamageKind = 29;
constexpr uint32_t kObjectUnhurt = 0x1000;           // state word
// Either bit is enough to keep the object from being damaged.
constexpr uint32_t kObjectBlastProof = 0x200000 | 0x400;  // flag word +12
constexpr uint8_t kSparesBodies = 0x40;
constexpr uint32_t kThingStride = 80;

// A table word as a signed fraction, as the growth draws it.
float signed_fraction(PPCContext& ctx, uint8_t* base) {
  // The word is taken as signed, so one with its top bit set gives a negative fraction; the object
  // damage below converts its word as unsigned.
  const auto w = static_cast<int32_t>(slots::NextRandomFromTable.Call(ctx, base));
  return static_cast<float>(w) * ImageFloat(base, kConst36CC);
}

// The guest routine takes its argument in f1 and leaves its result there as a double, which is
// narrowed to float here.
float crt_call(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, float a) {
  ctx.f1.f64 = a;
  CallGuest(ctx, base, slot, {});
  return static_cast<float>(ctx.f1.f64);
}

// Truncates toward zero and saturates, since a plain cast of an out-of-range float is undefined in
// C++. NaN gives INT32_MIN; 2.9 gives 2.
int32_t to_s32(float v) {
  if (v != v) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Uses the first free flame; with all 40 running the throw is dropped.
void throw_flame(PPCContext& ctx, uint8_t* base, ExplosionRecord& x, const PositionRecord& p, const ExplosionType& k,
                 float a, float b) {
  ExplosionFlame* flame = nullptr;
  for (auto& f : x.flames)
    if (f.state == 0) {
      flame = &f;
      break;
    }
  // Leaving before the draws means that a dropped flame uses up no random words.
  if (flame == nullptr) return;
  const float c2 = ImageFloat(base, kImageHalf);
  // Five words are drawn per flame in this fixed order; reordering them would change the flame and
  // shift nothing else, while adding one shifts all later draws.
  const float r1 = signed_fraction(ctx, base), r2 = signed_fraction(ctx, base), r3 = signed_fraction(ctx, base);
  const float r4 = signed_fraction(ctx, base), r5 = signed_fraction(ctx, base);
  flame->state = 1;
  flame->x = p.x + (r1 - c2) * a;
  flame->y = p.y + (r2 - c2) * b;
  flame->z = p.z + (r3 - c2) * a;
  // The drift is horizontal only. Sine and cosine of one random angle share the speed s, so the
  // direction does not change the drift's length.
  const float s = (r4 * c2 + ImageFloat(base, kConstAD8)) * k.drift_scale;
  const float q = r5 * ImageFloat(base, kFullTurnRadians);
  flame->drift_x = crt_call(ctx, base, slots::CrtSin, q) * s;
  flame->drift_z = crt_call(ctx, base, slots::CrtCos, q) * s;
}

// Runs once per update with the age from before this update's steps. The caller's check of 8 <=
// age < duration also keeps the divisions by duration away from zero.
void grow(PPCContext& ctx, uint8_t* base, uint32_t position, ExplosionRecord& x, const ExplosionType& k, int16_t age,
          float t) {
  auto& p = View<PositionRecord>(base, position);
  const auto fage = static_cast<float>(age);
  const auto duration = static_cast<float>(k.duration.get());
  float a = k.size_a0 + k.size_a_rate * fage;
  float b = k.size_b0 + k.size_b_rate * fage;
  if (x.type == kRisingExplosion) {
    // The climb moves the position record itself, so flames, box and damage below all use the
    // raised centre.
    if (age < kRiseUntil) {
      p.y = p.y + t * ImageFloat(base, kConstB88);
    } else if (age > kRiseUntil) {
      a = std::min(fage * ImageFloat(base, kImageThree) + ImageFloat(base, kConstB8C), ImageFloat(base, kConst2EF4));
      b = ImageFloat(base, kConstB84);
    }
  }
  // The count rises with age, and the loop includes m: at scale 1, budget 6, duration 60 and age
  // 20, m is 2 and three flames are thrown.
  const int32_t m = to_s32(LoadF32(base, kFlameBudgetScale) * static_cast<float>(k.flame_budget.get()) * fage / duration);
  for (int32_t i = 0; i <= m; ++i) throw_flame(ctx, base, x, p, k, a, b);

  const float c2 = ImageFloat(base, kImageHalf);
  const float h = ImageFloat(base, kImageOneAndHalf) * k.drift_scale;
  // The margin h depends on the type's drift scale, not on its age.
  const float rx = a * c2 + h, ry = b * c2 + h;
  {
    GuestFrame frame(ctx, 32);
    const uint32_t lo = frame.locals(), hi = frame.locals() + 16;
    auto& low = View<Vec3>(base, lo);
    auto& high = View<Vec3>(base, hi);
    low.x = p.x - rx;
    low.y = p.y - ry;
    low.z = p.z - rx;
    high.x = p.x + rx;
    high.y = p.y + ry;
    high.z = p.z + rx;
    // The box's horizontal half-size as the placement's reach.
    slots::PositionPlacementUpdate.Call(ctx, base, position, lo, hi, rx);
  }
  // Linear from start to end: 100 to 300 over 40 steps gives 150 at age 10.
  const float radius = k.radius_start + (k.radius_end - k.radius_start) * fage / duration;
  slots::ExplosionAreaStep.Call(ctx, base, position, radius, radius);
}

// Point, ground and rooms are switched together, so they describe the same place. They come from
// the source when it has a ground triangle, otherwise from the explosion.
void start_emitter(PPCContext& ctx, uint8_t* base, uint32_t position, const ExplosionRecord& x, const ExplosionType& k) {
  const auto& p = View<PositionRecord>(base, position);
  // The flag is read from the explosion's own record even when the rooms come from the source.
  const uint32_t flag = (p.flags & kPositionFlagRoomsFromOwner) != 0 ? 1 : 0;
  uint32_t at = position + kPositionPoint, ground = p.triangle, rooms = position + kPositionRooms;
  if (const uint32_t s = x.source; s != 0 && View<PositionRecord>(base, s).triangle != 0) {
    const auto& source = View<PositionRecord>(base, s);
    ground = source.triangle;
    rooms = s + kPositionRooms;
    // For an object the point is the place in its object record, as in the area damage.
    at = source.type == kThingObject ? source.owner + kObjPlace : s + kPositionPoint;
  }
  slots::SpawnSpriteEffect.Call(ctx, base, at, ground, k.emitter_kind, rooms, flag);
}

}  // namespace

// Takes the position in r3 and returns 1 there when the explosion has ended, else 0. Growth
// happens once per update, ageing once per frame step, so a step of 3 throws one batch of flames
// and ages by 3.
TB_GUEST_FUNCTION(ExplosionObjectStep) {
  const uint32_t position = ctx.r3.u32;
  const auto step = static_cast<int32_t>(Load32(base, kFrameStep));
  if (step == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  auto& x = View<ExplosionRecord>(base, View<PositionRecord>(base, position).owner);
  const ExplosionType& k = ExplosionTypeOf(base, x.type);
  const float t = step < kStepCap ? static_cast<float>(step) : ImageFloat(base, kConst3864);
  const int16_t duration = k.duration;
  int16_t age = x.age;
  if (age >= kGrowthStart && age < duration) grow(ctx, base, position, x, k, age, t);

  // Ages one step at a time so that the equality tests below cannot be jumped over: from age 38
  // with a step of 4, age 40 is still met.
  for (int32_t n = to_s32(t); n > 0; --n) {
    age = static_cast<int16_t>(age + 1);
    x.age = age;
    // Free flames stay at 0. A flame thrown earlier in this update is aged here too, so after a
    // step of 1 it stands at 2.
    for (auto& f : x.flames)
      if (f.state > 0) f.state = static_cast<int16_t>(f.state + 1);
    const bool rising = x.type == kRisingExplosion;
    // With a duration of 60 the emitter starts at age 40; the rising type uses its fixed age
    // whatever its duration.
    if ((rising && age == kRisingEmitterAge) || (!rising && age == duration - kEmitterBeforeEnd))
      start_emitter(ctx, base, position, x, k);
    // Half is rounded down, 45 giving 22. The spawn rewrites the ground point in the room's frame,
    // so it must run just once per explosion.
    if (age == (duration >> 1) && x.ground != 0) {
      slots::SpawnGroundMark.Call(ctx, base,
                                  View<PositionRecord>(base, position).owner + static_cast<uint32_t>(offsetof(ExplosionRecord, ground_point)), 0u, static_cast<int16_t>(static_cast<int32_t>(x.ground_room.get())), k.drift_scale * ImageFloat(base, kConst30B4));
    }
  }
  // The margin ends the explosion early: duration 60 and margin 12 end it at 48.
  const int32_t margin = to_s32(k.end_margin * ImageFloat(base, kExplosionEndScale));
  if (age >= duration - margin) {
    // Frees the slot; the position record is left to the caller, which learns of the end from the
    // 1.
    x.position = 0;
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = 0;
}

// Deals damage in pulses, though it is called on each growing update. It gathers the things in the
// explosion's rooms, keeps those inside a box around the centre and weakens the damage toward the
// box's faces.
TB_GUEST_SIGNED_FUNCTION(ExplosionAreaStep, uint32_t position, double float1, double float2) {
  const auto reach = static_cast<float>(float1), height = static_cast<float>(float2);
  const auto& p = View<PositionRecord>(base, position);
  auto& rec = View<ExplosionRecord>(base, p.owner);
  const ExplosionType& e = ExplosionTypeOf(base, rec.type);
  // The start value of -1 lets the first call through. With duration 40 and a step of 1, pulses
  // fall at ages 8, 18, 28 and 38.
  if (rec.age < rec.next_area_step) return;

  {
    GuestFrame frame(ctx, 32);
    // What this call leaves in the frame is the input of the room query, which must run before the
    // result list is read below.
    slots::PositionTypeStep.Call(ctx, base, position, frame.locals());
    slots::RoomVisibilityQuery.Call(ctx, base, frame.locals());
  }
  const float k = ImageFloat(base, kConstAD8), zero = ImageFloat(base, kConstA80);
  const float full = e.damage;
  const uint32_t list = Load32(base, kRoomQueryListWord);
  for (uint32_t i = 0;; ++i) {
    // The list holds signed 16-bit indices and ends at the first negative one; index 5 is the
    // record 400 bytes into the pool.
    const auto index = static_cast<int16_t>(Load16(base, list + 2 * i));
    if (index < 0) break;
    const uint32_t thing = kPositionPool + kThingStride * static_cast<uint32_t>(index);
    const auto& th = View<PositionRecord>(base, thing);
    if (thing == rec.source || th.respawn_countdown != 0) continue;
    const uint8_t type = th.type;
    const bool object = IsObjectThing(type);
    if (!object && type != kThingCharacter && type != kThingPlayerBody) continue;

    float tx = th.x, ty = th.y, tz = th.z;
    const uint32_t owner = th.owner;
    if (object) {
      const auto& place = View<ObjectRecord>(base, owner).place;
      tx = place[0];
      ty = place[1];
      tz = place[2];
    }
    const float dx = tx - p.x, dy = ty - p.y, dz = tz - p.z;
    if (dx < -reach || dx > reach || dy < -height || dy > height || dz < -reach || dz > reach) continue;
    float a = dx * (k / reach), b = dy / height, c = dz * (k / reach);
    if (a < zero) a = -a;
    if (b < zero) b = -b;
    if (c < zero) c = -c;
    // The axis nearest its limit decides: 1 at the centre, 0 on a face. With reach 200, dx 50, dz
    // 100 and dy 0 the shares are 0.25 and 0.5, so m is 0.5.
    const float m = std::min(std::min(k - a, k - c), k - b);

    if (object) {
      const float damage = full * m;
      const auto& object_rec = View<ObjectRecord>(base, owner);
      if ((object_rec.state & kObjectUnhurt) != 0 || (object_rec.exclusion & kObjectBlastProof) != 0) continue;
      const uint32_t r = slots::NextRandomFromTable.Call(ctx, base);
      // The random part is added to 1; a fraction of 0.5 gives a factor of 1.25.
      const float factor = static_cast<float>(r) * ImageFloat(base, kConst36CC) * ImageFloat(base, kImageHalf) + k;
      slots::DamageObjectTree.Call(ctx, base, thing, 0u, owner + 88, static_cast<uint32_t>(kObjectDamageKind),
                                   static_cast<uint32_t>(static_cast<int32_t>(rec.causer)), damage * factor);
      continue;
    }
    // Tested after the object branch, so the flag spares characters and players while objects are
    // still hurt.
    if ((p.flags & kSparesBodies) != 0) continue;
    // Bodies lose strength with the square: at m 0.5 a full damage of 80 gives 20, where an object
    // gets 40 before its random factor.
    float damage = full * m * m;
    if (type == kThingCharacter) {
      slots::CharacterBlastKnockdown.Call(ctx, base, owner, position + kPositionPoint, 0u, 1u, damage);
      continue;
    }
    float hx = 0, hz = 0;
    // Unit direction from the blast to the player; straight above or below it stays 0, which
    // avoids a division by zero.
    if (dx != 0 || dz != 0) {
      const float len = std::sqrt(dx * dx + dz * dz);
      hx = dx / len;
      hz = dz / len;
    }
    const uint32_t current = slots::GetCurrentPlayerIndex.Call(ctx, base);
    const uint32_t hit = slots::FindPlayerIndexByObject.Call(ctx, base, thing);
    // PlayerTakeHit is given no player, so the one hit is made current first. The earlier one is
    // put back afterwards, or the caller would go on with the wrong player.
    slots::SelectCurrentPlayer.Call(ctx, base, hit);
    // Set-up writes this factor as 1.0, so it changes nothing until something else is stored
    // there.
    if (slots::CountPlayers.Call(ctx, base) == 1) damage *= LoadF32(base, kOnePlayerBlastFactor);
    if (slots::GetAltControlMode.Call(ctx, base) == 1) damage *= ImageFloat(base, kImageTwo);
    slots::PlayerTakeHit.Call(ctx, base, damage, hx, hz, static_cast<int32_t>(rec.causer), 1u);
    slots::SelectCurrentPlayer.Call(ctx, base, current);
  }
  // Set even when nothing was hit. The quarter is an integer division: duration 42 waits 10 steps.
  rec.next_area_step = static_cast<int16_t>(rec.age + e.duration / 4);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_explosion_object_step{tb::ActiveObjectsCallsUp().explosion_object_step,
                                                      tb::slots::ExplosionObjectStep};
}  // namespace
