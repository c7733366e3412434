// The current player's item storage, the item cycling of the two hands and
// the ten records of how long each pair of items was held.
#include "game_items/hands.h"
#include "game_items/items.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "players/player_record.h"
#include "players/item_tables.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/object_records.h"
#include "world_records/world_records.h"
#include "stage_objects/upper_calls.h"
#include "stage_objects/player_items.h"

using namespace tb;

namespace {

// Keeps the current player's carried things in a circular inventory list, numbers them for
// selection, and times how long item pairs are held. A numbered position first runs through the
// fixed item codes when all_items is set, then through the list entries that counted() accepts.
// Counting, lookup by position and lookup by key share that rule, so their answers agree only
// while they all go through it. Objects get their item code from a second, null-terminated list,
// keyed by the owning object. The pair times need ResetPlayerItemSlots first, since a negative
// time is what marks a free record.
constexpr uint32_t kInventoryHead = 4744, kInventoryStorage = 4748, kInventoryCapacity = 4752;
constexpr uint32_t kAllItems = 4756, kSelectedPosition = 4760;
constexpr uint32_t kUsageRecords = 4768, kUsageRecordCount = 10, kUsageRecordSize = 12;
constexpr uint32_t kEntrySize = 20, kEntrySpare = 30, kInventoryPool = 1;
// The kind decides what an entry's code field holds: an item code, the address of a position
// record, or the first code of a pair whose other code is in second.
constexpr int32_t kKindItem = 1, kKindObject = 2, kKindPair = 3;
constexpr int32_t kFixedCodes = 32;  // the all-items run, codes 1..32
constexpr uint32_t kSameItemBothHands = 0x100000, kPairTimed = 0x20000;

static_assert(offsetof(PlayerRecord, inventory_head) == kInventoryHead && offsetof(PlayerRecord, inventory_pool) == kInventoryStorage);
static_assert(offsetof(PlayerRecord, inventory_count) == kInventoryCapacity && offsetof(PlayerRecord, all_items) == kAllItems);
static_assert(offsetof(PlayerRecord, selected_position) == kSelectedPosition && offsetof(PlayerRecord, item_usage) == kUsageRecords);
static_assert(sizeof(PlayerItemUsage) == kUsageRecordSize && sizeof(InventoryEntry) == kEntrySize);

PlayerItemUsage& usage(uint8_t* base, uint32_t i) { return View<PlayerRecord>(base, CurrentPlayerAddress(base)).item_usage[i]; }

// With check 0 every code passes and the ammunition slot is not called.
bool usable(PPCContext& ctx, uint8_t* base, uint32_t check, int32_t code) {
  return check == 0 || slots::ItemAmmoAvailable.Call(ctx, base, static_cast<int32_t>(code)) != 0;
}

bool variant(const uint8_t* base) { return Load32(base, kVariantMode) != 0; }

constexpr uint32_t kObjectKeyByte = 128;
constexpr uint32_t kListedByRecord = 0x400, kHiddenObject = 0x40000;
constexpr uint32_t kListWalkLimit = 0x10000;  // a list never holds more entries

// Positions of the leading run of item codes in the all-items state: code 2
// is left out with the item-set variant.
int32_t leading_run(const uint8_t* base, uint32_t player) {
  if (View<PlayerRecord>(base, player).all_items.get() == 0) return 0;
  return variant(base) ? kFixedCodes - 1 : kFixedCodes;
}
// The inverse of the key arithmetic in InventoryPositionOfKey. With the variant, positions 0, 1
// and 30 give codes 1, 3 and 32, stepping over 2; without it, position 31 gives 32.
int32_t leading_code(const uint8_t* base, int32_t position) {
  return variant(base) && position >= 1 ? position + 2 : position + 1;
}

// Whether a list entry takes a position of the numbered list.
bool counted(const uint8_t* base, uint32_t player, uint32_t e) {
  // Pairs never take a position. The leading run already covers codes 1 to 32 in the all-items
  // state, so a carried item with such a code is left out here, or it would be listed twice.
  const int32_t kind = View<InventoryEntry>(base, e).kind.get();
  if (kind == kKindItem)
    return View<PlayerRecord>(base, player).all_items.get() == 0 || static_cast<int32_t>(View<InventoryEntry>(base, e).code.get()) > kFixedCodes;
  if (kind != kKindObject) return false;
  const uint32_t position = View<InventoryEntry>(base, e).code.get();
  const auto& thing = View<PositionRecord>(base, position);
  const uint32_t owner = thing.owner;
  const uint8_t type = thing.type;
  // The two position types are listed by opposite tests: type 4 only when its state bit is set,
  // type 1 unless its exclusion bit is set. Other types are not listed.
  if (type == 4) return (View<ObjectRecord>(base, owner).state & kListedByRecord) != 0;
  if (type == 1) return (View<ObjectRecord>(base, owner).exclusion & kHiddenObject) == 0;
  return false;
}

// Calls `visit` on each entry from the head once round; it answers true to stop.
template <typename Visit>
void walk_list(const uint8_t* base, uint32_t player, Visit visit) {
  const uint32_t head = View<PlayerRecord>(base, player).inventory_head.get();
  uint32_t e = head;
  for (uint32_t n = 0; e != 0 && n < kListWalkLimit; ++n) {
    if (visit(e)) return;
    // The link is read after the visit, so a visitor must leave the entry's next field intact. The
    // walk ends on coming back to the head, on a zero link or at the limit.
    e = View<InventoryEntry>(base, e).next;
    if (e == head) return;
  }
}

// Unlike the inventory list, this one ends with a zero link. The first match wins, so of two
// records with the same key the one pushed last is found.
uint32_t keyed_of_owner(const uint8_t* base, uint32_t player, uint32_t owner) {
  uint32_t r = View<PlayerRecord>(base, player).keyed_head.get();
  for (uint32_t n = 0; r != 0 && n < kListWalkLimit; ++n, r = View<KeyedItemRecord>(base, r).next)
    if (View<KeyedItemRecord>(base, r).key == owner) return r;
  return 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ResetPlayerItemSlots) {
  const uint32_t player = CurrentPlayerAddress(base);
  View<PlayerRecord>(base, player).all_items = 0;
  // A time of -1 marks the record as free; the old item codes may stay in it because both readers
  // test the time first.
  for (uint32_t i = 0; i < kUsageRecordCount; ++i) usage(base, i).ticks = -1;
}

TB_GUEST_SIGNED_FUNCTION(AllocPlayerInventory, uint32_t arg1) {
  const uint32_t player = CurrentPlayerAddress(base);
  // The capacity is the requested count plus 30 spare entries, and the byte size is rounded up to
  // a multiple of 16. A request for 1 gives 31 entries, 620 bytes, allocated as 624.
  const uint32_t capacity = arg1 + kEntrySpare;
  View<PlayerRecord>(base, player).inventory_count = static_cast<int32_t>(capacity);
  const uint32_t size = (capacity * kEntrySize + 15) & ~15u;
  const uint32_t storage = slots::PoolAllocRaw.Call(ctx, base, size, kInventoryPool);
  View<PlayerRecord>(base, player).inventory_pool = storage;
  // A full pool gives no storage: no entries, so nothing is cleared or added at address 0.
  if (storage == 0) View<PlayerRecord>(base, player).inventory_count = 0;
  // The clearing routine runs last, once the storage address and the final count are both in the
  // player record.
  StageObjectsCallsUp().clear_player_inventory.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(RecordHeldPairTime, uint32_t x, uint32_t y) {
  // The first item must carry the flag for anything to be timed. A second item without it is
  // replaced by 0, so the time goes to the first item held alone.
  if (slots::ItemHasFlag.Call(ctx, base, x, kPairTimed) == 0) return;
  if (slots::ItemHasFlag.Call(ctx, base, y, kPairTimed) == 0) y = 0;
  const uint32_t step = Load32(base, kFrameStep);
  int32_t best = INT32_MAX;
  uint32_t victim = 0;
  for (uint32_t i = 0; i < kUsageRecordCount; ++i) {
    PlayerItemUsage& r = usage(base, i);
    const int32_t ticks = r.ticks;
    // Records fill from the front after a reset, so the first free one is reached only after every
    // used one has failed to match. The order of the hands counts: (3, 7) and (7, 3) are timed
    // apart.
    if (ticks < 0 || (r.first == x && r.second == y)) {
      r.first = x;
      r.second = y;
      r.ticks = static_cast<int32_t>(ticks < 0 ? step : static_cast<uint32_t>(ticks) + step);
      return;
    }
    if (ticks < best) {
      best = ticks;
      victim = i;
    }
  }
  // All ten records hold other pairs, so the one with the least time is replaced, the earliest on
  // a tie. The new pair starts at one frame step and does not inherit the old time.
  PlayerItemUsage& r = usage(base, victim);
  r.first = x;
  r.second = y;
  r.ticks = static_cast<int32_t>(step);
}

TB_GUEST_SIGNED_FUNCTION(MostUsedItemPair, uint32_t first, uint32_t second) {
  // Both outputs are cleared first, so a table of free records answers (0, 0).
  Store32(base, first, 0);
  Store32(base, second, 0);
  int32_t best = -1;
  for (uint32_t i = 0; i < kUsageRecordCount; ++i) {
    const PlayerItemUsage& r = usage(base, i);
    const int32_t ticks = r.ticks;
    // Starting from -1 lets a pair with a time of 0 win, and the strict comparison leaves a tie to
    // the lower index.
    if (ticks < 0 || ticks <= best) continue;
    best = ticks;
    Store32(base, first, r.first);
    Store32(base, second, r.second);
  }
}

// Steps the pair at pa and pb to the next selection in two stages: a walk of the inventory list
// finds a candidate, then, in the all-items state, the fixed codes are merged in. The walk takes
// the first entry in list order that lies past (a, b), not the smallest such code, so the outcome
// depends on how the list is ordered.
TB_GUEST_SIGNED_FUNCTION(ScanPlayerItemList, uint32_t pa, uint32_t pb, uint32_t check, uint32_t group) {
  const uint32_t player = CurrentPlayerAddress(base);
  const int32_t a0 = static_cast<int32_t>(Load32(base, pa)), b0 = static_cast<int32_t>(Load32(base, pb));
  int32_t a = a0, b = b0;
  const int32_t lo = group != 0 ? 33 : 0, hi = group != 0 ? 83 : kFixedCodes;
  const uint32_t head = View<PlayerRecord>(base, player).inventory_head.get();
  bool second_pass = true;
  // An empty list skips the walk and leaves the incoming pair as the candidate.
  bool chosen = head == 0;
  while (!chosen) {
    int32_t counter = 0;
    uint32_t e = head;
    do {
      const int32_t kind = View<InventoryEntry>(base, e).kind.get();
      if (kind == kKindItem) {
        const int32_t k = static_cast<int32_t>(View<InventoryEntry>(base, e).code.get());
        ++counter;
        if (k >= lo && k <= hi && k > a && usable(ctx, base, check, k)) {
          a = k, b = 0, chosen = true;
        }
      } else if (kind == kKindPair && group == 0) {
        const int32_t k1 = static_cast<int32_t>(View<InventoryEntry>(base, e).code.get()), k2 = static_cast<int32_t>(View<InventoryEntry>(base, e).second.get());
        // Pairs compare by first code, then by second, so (5, 3) comes after (5, 0) and before (6,
        // 0). With the ammunition test, one usable item of the two is enough.
        if ((k1 > a || (k1 == a && k2 > b)) &&
            (check == 0 || usable(ctx, base, check, k1) || usable(ctx, base, check, k2))) {
          a = k1, b = k2, chosen = true;
        }
      } else if (kind == kKindObject && group == 1) {
        const int32_t k = static_cast<int32_t>(slots::InventoryEntryKey.Call(ctx, base, e));
        // Objects are passed by position instead of by code: counter holds how many items and
        // objects came before this one, and it must exceed the selected position. Skipped objects
        // still count, which keeps the later positions right.
        if (k != 81 && k != 82 && k != 83 && k != 63 &&
            counter > View<PlayerRecord>(base, player).selected_position.get()) {
          a = k, b = 0, chosen = true;
        } else {
          ++counter;
        }
      }
      if (chosen) break;
      e = View<InventoryEntry>(base, e).next;
    } while (e != head);
    // With the ammunition test there is no wrap: if nothing further on is usable, the incoming
    // pair remains the candidate.
    if (chosen || check != 0) break;
    if (group != 0 || !second_pass) {
      a = 1, b = 0;
      break;
    }
    // Wraps round by searching once more from below every code. With items 3, 7 and 12 and (12, 0)
    // coming in, the first walk finds nothing and this one picks 3. Clearing second_pass prevents
    // a third walk.
    a = -1, b = -1, second_pass = false;
  }
  auto write = [&](int32_t x, int32_t y) {
    Store32(base, pa, static_cast<uint32_t>(x));
    Store32(base, pb, static_cast<uint32_t>(y));
  };
  if (View<PlayerRecord>(base, player).all_items.get() == 0 || a > kFixedCodes) return write(a, b);
  // Offers the same item in both hands before moving on, in a one-player game only: (5, 0) is
  // followed by (5, 5). The test on a and b lets a listed pair that sorts earlier, such as (5, 3),
  // go first.
  if (slots::CountPlayers.Call(ctx, base) == 1 &&
      slots::ItemHasFlag.Call(ctx, base, static_cast<uint32_t>(a0), kSameItemBothHands) != 0 && b0 < a0 &&
      usable(ctx, base, check, a0) && (a != a0 || b > a0) && (!variant(base) || a0 != 2))
    return write(a0, a0);
  // The list holds a further pair with the same first item, so it comes before the next fixed
  // code.
  if (a == a0 && b != b0) return write(a, b);
  // The fixed codes in turn; coming back round to the scan's answer keeps it.
  // A guest pair below code 0 climbs to 1 first; the bound ends the walk when
  // no code is usable and the answer is not in the cycle.
  const int64_t bound = (a0 < 0 ? -static_cast<int64_t>(a0) : 0) + 2 * (kFixedCodes + 1);
  int32_t k = a0;
  for (int64_t tries = 0; tries < bound; ++tries) {
    // From 32 the remainder is 0, which becomes 1, so code 0 is never offered. With the variant, 1
    // is followed by 3.
    k = (k + 1) % (kFixedCodes + 1);
    if (k == 0) k = 1;
    if (usable(ctx, base, check, k) && !(variant(base) && k == 2)) return write(k, 0);
    if (k == a) return write(a, b);
  }
  write(a, b);
}

TB_GUEST_SIGNED_FUNCTION(CountInventoryEntries) {
  const uint32_t player = CurrentPlayerAddress(base);
  int32_t count = leading_run(base, player);
  walk_list(base, player, [&](uint32_t e) {
    count += counted(base, player, e);
    return false;
  });
  return static_cast<uint32_t>(count);
}

TB_GUEST_SIGNED_FUNCTION(InventoryEntryKey, uint32_t e) {
  const int32_t kind = View<InventoryEntry>(base, e).kind.get();
  uint32_t key = 0;
  if (kind == kKindItem) {
    key = View<InventoryEntry>(base, e).code.get();
  } else if (kind == kKindObject) {
    // The entry's code is a position record's address and +8 in that record is the owner, which is
    // the key of the second list. An owner without a record there gives 0, as a pair entry does.
    const uint32_t r = keyed_of_owner(base, CurrentPlayerAddress(base), Load32(base, View<InventoryEntry>(base, e).code.get() + 8));
    key = r != 0 ? View<KeyedItemRecord>(base, r).code.get() : 0;
  }
  return key;
}

TB_GUEST_SIGNED_FUNCTION(ItemListEntryAt, uint32_t arg1) {
  const uint32_t player = CurrentPlayerAddress(base);
  // With a run of 32, position 33 becomes 1, the second counted entry. Positions inside the run go
  // negative and answer 0, which ItemCodeAtListIndex then resolves by arithmetic.
  int32_t q = static_cast<int32_t>(arg1) - leading_run(base, player);
  uint32_t found = 0;
  if (q >= 0) {
    walk_list(base, player, [&](uint32_t e) {
      if (!counted(base, player, e)) return false;
      if (q-- == 0) found = e;
      return found != 0;
    });
  }
  return found;
}

TB_GUEST_SIGNED_FUNCTION(ItemCodeAtListIndex, uint32_t arg1) {
  const int32_t q = static_cast<int32_t>(arg1);
  const uint32_t e = slots::ItemListEntryAt.Call(ctx, base, arg1);
  if (e != 0) {
    return slots::InventoryEntryKey.Call(ctx, base, e);
  }
  const bool leading = q >= 0 && q < leading_run(base, CurrentPlayerAddress(base));
  return leading ? static_cast<uint32_t>(leading_code(base, q)) : 0;
}

// The run is counted as the listing shows it: with the item-set variant it
// holds 31 codes and code 2 is not in it, so a key keeps the position that
// the item pages give it.
TB_GUEST_SIGNED_FUNCTION(InventoryPositionOfKey, uint32_t arg1) {
  const uint32_t player = CurrentPlayerAddress(base);
  const int32_t key = static_cast<int32_t>(arg1);
  const int32_t run = leading_run(base, player);
  int32_t count = run;
  if (run != 0 && key <= kFixedCodes) {
    if (key < 1) count = -1;
    else if (variant(base) && key == 2) count = -1;
    else count = key == 1 || !variant(base) ? key - 1 : key - 2;
    if (count >= 0 || key < 1) {
      return static_cast<uint32_t>(count);
    }
    count = run;
  }
  int32_t answer = -1;
  walk_list(base, player, [&](uint32_t e) {
    if (!counted(base, player, e)) return false;
    const int32_t kind = View<InventoryEntry>(base, e).kind.get();
    int32_t k = 0;
    if (kind == kKindItem) {
      k = static_cast<int32_t>(View<InventoryEntry>(base, e).code.get());
    } else {
      const uint32_t position = View<InventoryEntry>(base, e).code.get();
      const uint32_t owner = View<PositionRecord>(base, position).owner;
      if (Load8(base, position) == 4) {
        k = static_cast<int8_t>(Load8(base, owner + kObjectKeyByte));
      } else {
        const uint32_t r = keyed_of_owner(base, player, owner);
        // An object without a keyed record matches no key, not even 0, but still uses up its
        // position.
        if (r == 0) return ++count, false;
        k = static_cast<int32_t>(View<KeyedItemRecord>(base, r).code.get());
      }
    }
    if (k == key) return answer = count, true;
    ++count;
    return false;
  });
  return static_cast<uint32_t>(answer);
}

TB_GUEST_SIGNED_FUNCTION(SyncItemListSelection) {
  const uint32_t player = CurrentPlayerAddress(base);
  const uint32_t held = slots::PlayerHandWord.Call(ctx, base, 0u);
  // Position 0 is set first and stays when no listed code equals hand 0's item. Otherwise the
  // first match wins.
  View<PlayerRecord>(base, player).selected_position = 0;
  const int32_t n = static_cast<int32_t>(slots::CountInventoryEntries.Call(ctx, base));
  for (int32_t i = 0; i < n; ++i) {
    if (slots::ItemCodeAtListIndex.Call(ctx, base, static_cast<uint32_t>(i)) == held) {
      View<PlayerRecord>(base, player).selected_position = i;
      return;
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(PlayerListHasValue, uint32_t arg1) {
  const uint32_t player = CurrentPlayerAddress(base), position = arg1;
  bool found = false;
  walk_list(base, player, [&](uint32_t e) {
    // The kind is tested too, because an item's code could equal the address by value. counted()
    // is not asked, so objects left out of the numbered list are found as well.
    found = View<InventoryEntry>(base, e).kind.get() == kKindObject && View<InventoryEntry>(base, e).code.get() == position;
    return found;
  });
  return found ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(FindPlayerEntryByKey, uint32_t arg1) {
  return keyed_of_owner(base, CurrentPlayerAddress(base), arg1);
}

TB_GUEST_SIGNED_FUNCTION(PushPlayerEntry, uint32_t arg1) {
  const uint32_t player = CurrentPlayerAddress(base), record = arg1;
  // The old head must be linked before it is replaced, or the rest of the list would be lost. The
  // record must not be in the list already, since relinking it would cut or loop the chain.
  View<KeyedItemRecord>(base, record).next = View<PlayerRecord>(base, player).keyed_head.get();
  View<PlayerRecord>(base, player).keyed_head = record;
}
