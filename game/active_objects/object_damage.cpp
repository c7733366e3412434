// The damage account of placed objects: which hits may hurt an object, the
// booking of damage whole and destroyed, the results of particular kinds and
// the damage notice of a networked game.
#include <algorithm>
#include <cmath>

#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "tb_pch/math_types.h"
#include "core_random/core_random.h"
#include "game_setup/game_setup.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "stage_objects/object_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/object_hit_tests.h"
#include "image_constants.h"
#include "unplaced_zero.h"
#include "active_objects/upper_calls.h"
#include "active_objects/world_list.h"

using namespace tb;

namespace tb {
namespace {

constexpr uint32_t kReceiveScale = kUnplacedBase + 0xC408;   // placeholder image float: notice level to a share of the limit
constexpr uint32_t kSlotSpentRecord = kUnplacedBase + 0xF3EA00;  // placeholder game record the slots of kinds 10, 11 take
constexpr uint32_t kReleasedLimit = kUnplacedBase + 0xE43C;    // placeholder image float: limit of a released object
constexpr uint32_t kReleaseSlots = 13, kReleasedTemplateSize = 128;

constexpr uint32_t kSourceBits = 0x60000, kTreeProof = 0x80000;  // state word +100
constexpr uint32_t kWeaponProof = 0x20000, kPickupDamageAllowed = 0x800000, kDamageRefused = 0x1000000;
constexpr uint32_t kGoOff = 0x10000000, kTouched = 0x40000000;  // flag word +8
constexpr uint8_t kDestroyed = 0x80;
constexpr uint32_t kIgnoresDirectShots = 0x4000;  // set-up word +12
constexpr int32_t kNoNetworkId = -1;

int32_t truncate_saturating(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

struct Damage {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t object;

  ObjectRecord& record() const { return View<ObjectRecord>(base, object); }

  uint8_t kind() const { return record().kind; }
  uint32_t flags() const { return record().flags; }
  void set_flags(uint32_t bits) { record().flags = flags() | bits; }
  float account() const { return record().damage; }
  float limit() const { return record().strength; }
  bool destroyed() const { return (record().flag_byte & kDestroyed) != 0; }
  int32_t stage() const { return truncate_saturating(account()) >> 2; }
  bool just_destroyed() const { return destroyed() && stage() == 0; }
  bool networked() {
    return slots::IsNetworkGame.Call(ctx, base) != 0 && slots::NetMultiplayerFlagGet.Call(ctx, base) != 0;
  }
  uint32_t position() const { return record().position; }
};

void record_source(uint8_t* base, uint32_t object, uint32_t source) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t state = obj.state;
  obj.state = (state & ~kSourceBits) | (source << 17);
}

// False when a hit of this weapon does nothing more than it did here.
bool accepted(Damage& d, uint32_t weapon, uint32_t source) {
  const uint8_t kind = d.kind();
  const uint32_t flags = d.flags();
  if (weapon != 0) {
    if (flags & kWeaponProof) return false;
    if (kind == 8) {
      auto& placed = View<ItemObjectRecord>(d.base, d.object);
      const int8_t item = placed.code;
      switch (item) {
        case 26: case 27: case 28: case 29: case 33: case 34: case 86: case 87:
          placed.timer = 0;
          if ((item == 27 || item == 28 || item == 29) && d.networked() && placed.hold != 0 &&
              slots::PlayerNetValue.Call(d.ctx, d.base, source) != 0)
            placed.hold = 0;
          break;
        default:
          break;
      }
      return false;
    }
    if (kind == 7) {
      // The prop's subtype is its 32-bit ammunition word.
      switch (View<AmmoObjectRecord>(d.base, d.object).ammo_type.get()) {
        case 5: case 6: case 7: case 8: case 9: case 11: case 15: case 16: case 19:
          d.set_flags(kGoOff);
          break;
        default:
          break;
      }
      return false;
    }
    return slots::ObjectHitAllowed.Call(d.ctx, d.base, d.object) != 0;
  }
  const uint32_t value = slots::ObjectKindValue.Call(d.ctx, d.base, d.object);
  if (value == 0 && (flags & kDamageRefused)) return false;
  if (value == 1 && !(flags & kPickupDamageAllowed)) return false;
  return true;
}

void book(Damage& d, float damage) {
  if (!d.destroyed() || d.stage() == -1) {
    d.record().damage = FusedMulAdd(damage, LoadF32(d.base, kDamageScaleK), d.account());
    return;
  }
  const int32_t r = slots::ObjectDamageRatio.Call(d.ctx, d.base, d.object);
  const float cap = static_cast<float>(4 - r % 4);
  const float unit = LoadF32(d.base, kConstAD8);
  float increment = damage;
  if (damage > cap)
    increment = cap;
  else if (damage < unit)
    increment = unit;
  d.record().damage = d.account() + increment;
}

void gauge(Damage& d) {
  auto& armour = View<ArmourRecord>(d.base, d.object);
  if (d.destroyed() && d.stage() != -1) {
    armour.amount = LoadF32(d.base, kConstA80);
  } else {
    const float share = (d.limit() - d.account()) / d.limit();
    armour.amount = armour.full_amount * share;
  }
}

void put_released_template(uint8_t* base, uint32_t r) {
  auto& r_rec = View<ObjectRecord>(base, r);
  const float zero = LoadF32(base, kConstA80), one = LoadF32(base, kConstAD8);
  for (uint32_t k = 0; k < kReleasedTemplateSize; k += 4) Store32(base, r + k, 0);
  r_rec.extra_scale = 0x0100;  // its first byte 1
  r_rec.kind = 7;
  r_rec.pad = -1;
  r_rec.flags = 1;
  for (uint32_t k = 0; k < 16; ++k) StoreF32(base, r + kObjMatrix + 4 * k, k % 5 == 0 ? one : zero);
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, r + kObjPlace + 4 * k, zero);
  r_rec.damage = zero;
  r_rec.strength = UnplacedFloat(base, kReleasedLimit, "kReleasedLimit",
                                 "an object released by another's destruction breaks at its first hit");
  for (uint32_t k : {120u, 121u, 122u, 124u, 125u, 126u}) Store8(base, r + k, 0xFF);
}

// One of the smaller objects a kind-20 object holds in its 13 slots, from a
// random slot on: the first usable slot with a record to spare, at most one.
void release_smaller_object(Damage& d) {
  const uint32_t low = slots::RandomInt.Call(d.ctx, d.base);
  const uint32_t rest = slots::RandomInt.Call(d.ctx, d.base);
  const uint32_t start = ((low & 1u) + 2u * rest) % kReleaseSlots;
  uint32_t i = start;
  do {
    const auto& pair = View<AmmoBoxRecord>(d.base, d.object).pairs[i];
    const uint16_t model = static_cast<uint16_t>(pair.asset.get());
    if (pair.count != 0 && model != 0xFFFF) {
      const uint32_t r = CallGuest(d.ctx, d.base, slots::TakeSpawnedObjectRecord, {});
      if (r != 0) {
        put_released_template(d.base, r);
        auto& released = View<AmmoObjectRecord>(d.base, r);
        released.object.model_number = static_cast<int16_t>(model);
        released.ammo_type = static_cast<int32_t>(i + 1 == 2 ? 1 : i + 1);
        // A model number without an asset makes nothing: the record stays free.
        const uint32_t entry = AssetEntry(d.base, model);
        if (entry != 0 && slots::CreateObjectInstance.Call(d.ctx, d.base, r, Load32(d.base, entry), 0u, 0u) != 0)
          slots::AttachChildPosition.Call(d.ctx, d.base, static_cast<uint32_t>(released.object.position), d.position());
        return;
      }
    }
    i = (i + 1) % kReleaseSlots;
  } while (i != start);
}

void kind_results(Damage& d) {
  const uint32_t o = d.object;
  switch (d.kind()) {
    case 20:
      if (d.just_destroyed()) release_smaller_object(d);
      break;
    case 13:
      d.set_flags(kTouched | (d.just_destroyed() ? kGoOff : 0));
      break;
    case 6:
      if (d.just_destroyed()) d.set_flags(kGoOff);
      break;
    case 10:
    case 11:
      if (d.just_destroyed())
        for (unsigned k = 0; k < (d.kind() == 10 ? 1u : 4u); ++k) {
          Store32(d.base, o + 128 + 116 * k, kSlotSpentRecord);
          Store16(d.base, o + 132 + 116 * k, 0);
        }
      break;
    case 36:
      if (d.just_destroyed()) slots::StartStageStateB.Call(d.ctx, d.base, o + kObjPlace);
      break;
    case 21:
      gauge(d);
      break;
    default:
      break;
  }
}

void release_children(Damage& d) {
  const uint32_t position = d.position();
  if (position == 0) return;
  for (uint32_t child = View<PositionRecord>(d.base, position).last_child; child != 0;) {
    const uint32_t next = View<PositionRecord>(d.base, child).previous;
    slots::ReleaseAttachedObject.Call(d.ctx, d.base, child, 1u);
    child = next;
  }
}

void send_notice(Damage& d) {
  const uint32_t position = d.position();
  if (position == 0 || !d.networked()) return;
  const int32_t id = View<PositionRecord>(d.base, position).net_id;
  if (id == kNoNetworkId) return;
  const float scale = LoadF32(d.base, kConstB80), zero = LoadF32(d.base, kConstA80);
  const float ratio = d.account() / d.limit();
  float level = ratio * scale;
  if (level > scale) level = scale;
  if (level < zero) level = zero;
  // A NaN level keeps no meaning for the peers: it goes as zero.
  const int64_t whole = std::isnan(level) ? 0 : static_cast<int64_t>(level);
  const uint32_t table = ActiveObjectsCallsUp().net_stage_object_table_get.Call(d.ctx, d.base);
  ActiveObjectsCallsUp().object_damage_send.Call(d.ctx, d.base, table, static_cast<uint32_t>(id),
                                                 static_cast<uint32_t>(whole) & 0xFF, d.destroyed() ? 1u : 0u);
}

}  // namespace
}  // namespace tb

// The damage is the second argument, a float: r4 carries nothing.
// The damage travels at the second position, whose integer register the
// routine leaves unread.
TB_GUEST_SIGNED_FUNCTION(DamageObject, uint32_t object, float damage, uint32_t point, uint32_t weapon,
                         uint32_t source) {
  Damage d{ctx, base, object};
  record_source(base, object, source);
  if (d.destroyed() && d.networked() && d.stage() != -1) return;
  if (d.destroyed() && d.kind() == 36 && d.stage() == 0) return;
  if (!accepted(d, weapon, source)) return;
  book(d, damage);
  const uint8_t kind = d.kind();
  if (kind == 42 || kind == 47) {
    if (!(d.limit() > d.account())) slots::BreakGlassObject.Call(ctx, base, object);
  } else {
    slots::ReleaseAttachedObject.Call(ctx, base, d.position(), 1u);
    slots::ObjectDestructionStep.Call(ctx, base, object, point, source);
  }
  kind_results(d);
  if (d.just_destroyed()) release_children(d);
  send_notice(d);
}

// Both routines take the same arguments, passed on as they came.
TB_GUEST_SIGNED_FUNCTION(DamageObjectForward, uint32_t object, uint32_t, uint32_t arg3, uint32_t arg4, uint32_t arg5,
                         double float1) {
  auto& obj = View<ObjectRecord>(base, object);
  if (obj.exclusion & kIgnoresDirectShots) return;
  slots::DamageObject.Call(ctx, base, object, static_cast<float>(float1), arg3, arg4, arg5);
}

TB_GUEST_SIGNED_FUNCTION(DamageObjectTree, uint32_t position, uint32_t, uint32_t point, uint32_t weapon,
                         uint32_t source, double damage) {
  const uint32_t object = View<PositionRecord>(base, position).owner;
  auto& obj = View<ObjectRecord>(base, object);
  record_source(base, object, source);
  if (obj.state & kTreeProof) return;
  for (uint32_t child = View<PositionRecord>(base, position).last_child; child != 0;) {
    const uint32_t next = View<PositionRecord>(base, child).previous;
    slots::DamageObjectTree.Call(ctx, base, child, 0u, point, weapon, source, damage);
    child = next;
  }
  slots::DamageObject.Call(ctx, base, object, static_cast<float>(damage), point, weapon, source);
}

// The level comes from another machine: only a finite level, clamped to the
// range a notice can carry, reaches the account of an object that may be hit.
TB_GUEST_SIGNED_FUNCTION(RemoteObjectStep, uint32_t object, float level, uint32_t destroyed_word) {
  const uint32_t destroyed = destroyed_word & 0xFF;
  auto& obj = View<ObjectRecord>(base, object);
  if (object == 0 || !std::isfinite(level)) return;
  Damage d{ctx, base, object};
  if ((d.flags() & kWeaponProof) || slots::ObjectHitAllowed.Call(ctx, base, object) == 0) return;
  level = std::clamp(level, LoadF32(base, kConstA80), LoadF32(base, kConstB80));
  // The sender scales the object's share of its limit by the image's
  // notice range (kConstB80): without its own word the scale undoes that.
  const float range = LoadF32(base, kConstB80);
  const float scale = UnplacedFloatOr(base, kReceiveScale, range != 0.0f ? 1.0f / range : 0.0f, "kReceiveScale",
                                      "another console's damage notices are undone by the sender's own scale");
  obj.damage = (level * scale) * d.limit();
  const uint8_t kind = d.kind();
  if (kind == 42 || kind == 47) {
    if (destroyed != 0) slots::BreakGlassObject.Call(ctx, base, object);
  } else {
    slots::ReleaseAttachedObject.Call(ctx, base, d.position(), 1u);
    if (destroyed != 0) slots::DestroyObjectRemote.Call(ctx, base, object);
  }
  if (kind == 21) gauge(d);
  if (d.just_destroyed()) release_children(d);
}
