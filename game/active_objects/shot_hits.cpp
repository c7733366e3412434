// One shot hit on an object applied: where it lands in the world, the hit
// statistic, its sound and impact effect, the damage, the window count of
// doors, what falls off the hit part, and the knock that throws the object.
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/shot_records.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "active_objects/port_hooks.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "players/record_accessors.h"
#include "players/item_tables.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/collision_tiles.h"
#include "image_constants.h"
#include "unplaced_zero.h"
#include "active_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

// Applies one recorded hit to the object it struck. ShotHitsObject works out the hit point from
// the shot's start, direction and depth, then hands that point to the impact marker and the
// damage. Whether the hit stopped in the object decides the statistic, the sound, the effect and a
// door's window count. The order matters: the statistic is judged before the damage, the knock
// after it. ShotKnockObject then releases the object and writes a random throw and spin into its
// motion record.
constexpr uint32_t kKnockSpread = kUnplacedBase + 0xE410;         // placeholder image float: horizontal spread
constexpr uint32_t kKnockSpeed = kUnplacedBase + 0xE414;          // placeholder image float
constexpr uint32_t kKnockSpinSpread = kUnplacedBase + 0xE418;     // placeholder image float
constexpr uint32_t kKnockSpinOffset = kUnplacedBase + 0xE41C;     // placeholder image float

constexpr int32_t kQuietItem = 23;  // its shots leave no impact effect
constexpr uint32_t kHitStatistic = 6;
constexpr uint32_t kFirstPassingEffect = 17, kPassingEffects = 3;
constexpr uint8_t kDestroyed = 0x80;
constexpr uint32_t kKnockWhenNoKindValue = 0x200000, kNoKnockWithKindValue = 0x400000;  // flag word +8
constexpr uint32_t kKnockWreck = 0x2, kNoDamageFromShots = 0x4000, kNeverKnocked = 0x400;  // set-up word +12
constexpr uint32_t kCarriedOnPart = 0x40, kLoose = 0x80;  // state word +100
constexpr uint32_t kBallistic = 0x1;

constexpr uint32_t kEntrySurface = offsetof(ShotHitEntry, surface);
// Offsets within the hit entry, so the effect call can be given guest addresses inside the entry
// instead of copies.
constexpr uint32_t kEntryNormal = kEntrySurface + offsetof(ShotSurfaceRecord, normal);

// Converting a float outside the integer range is undefined in C++, so the ends are clamped and
// NaN becomes INT32_MIN. A destroyed object with NaN damage therefore counts as past the first
// stage.
int32_t truncated(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

float random_fraction(PPCContext& ctx, uint8_t* base) {
  return static_cast<float>(RandomWord32(ctx, base)) * ImageFloat(base, kConst36CC);
}

// Both answers must be nonzero; a network game without the multiplayer flag still lets shots knock
// objects.
bool networked(PPCContext& ctx, uint8_t* base) {
  return slots::IsNetworkGame.Call(ctx, base) != 0 && slots::NetMultiplayerFlagGet.Call(ctx, base) != 0;
}

// A destroyed object still counted as whole: its account truncates to -4..-1.
bool destroyed_past_first_stage(const uint8_t* base, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  if ((obj.flag_byte & kDestroyed) == 0) return false;
  const int32_t t = truncated(obj.damage);
  // Only accounts from -1 down to just above -5 count as the first stage: -4.9 truncates to -4 and
  // stays in it, while -5 and -0.5 are past it.
  return t < -4 || t > -1;
}

struct ObjectModel {
  uint32_t type, nodes;
  bool door() const { return type == kWindowDoorFamily; }
  bool camera() const { return type == kCameraModelType; }
};

ObjectModel object_model(const uint8_t* base, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  // The joint record of the model's header tells its family.
  const auto& header = View<ModelRecord>(base, obj.model).header.at(base);
  return {header.joints, header.special_nodes};
}

void spawn_effect(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t position, const ObjectModel& m,
                  bool stopping, uint32_t special) {
  // One random word is drawn before the branches and serves either choice, so the generator
  // advances once even when no effect follows.
  const uint32_t r = RandomWord32(ctx, base);
  uint32_t effect = 0, flag = 0;
  if (!stopping) {
    // The remainder picks one of effects 17 to 19: a random word of 8 leaves 2 and gives 19.
    effect = kFirstPassingEffect + r % kPassingEffects;
    flag = m.door() ? 1 : 0;
  } else {
    // Every stopping object hit takes the effects of material 0.
    const uint32_t material = Load32(base, kImpactEffectTable);
    if (material == 0) {
      NoteUnplacedZero(kImpactEffectTable, "kImpactEffectTable", "a shot that stops in an object leaves no impact effect");
      return;
    }
    const auto& effects = View<ImpactEffectRecord>(base, material);
    const int16_t count = effects.count;
    if (count <= 0) return;  // nothing to pick from: no effect rather than a division by zero
    // The effect numbers are single bytes: with a count of 4, a random word of 10 reads the byte
    // at index 2.
    effect = Load8(base, effects.effects + r % static_cast<uint32_t>(count));
    // The words at +12 and +4 are entries 3 and 1 of the node list. The family test comes first,
    // so the list is read only for doors and cameras.
    flag = (m.door() && special == Load32(base, m.nodes + 12)) || (m.camera() && special == Load32(base, m.nodes + 4))
               ? 1
               : 0;
  }
  // The low byte is read as signed, so 0xFF reaches the effect call as part -1.
  const int32_t part = static_cast<int8_t>(View<ShotHitEntry>(base, entry).part.get() & 0xFF);
  ActiveObjectsCallsUp().spawn_impact_effect.Call(ctx, base, entry + kEntrySurface, entry + kEntryNormal, effect, 1u,
                                                  position, static_cast<uint32_t>(part), flag);
}

float shot_damage(PPCContext& ctx, uint8_t* base, uint32_t object, int32_t item, const ObjectModel& m,
                  uint32_t special) {
  auto& obj = View<ObjectRecord>(base, object);
  float damage = slots::ItemPropertyFloat.Call(ctx, base, static_cast<uint32_t>(item));
  const uint8_t kind = obj.kind;
  if (kind == 13) {
    damage = damage * ImageFloat(base, kKind13DamageFactor);
  } else if (kind == 6) {
    // The two factors multiply: with a lens factor of 4 and a kind factor of 0.5, an item damage
    // of 10 becomes 20 on the lens node and 5 elsewhere.
    if (m.camera() && special == Load32(base, m.nodes + 4)) damage = damage * ImageFloat(base, kLensDamageFactor);
    damage = damage * ImageFloat(base, kKind6DamageFactor);
  }
  return damage;
}

bool knocked(PPCContext& ctx, uint8_t* base, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t flags = obj.flags, setup = obj.exclusion;
  // The default depends on the kind value: with one, the object is knocked unless 0x400000 is set;
  // without one, only if 0x200000 is set.
  bool knock = slots::ObjectKindValue.Call(ctx, base, object) != 0 ? (flags & kNoKnockWithKindValue) == 0
                                                                          : (flags & kKnockWhenNoKindValue) != 0;
  if ((setup & kKnockWreck) && destroyed_past_first_stage(base, object)) knock = true;
  // Tested last so that it overrides both the default and the wreck rule: a set-up word of 0x402
  // is never knocked.
  if (setup & kNeverKnocked) knock = false;
  return knock;
}

}  // namespace
}  // namespace tb

TB_GUEST_FUNCTION(ShotHitsObject) {
  const uint32_t shot = ctx.r3.u32, entry = ctx.r4.u32;
  const auto& hit = View<ShotHitEntry>(base, entry);
  const auto& sh = View<ShotRecord>(base, shot);
  const uint32_t position = hit.position;
  const uint32_t object = View<PositionRecord>(base, position).owner;
  auto& obj = View<ObjectRecord>(base, object);
  // Climbs the parents to the outermost position, whose ground tile supplies the marker's room.
  uint32_t top = position;
  while (View<PositionRecord>(base, top).parent != 0) top = View<PositionRecord>(base, top).parent;
  const int32_t item = sh.item;
  const bool stopping = hit.stop != 0;
  const uint32_t special = hit.special;
  const ObjectModel m = object_model(base, object);
  GuestFrame frame(ctx, 16);
  const uint32_t point = frame.locals();
  auto& point_v = View<Vec3>(base, point);

  const float depth = hit.depth,
              back = UnplacedFloat(base, kShotPullBack, "kShotPullBack", "a shot's impact on an object sits on its surface");
  const float dx = sh.direction[0], dy = sh.direction[1], dz = sh.direction[2];
  // Depth is measured down the z axis, so this is the distance along the ray at which z has
  // dropped by depth. With kConstAD8 as 1, a direction of (0.5, 0, -1) and depth 10 give t = 10
  // and x moves by 5. dz must not be zero.
  const float t = -depth * (ImageFloat(base, kConstAD8) / dz);
  // Pulling back along the direction leaves the point slightly before the surface, on the side the
  // shot came from.
  point_v.x = (sh.start[0] + dx * t) - dx * back;
  point_v.y = (sh.start[1] + dy * t) - dy * back;
  point_v.z = (sh.start[2] - depth) - dz * back;
  // The point is transformed in place, so this must follow the sums above and precede the uses
  // below.
  slots::MatrixTransformPoint.Call(ctx, base, slots::CurrentPlayerWord4492.Call(ctx, base), point);
  if (stopping) slots::SetPlayerImpactPoint.Call(ctx, base, point);

  // A top position without ground has no room for the marker: none is left.
  const uint32_t ground = View<PositionRecord>(base, top).triangle;
  if (ground != 0) {
    SetArguments(ctx, {point, 1, View<CollisionTile>(base, ground).room});
    ctx.f1.f64 = back;
    TB_CALL(RegisterPendingEntry);
  }

  // Judged before DamageObject runs, so the statistic depends on the state the shot found, not the
  // one it leaves.
  if (!destroyed_past_first_stage(base, object) && stopping &&
      slots::ObjectHitAllowed.Call(ctx, base, object) != 0)
    slots::BumpItemStatistic.Call(ctx, base, static_cast<int32_t>(item), kHitStatistic);

  if (stopping) {
    const int32_t material = hit.surface.material;
    slots::PlayRandomSoundAtObject.Call(ctx, base, static_cast<int32_t>(item), position,
                                        static_cast<int32_t>(material));
  } else {
    slots::PlayObjectSound.Call(ctx, base, position + 12);
  }

  if (item != kQuietItem) spawn_effect(ctx, base, entry, position, m, stopping, special);

  const float damage = shot_damage(ctx, base, object, item, m, special);
  // This set-up bit skips only the damage; the window count, the dropped parts and the knock still
  // follow.
  if ((obj.exclusion & kNoDamageFromShots) == 0) {
    const uint32_t player = slots::GetCurrentPlayerIndex.Call(ctx, base);
    slots::DamageObject.Call(ctx, base, object, damage, point, static_cast<uint32_t>(item), player);
  }

  if (m.door() && !stopping) {
    auto& door = View<DoorRecord>(base, object);
    // Counted before the shatter routine is called, so the record already includes this hit. The
    // count is one byte and wraps from 255 to 0.
    door.window_hits = static_cast<uint8_t>(door.window_hits + 1);
  }
  CallGuest(ctx, base, slots::tb_door_window_shatter, {object, entry});
  slots::DropAttachedTree.Call(ctx, base, position);

  // Asked after the damage, so a wreck made by this very shot can already be thrown.
  if (knocked(ctx, base, object) && !networked(ctx, base))
    slots::ShotKnockObject.Call(ctx, base, object, shot + 12);
}

TB_GUEST_SIGNED_FUNCTION(ShotKnockObject, uint32_t object, uint32_t direction) {
  auto& obj = View<ObjectRecord>(base, object);
  slots::ObjectReleaseStep.Call(ctx, base, static_cast<uint32_t>(obj.position));
  // Read after the release step, because that step may change the state and the linked record.
  const uint32_t state = obj.state, linked = obj.linked;
  uint32_t record = 0;
  // For a carried object the linked word leads to an attachment slot that holds the motion record;
  // for a loose one it is the motion record. In any other state the record stays 0 and nothing is
  // thrown.
  if (state & kCarriedOnPart)
    record = View<AttachmentSlot>(base, linked).motion;
  else if (state & kLoose)
    record = linked;
  if (record == 0) return;
  auto& r = View<ReleaseRecord>(base, record);
  // One range of 16 bytes, from the first float to the end of the last, covers all four knock
  // values.
  UnplacedDataMissing(base, kKnockSpread, kKnockSpinOffset + 4 - kKnockSpread,
                      "kKnockSpread, kKnockSpeed, kKnockSpinSpread, kKnockSpinOffset",
                      "an object knocked by a shot falls where it is, without spin");
  const float spread = ImageFloat(base, kKnockSpread), speed = ImageFloat(base, kKnockSpeed);
  const float one = ImageFloat(base, kConstAD8);
  // Sideways throws run from -speed up to spread - speed, while the upward one starts at speed
  // itself. With spread 4, speed 2 and a fraction of 0.5, x gets 0 and y gets 1.5 * 2 = 3.
  r.velocity[0] = random_fraction(ctx, base) * spread - speed;
  r.velocity[1] = (random_fraction(ctx, base) + one) * speed;
  r.velocity[2] = random_fraction(ctx, base) * spread - speed;
  GuestFrame frame(ctx, 32);
  const uint32_t angles = frame.locals(), d = frame.locals() + 16;
  const float spin = ImageFloat(base, kKnockSpinSpread), offset = ImageFloat(base, kKnockSpinOffset);
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, angles + 4 * k, random_fraction(ctx, base) * spin - offset);
  slots::MatrixFromEulerAngles.Call(ctx, base, angles, record + 32);
  r.flags |= kBallistic;
  // The direction is copied into the frame because the rotation works in place and would otherwise
  // change the shot's own record.
  for (uint32_t k = 0; k < 12; k += 4) Store32(base, d + k, Load32(base, direction + k));
  slots::MatrixRotateVector.Call(ctx, base, slots::CurrentPlayerWord4492.Call(ctx, base), d);
  const auto& turned = View<Vec3>(base, d);
  // Adds the shot's push to the random throw. Its vertical part is left out, so the height of the
  // throw depends on the random draw alone.
  r.velocity[0] += turned.x * speed;
  r.velocity[2] += turned.z * speed;
  r.word136 = slots::GetPlayerBodyObject.Call(ctx, base);
  r.word144 = 1;
}
