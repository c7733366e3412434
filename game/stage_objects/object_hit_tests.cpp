// Small questions about one object: pick-up kind, whether it may be hit,
// intact or destroyed, how far its damage has gone, and the break of a
// glass object's pane.
#include <cmath>

#include "game_audio/game_audio.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/object_hit_tests.h"
#include "image_constants.h"
#include "render_models/upper_calls.h"
#include "stage_objects/upper_calls.h"
#include "tb_pch/slot_named.h"

using namespace tb;

namespace tb {
namespace {

constexpr uint32_t kHitPickupAllowed = 0x10000, kHitRefused = 0x20000;  // flag word +8
constexpr uint8_t kDestroyedBit = 0x80;                                // flag byte +2
constexpr uint32_t kGlassBroken = 0x4;                                 // state word +100
constexpr uint8_t kNeverHitKind = 1, kLastPickupKind = 21;
// Pick-up kinds by kind - 4.
constexpr uint8_t kPickupKinds[18] = {1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1};

// The console's float-to-integer conversion: toward zero, saturating, NaN
// to the lowest value.
int32_t truncate_saturating(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

bool destroyed(const uint8_t* base, uint32_t object) { return (View<ObjectRecord>(base, object).flag_byte & kDestroyedBit) != 0; }

int32_t destroyed_value(const uint8_t* base, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  if (!destroyed(base, object)) return 0;
  return (truncate_saturating(obj.damage) >> 2) + 1;
}

uint32_t kind_value(const uint8_t* base, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t k = static_cast<uint32_t>(obj.kind) - 4u;
  return k < 18 ? kPickupKinds[k] : 0;
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(ObjectKindValue, uint32_t object) { return kind_value(base, object); }

TB_GUEST_SIGNED_FUNCTION(ObjectHitAllowed, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint8_t kind = obj.kind;
  const uint32_t flags = obj.flags;
  uint32_t allowed;
  if (kind == kNeverHitKind) {
    allowed = 0;
  } else if (kind_value(base, object) == 1 && kind != kLastPickupKind) {
    allowed = (flags & kHitPickupAllowed) != 0 ? 1 : 0;
  } else {
    allowed = (flags & kHitRefused) != 0 ? 0 : 1;
  }
  return allowed;
}

TB_GUEST_SIGNED_FUNCTION(ObjectDestroyedTest, uint32_t arg1) {
  return static_cast<uint64_t>(static_cast<int64_t>(destroyed_value(base, arg1)));
}

TB_GUEST_SIGNED_FUNCTION(ObjectStateTest, uint32_t object) {
  return (!destroyed(base, object) || destroyed_value(base, object) == 0) ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(ObjectDamageRatio, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  const float damage = obj.damage;
  float level;
  if (!destroyed(base, object)) {
    const float scaled = LoadF32(base, kImageThree) * damage;
    level = scaled / obj.strength;
  } else {
    level = damage + LoadF32(base, kConst30B4);
  }
  return truncate_saturating(level);
}

TB_GUEST_SIGNED_FUNCTION(BreakGlassObject, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t model = obj.model;
  const uint32_t pane = slots::ModelInstanceQuery.Call(ctx, base, View<ModelRecord>(base, model).header.get());
  // A model without a box node gives an empty pane rather than a read of
  // low memory.
  float limits[6] = {};
  if (pane != 0)
    for (unsigned k = 0; k < 6; ++k) limits[k] = LoadF32(base, pane + 4 + 4 * k);
  const uint32_t position = obj.position;
  StageObjectsCallsUp().clear_impact_marks.Call(ctx, base, position, 0u);
  StageObjectsCallsUp().clear_impact_marks.Call(ctx, base, position, 1u);
  for (unsigned k = 0; k < 6; ++k) ctx.fpr(k + 1).f64 = limits[k];
  ctx.r3.u64 = object + kObjPlace;
  ctx.r4.u64 = object + kObjMatrix;
  ctx.r5.u64 = object + kObjMatrix + 16;
  ctx.r6.u64 = object + kObjMatrix + 32;
  // Four words and six floats: no typed place carries them, so the shards'
  // routine (effects, above) is found by name.
  static const rex::GuestFunctionSlot& glass_pane_shatter = SlotNamed("GlassPaneShatter");
  glass_pane_shatter.Call(ctx, base);
  obj.damage = LoadF32(base, kConstA80);
  obj.state |= kGlassBroken;
  obj.flag_byte |= kDestroyedBit;
}

namespace {
// A damaged object's model is drawn tinted by its damage.
const tb::UpperRoutineFill fill_object_damage_ratio{tb::ModelCallsUp().object_damage_ratio, tb::slots::ObjectDamageRatio};
}  // namespace
