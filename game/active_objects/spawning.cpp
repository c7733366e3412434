// Objects made during play from two fixed rings of spare records (30 items,
// 10 carried objects) or from unplaced records of the stage's list. Nothing
// is allocated: when the position or model pool is empty an older spawned
// object is taken out of play to free what the new one needs.
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "character_models/character_models.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// Finds room for a new object and builds it from a blank template. A spawn routine gets the
// model's header, takes a position, a model record and a slot together, fills in the template and
// then its own fields, and hands everything to a create routine. The slot search is told which
// pools came up empty, because then an older object has to go; so the pools are tried before the
// search and again after it. If any of the three cannot be had, the spawn returns 0.
constexpr uint32_t kRing8Count = 30, kRing8Size = 140;
constexpr uint32_t kRing17Count = 10, kRing17Size = 128;
constexpr uint32_t kState0x80 = 0x80;

struct Ring {
  uint32_t slots, count, size, next_word;
  uint8_t kind;
};
constexpr Ring kRing8{kSpawnSlots8, kRing8Count, kRing8Size, kSpawnSlots8Next, 8};
constexpr Ring kRing17{kSpawnSlots17, kRing17Count, kRing17Size, kSpawnSlots17Next, 17};

bool candidate(PPCContext& ctx, uint8_t* base, const Ring& ring, uint32_t slot, bool need_model, uint32_t header) {
  auto& slot_rec = View<ObjectRecord>(base, slot);
  if ((slot_rec.state & kState0x80) != 0) return false;
  const uint32_t position = slot_rec.position;
  auto& pr = View<PositionRecord>(base, position);
  const uint32_t parent = pr.parent;
  bool ok;
  if (ring.kind == 8) {
    if ((slot_rec.flag_byte & kObjByteMultiplayer) != 0) return false;
    const auto& item = View<ItemObjectRecord>(base, slot);
    const uint8_t code = static_cast<uint8_t>(item.code);
    const uint8_t parent_type = parent != 0 ? Load8(base, parent) : 0;
    // An item may go when its timer is 0 or below and it has no parent. Codes 27 to 29 ignore the
    // timer and may also go from a parent of type 1, 2 or 4: code 28 with timer 50 under a type 2
    // parent qualifies, code 12 with timer 50 does not.
    ok = (item.timer <= 0 && parent == 0) ||
         ((code >= 27 && code <= 29) && (parent == 0 || parent_type == 1 || parent_type == 2 || parent_type == 4));
  } else {
    ok = parent == 0;
  }
  // When the model pool is empty, removing an object helps only if its model record can hold the
  // new header.
  if (ok && need_model)
    ok = slots::ModelRecordFits.Call(ctx, base, static_cast<uint32_t>(slot_rec.model), header) != 0;
  return ok;
}

uint32_t take_slot(PPCContext& ctx, uint8_t* base, const Ring& ring, bool need_position, bool need_model,
                   uint32_t header) {
  // The remainder keeps the start inside the ring, and one pass covers every slot: from 28 of 30
  // the order is 28, 29, 0 and on to 27.
  const uint32_t start = Load32(base, ring.next_word) % ring.count;
  int32_t first_quiet = -1, first_any = -1;
  for (uint32_t n = 0; n < ring.count; ++n) {
    const uint32_t i = (start + n) % ring.count;
    const uint32_t slot = ring.slots + ring.size * i;
    const uint32_t position = View<ObjectRecord>(base, slot).position;
    auto& pr = View<PositionRecord>(base, position);
    if (position == 0) {
      // An empty slot has no position or model to give up, so it serves only when neither is
      // needed.
      if (!need_position && !need_model) {
        Store32(base, ring.next_word, (i + 1) % ring.count);
        return slot;
      }
      continue;
    }
    if (!candidate(ctx, base, ring, slot, need_model, header)) continue;
    if (first_quiet < 0 && (pr.flags & kPositionFlagDrawn) == 0) first_quiet = static_cast<int32_t>(i);
    if (first_any < 0) first_any = static_cast<int32_t>(i);
  }
  GuestFrame frame(ctx, 16);
  const uint32_t quiet_word = frame.locals(), any_word = frame.locals() + 4;
  const uint32_t found = slots::WalkSetupRecordsForObject.Call(ctx, base, ring.kind, quiet_word, any_word,
                                                               static_cast<uint32_t>(need_position),
                                                               static_cast<uint32_t>(need_model), header);
  if (found != 0) return found;
  const uint32_t stage_quiet = Load32(base, quiet_word), stage_any = Load32(base, any_word);
  const auto reuse = [&](uint32_t record) {
    // The removal must come before the slot is returned, so that take_all finds the freed position
    // and model on its second try.
    if (View<ObjectRecord>(base, record).position != 0) slots::RemoveObject.Call(ctx, base, record, 1u, 0u);
    return record;
  };
  const auto reuse_slot = [&](int32_t i) {
    Store32(base, ring.next_word, (static_cast<uint32_t>(i) + 1) % ring.count);
    return reuse(ring.slots + ring.size * static_cast<uint32_t>(i));
  };
  // The ring's undrawn slot is preferred, then the walk's quiet record; a candidate that may be on
  // screen is taken only after both.
  if (first_quiet >= 0) return reuse_slot(first_quiet);
  if (stage_quiet != 0) return reuse(stage_quiet);
  if (first_any >= 0) return reuse_slot(first_any);
  if (stage_any != 0) return reuse(stage_any);
  return 0;
}

void build_template(uint8_t* base, uint32_t slot, const Ring& ring) {
  auto& slot_rec = View<ObjectRecord>(base, slot);
  // The fill also clears the position word, so the old object must be out of play by now, and
  // callers may set their own fields only after this call.
  rex::FillBytes(base, slot, 0, ring.size);
  const float a = ImageFloat(base, kSpawnDiagonal), b = ImageFloat(base, kSpawnFill);
  slot_rec.extra_scale = 0x0100;
  slot_rec.kind = ring.kind;
  // Every fifth element is on the diagonal of the 4 by 4 matrix: 0, 5, 10 and 15.
  for (uint32_t k = 0; k < 16; ++k) StoreF32(base, slot + kObjMatrix + 4 * k, k % 5 == 0 ? a : b);
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, slot + kObjPlace + 4 * k, b);
  slot_rec.damage = b;
  slot_rec.strength = UnplacedFloat(base, kSpawnStrength, "kSpawnStrength",
                                    "a spawned object breaks at its first hit");
  for (uint32_t k = 0; k < 8; ++k) Store8(base, slot + kObjColour + k, k % 4 == 3 ? 0 : 0xFF);
  if (ring.kind == 8) {
    auto& item = View<ItemObjectRecord>(base, slot);
    item.partner_code = -1;
    // A timer of -1 passes the test in candidate, so a new item without a parent can be reused at
    // once.
    item.timer = -1;
  }
}

// The shared steps: records taken, a slot chosen, the template written.
// Returns the slot, or 0 with everything given back.
struct Taken {
  uint32_t slot = 0, position = 0, model = 0;
};
Taken take_all(PPCContext& ctx, uint8_t* base, const Ring& ring, uint32_t header, uint32_t given_slot) {
  Taken t;
  t.position = slots::TakeFreePosition.Call(ctx, base);
  t.model = slots::AllocModelRecord.Call(ctx, base, header);
  // A given slot skips the search, so no older object is removed and an empty pool gets no help
  // before the second try.
  t.slot = given_slot != 0 ? given_slot
                           : CallGuest(ctx, base, ring.kind == 8 ? slots::TakeSpawnSlot8 : slots::TakeSpawnSlot17,
                                       {t.position == 0, t.model == 0, header});
  if (t.position == 0) t.position = slots::TakeFreePosition.Call(ctx, base);
  if (t.model == 0) t.model = slots::AllocModelRecord.Call(ctx, base, header);
  if (t.slot == 0 || t.position == 0) {
    if (t.model != 0) slots::ModelRecordClearHeader.Call(ctx, base, t.model);
    if (t.position != 0) slots::ReleasePosition.Call(ctx, base, t.position);
    return {};
  }
  // Here the slot and position were found, so the position is all that has to be given back.
  if (t.model == 0) {
    slots::ReleasePosition.Call(ctx, base, t.position);
    return {};
  }
  return t;
}

uint32_t model_header(PPCContext& ctx, uint8_t* base, int32_t model) {
  const uint32_t entry = AssetEntry(base, model);
  if (entry == 0) return 0;
  // The load has to come before the header is read from the entry. A result of 0 makes the callers
  // spawn nothing.
  slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(model));
  return Load32(base, entry);
}

}  // namespace

TB_GUEST_FUNCTION(TakeSpawnSlot8) {
  ctx.r3.u64 = take_slot(ctx, base, kRing8, ctx.r3.u32 != 0, ctx.r4.u32 != 0, ctx.r5.u32);
}

TB_GUEST_FUNCTION(TakeSpawnSlot17) {
  ctx.r3.u64 = take_slot(ctx, base, kRing17, ctx.r3.u32 != 0, ctx.r4.u32 != 0, ctx.r5.u32);
}

TB_GUEST_SIGNED_FUNCTION(SpawnObjectFromModel, int32_t model, uint8_t code) {
  const uint32_t header = model_header(ctx, base, model);
  // A model the asset table lacks cannot be spawned.
  const Taken t = header != 0 ? take_all(ctx, base, kRing8, header, 0) : Taken{};
  if (t.slot == 0) return 0;
  auto& slot_rec = View<ObjectRecord>(base, t.slot);
  build_template(base, t.slot, kRing8);
  slot_rec.pad = 1;
  View<ItemObjectRecord>(base, t.slot).code = static_cast<int8_t>(code);
  slot_rec.model_number = static_cast<uint16_t>(model);
  // The slot is returned even if no instance comes back, so a nonzero result does not prove that
  // one was created.
  if (const uint32_t p = slots::CreateObjectInstance.Call(ctx, base, t.slot, header, t.position, t.model); p != 0) {
    Store8(base, p, kThingModelObject);
    slots::ObjectModelKindCheck.Call(ctx, base, p, 0u);
  }
  return t.slot;
}

TB_GUEST_SIGNED_FUNCTION(SpawnObjectForOwner, uint32_t owner, int32_t model, uint8_t code, uint32_t flags,
                         uint32_t given, uint32_t header) {
  // A caller that already has the header or a slot passes it in; 0 asks for the lookup here or the
  // ring search in take_all.
  if (header == 0) header = model_header(ctx, base, model);
  const Taken t = header != 0 ? take_all(ctx, base, kRing8, header, given) : Taken{};
  if (t.slot == 0) {
    return 0;
  }
  auto& slot_rec = View<ObjectRecord>(base, t.slot);
  build_template(base, t.slot, kRing8);
  slot_rec.pad = 0x4001;
  View<ItemObjectRecord>(base, t.slot).code = static_cast<int8_t>(code);
  slot_rec.model_number = static_cast<uint16_t>(model);
  slot_rec.flags = flags | kObjFlagCharacterCarried;
  slot_rec.pad = Load16(base, owner);
  return slots::CreateHeldObjectInstance.Call(ctx, base, t.slot, owner, header, t.position, t.model);
}

TB_GUEST_SIGNED_FUNCTION(SpawnObjectForOwnerForward, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  // The two zeros leave both the slot and the header to be found, and only the low byte of arg3 is
  // kept as the code.
  return slots::SpawnObjectForOwner.Call(ctx, base, arg1, static_cast<int32_t>(arg2), static_cast<uint8_t>(arg3), arg4,
                                         0u, 0u);
}

// Works on the second ring, where an occupied slot is reused only if its object has no parent. The
// result is the create routine's, not the slot.
TB_GUEST_SIGNED_FUNCTION(SpawnObjectAi, uint32_t owner, int32_t model, uint32_t flags) {
  const uint32_t header = model_header(ctx, base, model);
  const Taken t = header != 0 ? take_all(ctx, base, kRing17, header, 0) : Taken{};
  if (t.slot == 0) {
    return 0;
  }
  auto& slot_rec = View<ObjectRecord>(base, t.slot);
  build_template(base, t.slot, kRing17);
  slot_rec.flags = flags | kObjFlagCharacterCarried;
  slot_rec.model_number = static_cast<uint16_t>(model);
  slot_rec.pad = Load16(base, owner);
  return slots::CreateAttachedInstance.Call(ctx, base, t.slot, owner, header, t.position, t.model);
}
