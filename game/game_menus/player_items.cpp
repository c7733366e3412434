// The current player's item storage, the item cycling of the two hands and
// the ten records of how long each pair of items was held.
#include "game_items/items.h"
#include "game_menus/player_items.h"
#include "game_menus/present_players.h"
#include "game_pools/pools.h"
#include "player_control/inventory.h"
#include "player_control/player_record.h"
#include "player_support/player_support.h"
#include "stage_objects/setup_records.h"

using namespace tb;

namespace {

// Offsets into the player's record. The head starts a circular list whose entries hold their kind
// at +0, codes at +4 and +8, and the next entry at +12.
constexpr uint32_t kInventoryHead = 4744, kInventoryStorage = 4748, kInventoryCapacity = 4752;
constexpr uint32_t kAllItems = 4756, kSelectedPosition = 4760;
// Each record holds the two item codes at +0 and +4 and the time held at +8. A negative time marks
// a free record.
constexpr uint32_t kUsageRecords = 4768, kUsageRecordCount = 10, kUsageRecordSize = 12;
constexpr uint32_t kEntrySize = 20, kEntrySpare = 30, kInventoryPool = 1;
constexpr int32_t kKindItem = 1, kKindObject = 2, kKindPair = 3;
constexpr int32_t kFixedCodes = 32;  // the all-items run, codes 1..32
constexpr uint32_t kSameItemBothHands = 0x100000, kPairTimed = 0x20000;

uint32_t usage(const uint8_t* base, uint32_t i) { return CurrentPlayerAddress(base) + kUsageRecords + kUsageRecordSize * i; }

// With check 0 every code counts as usable and the guest routine is not called.
bool usable(PPCContext& ctx, uint8_t* base, uint32_t check, int32_t code) {
  return check == 0 || CallGuest(ctx, base, slots::ItemAmmoAvailable, {static_cast<uint32_t>(code)}) != 0;
}

bool variant(const uint8_t* base) { return Load32(base, kVariantMode) != 0; }

}  // namespace

TB_GUEST_FUNCTION(ResetPlayerItemSlots) {
  const uint32_t player = CurrentPlayerAddress(base);
  Store32(base, player + kAllItems, 0);
  // Setting the time alone frees a record, because readers test it before they use the codes. The
  // start values of CreatePlayerRecord do not cover these records.
  for (uint32_t i = 0; i < kUsageRecordCount; ++i) Store32(base, usage(base, i) + 8, 0xFFFFFFFFu);
}

TB_GUEST_FUNCTION(AllocPlayerInventory) {
  const uint32_t player = CurrentPlayerAddress(base);
  const uint32_t capacity = ctx.r3.u32 + kEntrySpare;
  Store32(base, player + kInventoryCapacity, capacity);
  // The size is rounded up to a multiple of 16: a request for 11 entries gives a capacity of 41,
  // 820 bytes, and so 832.
  const uint32_t size = (capacity * kEntrySize + 15) & ~15u;
  Store32(base, player + kInventoryStorage, CallGuest(ctx, base, slots::PoolAllocRaw, {size, kInventoryPool}));
  CallGuest(ctx, base, slots::ClearPlayerInventory, {});
}

// The first item must carry the timed flag or nothing is recorded, while a second item without it
// counts as 0. Order matters: (5, 7) and (7, 5) are separate pairs.
TB_GUEST_FUNCTION(RecordHeldPairTime) {
  const uint32_t x = ctx.r3.u32;
  uint32_t y = ctx.r4.u32;
  if (CallGuest(ctx, base, slots::ItemHasFlag, {x, kPairTimed}) == 0) return;
  if (CallGuest(ctx, base, slots::ItemHasFlag, {y, kPairTimed}) == 0) y = 0;
  const uint32_t step = Load32(base, kFrameStep);
  int32_t best = INT32_MAX;
  uint32_t victim = 0;
  for (uint32_t i = 0; i < kUsageRecordCount; ++i) {
    const uint32_t r = usage(base, i);
    const int32_t ticks = static_cast<int32_t>(Load32(base, r + 8));
    // Records fill from the front after a reset, so the first free one is reached only after the
    // used ones have been compared.
    if (ticks < 0 || (Load32(base, r) == x && Load32(base, r + 4) == y)) {
      Store32(base, r, x);
      Store32(base, r + 4, y);
      Store32(base, r + 8, ticks < 0 ? step : static_cast<uint32_t>(ticks) + step);
      return;
    }
    if (ticks < best) {
      best = ticks;
      victim = i;
    }
  }
  // With all ten in use and no match, the pair held for the shortest time gives way. The new pair
  // starts from this frame's step and inherits nothing.
  const uint32_t r = usage(base, victim);
  Store32(base, r, x);
  Store32(base, r + 4, y);
  Store32(base, r + 8, step);
}

TB_GUEST_FUNCTION(MostUsedItemPair) {
  const uint32_t first = ctx.r3.u32, second = ctx.r4.u32;
  Store32(base, first, 0);
  Store32(base, second, 0);
  // Starting at -1 lets a record with time 0 win. On a tie the earlier record stays.
  int32_t best = -1;
  for (uint32_t i = 0; i < kUsageRecordCount; ++i) {
    const uint32_t r = usage(base, i);
    const int32_t ticks = static_cast<int32_t>(Load32(base, r + 8));
    if (ticks < 0 || ticks <= best) continue;
    best = ticks;
    Store32(base, first, Load32(base, r));
    Store32(base, second, Load32(base, r + 4));
  }
}

// The two words at r3 and r4 are both input and output: the held pair goes in and the next one
// comes out. The scan takes the first entry in list order that lies beyond the held pair, not the
// smallest such entry.
TB_GUEST_FUNCTION(ScanPlayerItemList) {
  const uint32_t pa = ctx.r3.u32, pb = ctx.r4.u32, check = ctx.r5.u32, group = ctx.r6.u32;
  const uint32_t player = CurrentPlayerAddress(base);
  const int32_t a0 = static_cast<int32_t>(Load32(base, pa)), b0 = static_cast<int32_t>(Load32(base, pb));
  int32_t a = a0, b = b0;
  const int32_t lo = group != 0 ? 33 : 0, hi = group != 0 ? 83 : kFixedCodes;
  const uint32_t head = Load32(base, player + kInventoryHead);
  bool second_pass = true;
  // An empty list skips the scan and leaves the held pair as its answer.
  bool chosen = head == 0;
  while (!chosen) {
    int32_t counter = 0;
    uint32_t e = head;
    do {
      const int32_t kind = static_cast<int32_t>(Load32(base, e));
      if (kind == kKindItem) {
        const int32_t k = static_cast<int32_t>(Load32(base, e + 4));
        ++counter;
        if (k >= lo && k <= hi && k > a && usable(ctx, base, check, k)) {
          a = k, b = 0, chosen = true;
        }
      } else if (kind == kKindPair && group == 0) {
        const int32_t k1 = static_cast<int32_t>(Load32(base, e + 4)), k2 = static_cast<int32_t>(Load32(base, e + 8));
        // Pairs compare by first code, then second: from (5, 0), (5, 7) lies ahead and (4, 9) does
        // not. Under check, one usable code of the two is enough.
        if ((k1 > a || (k1 == a && k2 > b)) &&
            (check == 0 || usable(ctx, base, check, k1) || usable(ctx, base, check, k2))) {
          a = k1, b = k2, chosen = true;
        }
      } else if (kind == kKindObject && group == 1) {
        const int32_t k = static_cast<int32_t>(CallGuest(ctx, base, slots::ItemCodeOfEntry, {e}));
        if (k != 81 && k != 82 && k != 83 && k != 63 &&
            counter > static_cast<int32_t>(Load32(base, player + kSelectedPosition))) {
          a = k, b = 0, chosen = true;
        } else {
          // An object passed over still takes a position, so later objects compare correctly with
          // the selected one.
          ++counter;
        }
      }
      if (chosen) break;
      e = Load32(base, e + 12);
    } while (e != head);
    if (chosen || check != 0) break;
    if (group != 0 || !second_pass) {
      a = 1, b = 0;
      break;
    }
    // One more round from the list's start; -1 lets even code 0 count as ahead.
    a = -1, b = -1, second_pass = false;
  }
  auto write = [&](int32_t x, int32_t y) {
    Store32(base, pa, static_cast<uint32_t>(x));
    Store32(base, pb, static_cast<uint32_t>(y));
  };
  if (Load32(base, player + kAllItems) == 0 || a > kFixedCodes) return write(a, b);
  // A lone player can be offered the same item twice before moving on. From (5, 0), a scan answer
  // of (8, 0) becomes (5, 5), but an answer of (5, 3) comes first and is kept.
  if (CallGuest(ctx, base, slots::CountPlayers, {}) == 1 &&
      CallGuest(ctx, base, slots::ItemHasFlag, {static_cast<uint32_t>(a0), kSameItemBothHands}) != 0 && b0 < a0 &&
      usable(ctx, base, check, a0) && (a != a0 || b > a0) && (!variant(base) || a0 != 2))
    return write(a0, a0);
  if (a == a0 && b != b0) return write(a, b);
  // The fixed codes in turn; coming back round to the scan's answer keeps it.
  // A guest pair below code 0 climbs to 1 first; the bound ends the walk when
  // no code is usable and the answer is not in the cycle.
  const int64_t bound = (a0 < 0 ? -static_cast<int64_t>(a0) : 0) + 2 * (kFixedCodes + 1);
  // The codes run 1 to 32 and then 1 again, since 33 % 33 = 0 is turned into 1. The bound is
  // 64-bit because negating the lowest 32-bit code would overflow.
  int32_t k = a0;
  for (int64_t tries = 0; tries < bound; ++tries) {
    k = (k + 1) % (kFixedCodes + 1);
    if (k == 0) k = 1;
    if (usable(ctx, base, check, k) && !(variant(base) && k == 2)) return write(k, 0);
    if (k == a) return write(a, b);
  }
  write(a, b);
}
