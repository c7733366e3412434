// The current player's inventory beyond single items: item pairs, carried
// objects (weapon objects and keys), the all-items word and the step down
// the list that the pad's item cycling takes.
#include "world_records/world_records.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "player_control/inventory.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "players/item_tables.h"
#include "player_control/player_support_calls.h"
#include "player_control/inventory_sets.h"
#include "stage_objects/setup_records.h"
#include "active_objects/upper_calls.h"

using namespace tb;
namespace tb {
namespace {

constexpr uint8_t kPositionKey = 1;
constexpr uint8_t kPositionWeapon = 4;
// The same number differs in meaning between the two records: 4 marks a weapon in a position
// record but a key in an object record. The position and object kinds therefore have to be tested
// as a pair.
constexpr uint8_t kObjectKey = 4;
constexpr uint8_t kObjectWeapon = 8;
constexpr uint32_t kSecondOfPair = 0x10000000;  // object word +8: this object is the pair's second
constexpr int32_t kItem88 = 88;
constexpr int32_t kVariantItem = 2;
constexpr int32_t kLastAllItem = 32;
// Used as the starting point of the wrapped pass in step_down_list, where codes below 1000 all
// compare as lower than the selection.
constexpr int32_t kAboveEveryCode = 1000;

// The fields of a carried weapon or key object read here.
struct CarriedObject {
  uint8_t unknown0[3];
  uint8_t kind;  // +3
  uint8_t unknown4[4];
  be<uint32_t> flags;  // +8
  uint8_t unknown12[116];
  be<uint32_t> keys;  // +128 of a key; a weapon's item bytes overlay it
  be<uint32_t> partner;  // +132 partner's record, 0 = none
};
// Changing the padding arrays moves these fields away from the guest's layout; the assertion turns
// that into a build error.
static_assert(offsetof(CarriedObject, keys) == 128 && offsetof(CarriedObject, partner) == 132);

int8_t weapon_item(const uint8_t* base, uint32_t object) { return View<ItemObjectRecord>(base, object).code; }
// Signed on purpose of the test in InventoryGiveSet: a negative code there means that no partner
// item is recorded.
int8_t weapon_partner_item(const uint8_t* base, uint32_t object) {
  return View<ItemObjectRecord>(base, object).partner_code;
}

InventoryEntry& entry_at(uint8_t* base, uint32_t address) { return View<InventoryEntry>(base, address); }

// The object record of a kind-2 entry when its position and object have the
// given kinds, else 0.
uint32_t carried(uint8_t* base, const InventoryEntry& e, uint8_t position_kind, uint8_t object_kind) {
  // For kinds other than a carried object the code word is an item code, so it must not be
  // followed as an address. This test has to come first.
  if (e.kind != kInventoryObject) return 0;
  const uint32_t position = e.code;
  auto& pr = View<PositionRecord>(base, position);
  if (Load8(base, position) != position_kind) return 0;
  const uint32_t object = pr.owner;
  return View<CarriedObject>(base, object).kind == object_kind ? object : 0;
}

bool variant_blocks(const uint8_t* base, int32_t code) {
  return Load32(base, kVariantMode) != 0 && code == kVariantItem;
}
bool pairable(PPCContext& ctx, uint8_t* base, int32_t code) {
  return slots::ItemHasFlag.Call(ctx, base, static_cast<uint32_t>(code), items::kItemPairable) != 0;
}
bool one_player(PPCContext& ctx, uint8_t* base) { return slots::CountPlayers.Call(ctx, base) == 1; }
bool available(PPCContext& ctx, uint8_t* base, int32_t code) {
  return slots::ItemAmmoAvailable.Call(ctx, base, static_cast<int32_t>(code)) == 1;
}

// Codes 2..32 step to the one below, 1 wraps to 32.
int32_t down(int32_t x) {
  // For 5 this is 37 % 33 = 4. For 1 the remainder is 0, which the next line turns into 32. A
  // selection of 0 gives 32 directly.
  const int32_t d = (x + 32) % 33;
  return d == 0 ? 32 : d;
}

// Steps down the owned entries from (a, b); false when nothing was taken.
bool step_down_list(PPCContext& ctx, uint8_t* base, int32_t& a, int32_t& b, bool check) {
  const uint32_t head = CurrentPlayerRecord(base).inventory_head;
  if (head == 0) return false;
  int32_t sa = a, sb = b;
  // A second pass from above every code wraps to the highest entry; when
  // that takes nothing either, the list holds nothing selectable.
  for (int pass = 0; pass < 2; ++pass) {
    // The list is sorted upwards, so walking back from the tail meets the highest codes first, and
    // the first entry below the selection is the nearest one down.
    for (uint32_t e = entry_at(base, head).previous;; e = entry_at(base, e).previous) {
      const InventoryEntry& entry = entry_at(base, e);
      if (entry.kind == kInventoryItem) {
        const auto c = static_cast<int32_t>(entry.code.get());
        // A single item ranks just below the pairs with the same first code, so from the pair (5,
        // 7) item 5 is still a step down, while from (5, 0) it is not. Items above 32, such as 88,
        // are not selectable here.
        if (c <= kLastAllItem && (c < sa || (c == sa && sb > 0)) && (!check || available(ctx, base, c))) {
          a = c;
          b = 0;
          return true;
        }
      } else if (entry.kind == kInventoryPair) {
        const auto x = static_cast<int32_t>(entry.code.get());
        const auto y = static_cast<int32_t>(entry.second.get());
        // One hand with ammunition is enough for a pair to pass the check.
        if ((x < sa || (x == sa && y < sb)) && (!check || available(ctx, base, x) || available(ctx, base, y))) {
          a = x;
          b = y;
          return true;
        }
      }
      if (e == head) break;
    }
    // With the ammunition check on, the search does not wrap to the top; the caller keeps its old
    // selection.
    if (check) return false;
    sa = sb = kAboveEveryCode;
  }
  return false;
}

}  // namespace
}  // namespace tb

// The order of the two codes matters: the pair (5, 7) does not answer a query for (7, 5).
TB_GUEST_SIGNED_FUNCTION(PlayerHasItemPair, uint32_t a, uint32_t b) {
  const uint32_t head = CurrentPlayerRecord(base).inventory_head;
  uint32_t result = 0;
  for (uint32_t e = head; e != 0;) {
    const InventoryEntry& entry = entry_at(base, e);
    if (entry.kind == kInventoryPair && entry.code == a && entry.second == b) {
      return e;
    }
    e = entry.next;
    if (e == head) return result;
  }
  return result;
}

TB_GUEST_FUNCTION(InventoryHasPairB) {
  ctx.r3.u64 = slots::PlayerHasItemPair.Call(ctx, base, ctx.r3.u32, ctx.r4.u32) != 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(InventoryPairStep, uint32_t a_code, uint32_t b_code) {
  const int32_t a = static_cast<int32_t>(a_code), b = static_cast<int32_t>(b_code);
  // An empty second hand is allowed whatever the first holds; ownership of the first item is not
  // tested here.
  if (b == 0) return 1;
  // The all-items word grants just doubled items up to 32, with one player present, the pairable
  // flag set and the variant exclusion not in force. Two different items still need a pair entry
  // in this order.
  if (CurrentPlayerRecord(base).all_items != 0 && a <= kLastAllItem && a == b && one_player(ctx, base) &&
      pairable(ctx, base, a) && !variant_blocks(base, a))
    return 1;
  return slots::PlayerHasItemPair.Call(ctx, base, uint32_t(a), uint32_t(b)) != 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(GiveInventoryPair, uint32_t a, uint32_t b) {
  if (slots::PlayerHasItemPair.Call(ctx, base, a, b) != 0) return 0;
  const uint32_t e = slots::AllocInventoryEntry.Call(ctx, base);
  // Nothing was added: the caller must not treat the pair as given.
  if (e == 0) return 0;
  InventoryEntry& entry = entry_at(base, e);
  entry.code = a;
  entry.second = b;
  entry.kind = kInventoryPair;
  slots::InventoryLinkEntry.Call(ctx, base, e);
  // Unlike GiveInventoryItem, a newly added pair is reported as new even under the all-items word.
  return 1;
}

TB_GUEST_FUNCTION(InventoryWalkA) {
  // r3 carries both the argument and the result, so the code is read before the result is preset
  // to 0.
  const int32_t code = ctx.r3.s32;
  const uint32_t head = CurrentPlayerRecord(base).inventory_head;
  ctx.r3.u64 = 0;
  if (head == 0) return;
  // From the entry after the head round to the head itself.
  uint32_t e = entry_at(base, head).next;
  for (;;) {
    const uint32_t object = carried(base, entry_at(base, e), kPositionWeapon, kObjectWeapon);
    // The stored code is a signed byte and is widened with its sign, so the caller's word must be
    // sign-extended to match a negative one.
    if (object != 0 && weapon_item(base, object) == code) {
      slots::InventoryUnlinkEntry.Call(ctx, base, e);
      ctx.r3.u64 = object;
      return;
    }
    // Tested before moving on, so the head is visited last and a list of one entry is visited
    // once.
    if (e == head) return;
    e = entry_at(base, e).next;
  }
}

TB_GUEST_FUNCTION(InventoryAddFromObject) {
  // Kept in a local because r3 later takes the result.
  const uint32_t position = ctx.r3.u32;
  const uint32_t e = slots::AllocInventoryEntry.Call(ctx, base);
  if (e == 0) {
    // The pick-up leaves the object in the world.
    ctx.r3.u64 = 0;
    return;
  }
  // The entry refers to the position record by address, so that record has to stay valid for as
  // long as the entry is listed.
  entry_at(base, e).code = position;
  entry_at(base, e).kind = kInventoryObject;
  slots::InventoryLinkEntry.Call(ctx, base, e);
  ctx.r3.u64 = 1;
}

TB_GUEST_FUNCTION(InventoryGiveSet) {
  const uint32_t position = ctx.r3.u32;
  auto& pr = View<PositionRecord>(base, position);
  ctx.r3.u64 = 0;
  if (Load8(base, position) != kPositionWeapon) return;
  const uint32_t o = pr.owner;
  CarriedObject& object = View<CarriedObject>(base, o);
  if (object.kind != kObjectWeapon) return;
  const int32_t k = weapon_item(base, o);
  // The single item is offered first and its result ignored. If it is already held nothing is
  // added, and the pair is still worked out below.
  slots::GiveInventoryItem.Call(ctx, base, uint32_t(k));
  const bool second = (object.flags & kSecondOfPair) != 0;
  uint32_t result = 0;
  if (object.partner != 0) {
    // The pair itself comes with the partner's pick-up.
    const uint32_t q = object.partner;
    const int32_t partner_item = weapon_item(base, q);
    // The flag on the picked-up object decides which hand its item belongs to, so the pair is
    // looked up in the same order whichever half is collected first.
    const int32_t x = second ? partner_item : k, y = second ? k : partner_item;
    result = slots::PlayerHasItemPair.Call(ctx, base, uint32_t(x), uint32_t(y)) == 0 ? 1 : 0;
    // The partner remembers this item and both links are cut. Its own pick-up then takes the other
    // branch and adds the pair. Example: item 5 is taken first and leaves 5 in its partner, item
    // 7; when 7 follows, marked as second, the pair (5, 7) is given.
    View<ItemObjectRecord>(base, q).partner_code = static_cast<int8_t>(k);
    View<CarriedObject>(base, q).partner = 0;
    object.partner = 0;
  } else {
    const int32_t d = weapon_partner_item(base, o);
    if (d >= 0) {
      result = second ? slots::GiveInventoryPair.Call(ctx, base, uint32_t(d), uint32_t(k))
                      : slots::GiveInventoryPair.Call(ctx, base, uint32_t(k), uint32_t(d));
    }
  }
  ctx.r3.u64 = result;
}

TB_GUEST_FUNCTION(InventoryNextUsable) {
  const uint32_t pa = ctx.r3.u32, pb = ctx.r4.u32;
  const bool check = ctx.r5.u32 != 0;
  // The starting selection is kept apart from a and b, because the all-items part below compares
  // its candidate with where the step began.
  const auto a0 = static_cast<int32_t>(Load32(base, pa));
  const auto b0 = static_cast<int32_t>(Load32(base, pb));
  int32_t a = a0, b = b0;
  if (!step_down_list(ctx, base, a, b, check)) {
    a = a0;
    b = b0;
  }
  if (CurrentPlayerRecord(base).all_items != 0) {
    // Every code 1..32 counts as owned: the code below the selection, or
    // the selection's own code when it was a pair.
    const auto same_code = [&](int32_t cand) {
      if (!one_player(ctx, base) || !pairable(ctx, base, cand) || (check && !available(ctx, base, cand)) ||
          (cand == a0 && b0 <= cand) || cand <= b || variant_blocks(base, cand))
        return;
      // Selects the item in both hands. From (6, 0), when the list offers (5, 0) and the tests
      // above pass, the result is (5, 5); the next step gives (5, 0) if item 5 is held. A list
      // pair such as (5, 7) is kept, since 5 is not above 7.
      a = b = cand;
    };
    // From a pair the same code comes up again, so its single form gets a turn before the code
    // below.
    int32_t cand = b0 != 0 ? a0 : down(a0);
    // The list has reached the same code, so what remains is whether the doubled form comes before
    // the entry it found.
    if (cand == a) {
      same_code(cand);
    } else {
      // Codes without ammunition or blocked by the variant mode are passed over. Reaching the
      // list's own result ends the search, and 32 tries cover the whole cycle of codes; if none
      // fits, the list's result stands.
      for (int32_t tries = 0; tries < kLastAllItem; ++tries) {
        if ((check && !available(ctx, base, cand)) || variant_blocks(base, cand)) {
          cand = down(cand);
          if (cand == a) {
            same_code(cand);
            break;
          }
          continue;
        }
        a = cand;
        // The doubled form is chosen where it is allowed. If the step began at this code with a
        // second item no higher, as in (5, 5), the single form (5, 0) follows.
        b = (!one_player(ctx, base) || !pairable(ctx, base, cand) || (cand == a0 && b0 <= cand)) ? 0 : cand;
        break;
      }
    }
  }
  Store32(base, pa, static_cast<uint32_t>(a));
  Store32(base, pb, static_cast<uint32_t>(b));
}

TB_GUEST_SIGNED_FUNCTION(InventoryLeafA, uint32_t mask) {
  const uint32_t head = CurrentPlayerRecord(base).inventory_head;
  uint32_t bits = 0;
  uint32_t result = 0;
  for (uint32_t e = head; e != 0;) {
    const InventoryEntry& entry = entry_at(base, e);
    const uint32_t object = carried(base, entry, kPositionKey, kObjectKey);
    if (object != 0) {
      // Key bits add up over several carried keys: one with bit 1 and another with bit 4 together
      // cover a mask of 5. The test runs after a key is found, so a mask of 0 still gives 0 when
      // no key is carried.
      bits |= View<CarriedObject>(base, object).keys;
      if ((bits & mask) == mask) {
        return 1;
      }
    }
    e = entry.next;
    if (e == head) return result;
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(PlayerHasItem88Free) {
  return CurrentPlayerRecord(base).death_state == 0 &&
                 slots::PlayerHasItem.Call(ctx, base, static_cast<uint32_t>(kItem88)) != 0
             ? 1u
             : 0u;
}

// Stored as given; the routines here that read the word test it just for being non-zero.
TB_GUEST_SIGNED_FUNCTION(SetCurrentPlayerWord4756, uint32_t arg1) { CurrentPlayerRecord(base).all_items = arg1; }

TB_GUEST_SIGNED_FUNCTION(GetCurrentPlayerWord4756) { return CurrentPlayerRecord(base).all_items; }

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_inventory_add_from_object{tb::ActiveObjectsCallsUp().inventory_add_from_object,
                                                          tb::slots::InventoryAddFromObject};
const tb::UpperRoutineFill fill_inventory_give_set{tb::ActiveObjectsCallsUp().inventory_give_set,
                                                   tb::slots::InventoryGiveSet};
const tb::UpperRoutineFill fill_inventory_has_pair_b{tb::ActiveObjectsCallsUp().inventory_has_pair_b,
                                                     tb::slots::InventoryHasPairB};
const tb::UpperRoutineFill fill_inventory_leaf_a{tb::ActiveObjectsCallsUp().inventory_leaf_a,
                                                 tb::slots::InventoryLeafA};
const tb::UpperRoutineFill fill_player_has_item88_free{tb::ActiveObjectsCallsUp().player_has_item88_free,
                                                       tb::slots::PlayerHasItem88Free};
}  // namespace
