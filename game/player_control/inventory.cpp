// The current player's inventory list: pool entries, sorted insertion, the
// item queries and the walk that drops one item.
#include "world_records/world_records.h"
#include "player_control/inventory.h"

#include <string>
#include <utility>

#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "rex/logging.h"
#include "stage_objects/setup_records.h"
#include "active_objects/upper_calls.h"
#include "stage_objects/upper_calls.h"

using namespace tb;
namespace {

constexpr uint32_t kHeldObjectModel = 248;
constexpr uint8_t kPositionKindObject = 4;
constexpr uint32_t kVariantItem = 2;

InventoryEntry& entry_at(uint8_t* base, uint32_t address) { return View<InventoryEntry>(base, address); }

// Joins the two neighbours to each other and marks the entry free, which is what hands it back to
// AllocInventoryEntry. The entry's own next and previous words are left as they were.
void unlink(uint8_t* base, uint32_t e) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  InventoryEntry& entry = entry_at(base, e);
  const uint32_t next = entry.next, previous = entry.previous;
  // An entry whose next is itself is the last one in the ring, so the list becomes empty and the
  // head 0. Otherwise a removed head passes to its successor.
  if (p.inventory_head == e) p.inventory_head = next == e ? 0 : next;
  entry_at(base, next).previous = previous;
  entry_at(base, previous).next = next;
  entry.kind = kInventoryFree;
}

std::string image_text(const uint8_t* base, uint32_t address) {
  std::string text;
  // The cap of 256 characters ends the read even when no zero byte turns up.
  for (char c; (c = static_cast<char>(Load8(base, address))) != 0 && text.size() < 256; ++address) text += c;
  return text;
}

// Kind 2 sorts by age: the entry being placed counts as newer than every
// carried object already listed.
std::pair<int32_t, int32_t> sort_key(const InventoryEntry& e, bool moving) {
  // Keys compare by the first number, then the second. The -1 puts a single item ahead of the
  // pairs that begin with its code: item 5 gives (5, -1), the pair 5 and 7 gives (5, 7).
  switch (e.kind.get()) {
    case kInventoryItem:
      return {static_cast<int32_t>(e.code.get()), -1};
    case kInventoryPair:
      return {static_cast<int32_t>(e.code.get()), static_cast<int32_t>(e.second.get())};
    case kInventoryObject:
      return {moving ? 2000 : 1000, -1};
    default:
      return {-1, -1};
  }
}

// Under the all-items word every item up to 32 counts as held, except item 2
// in the variant mode.
bool covered_by_all_items(const uint8_t* base, const PlayerRecord& p, uint32_t item) {
  if (p.all_items == 0 || item > kAllItemsLast) return false;
  return !(Load32(base, kVariantMode) != 0 && item == kVariantItem);
}

uint32_t has_item(PPCContext& ctx, uint8_t* base, uint32_t item) {
  return slots::PlayerHasItem.Call(ctx, base, item);
}

}  // namespace

// The entry returned still reads as free. The caller has to set its kind before the next
// allocation, or the same entry is handed out again.
TB_GUEST_SIGNED_FUNCTION(AllocInventoryEntry) {
  const PlayerRecord& p = CurrentPlayerRecord(base);
  const uint32_t pool = p.inventory_pool;
  for (int32_t i = 0; i < p.inventory_count; ++i) {
    const uint32_t e = pool + sizeof(InventoryEntry) * static_cast<uint32_t>(i);
    if (entry_at(base, e).kind == kInventoryFree) {
      return e;
    }
  }
  rex::GetLogger("player")->warn("Player: {}", image_text(base, kInventoryFullText));
  return 0;
}

// Expects the entry at the head and the rest of the list already in order, because the walk stops
// at the first neighbour that is not smaller. With 5 linked in front of 3 and 7, it steps past 3,
// makes 3 the head and stops before 7.
TB_GUEST_SIGNED_FUNCTION(SortInventoryEntry, uint32_t e) {
  uint32_t player = CurrentPlayerAddress(base);
  PlayerRecord& p = View<PlayerRecord>(base, player);
  InventoryEntry& moving = entry_at(base, e);
  const auto key = sort_key(moving, true);
  // Once the entry's next is the head it is the last in the ring, and going on would carry it
  // round to the start again. A sole entry ends here at once.
  while (moving.next != p.inventory_head) {
    const uint32_t n = moving.next;
    InventoryEntry& after = entry_at(base, n);
    const auto other = sort_key(after, false);
    // An equal key also stops the walk, so the moving entry stays in front of its equal.
    if (key.first < other.first || (key.first == other.first && key.second <= other.second)) break;
    if (after.next == e) {
      // Two entries: stepping past the other one only moves the head.
      p.inventory_head = n;
      continue;
    }
    // Both outer neighbours are read before the links change. In a ring of three they are the same
    // entry, which then takes a new next and a new previous.
    const uint32_t old_next = after.next;
    const uint32_t old_previous = moving.previous;
    moving.next = old_next;
    after.previous = old_previous;
    moving.previous = n;
    after.next = e;
    entry_at(base, old_next).previous = e;
    entry_at(base, old_previous).next = n;
    if (p.inventory_head == e) p.inventory_head = n;
  }
}

// The kind and codes must be set before this call, since the sort that follows builds its key from
// them.
TB_GUEST_SIGNED_FUNCTION(InventoryLinkEntry, uint32_t e) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  InventoryEntry& entry = entry_at(base, e);
  const uint32_t head = p.inventory_head;
  if (head == 0) {
    entry.next = e;
    entry.previous = e;
  } else {
    InventoryEntry& old_head = entry_at(base, head);
    // The head's previous is the tail, so the new entry goes between tail and old head. With one
    // entry listed, tail and head are the same record and both its links end up on the new entry.
    const uint32_t last = old_head.previous;
    entry.next = head;
    entry.previous = last;
    entry_at(base, last).next = e;
    old_head.previous = e;
  }
  p.inventory_head = e;
  slots::SortInventoryEntry.Call(ctx, base, e);
}

TB_GUEST_SIGNED_FUNCTION(InventoryUnlinkEntry, uint32_t arg1) { unlink(base, arg1); }

// Matches single items alone: pairs, carried objects and the all-items word do not count. The
// result is the entry's address, which callers turn into 0 or 1 themselves.
TB_GUEST_SIGNED_FUNCTION(PlayerHasItem, uint32_t item) {
  const uint32_t head = CurrentPlayerRecord(base).inventory_head;
  uint32_t e = head;
  uint32_t result = 0;
  while (e != 0) {
    const InventoryEntry& entry = entry_at(base, e);
    if (entry.kind == kInventoryItem && entry.code == item) {
      return e;
    }
    e = entry.next;
    // The ring has no null end, so coming back to the head is what ends the search.
    if (e == head) return result;
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(GiveInventoryItem, uint32_t item) {
  if (has_item(ctx, base, item) != 0) {
    return 0;
  }
  const uint32_t e = slots::AllocInventoryEntry.Call(ctx, base);
  if (e == 0) {
    // Nothing was added, so the item is not reported as new.
    return 0;
  }
  entry_at(base, e).code = item;
  entry_at(base, e).kind = kInventoryItem;
  slots::InventoryLinkEntry.Call(ctx, base, e);
  // Under the all-items word the entry is still added, but the item is reported as not new because
  // it already counted as held.
  return covered_by_all_items(base, CurrentPlayerRecord(base), item) ? 0 : 1;
}

TB_GUEST_SIGNED_FUNCTION(InventoryHasItemA, uint32_t item) { return has_item(ctx, base, item) != 0 ? 1 : 0; }

TB_GUEST_SIGNED_FUNCTION(PlayerHasItem19) { return has_item(ctx, base, 19) != 0 ? 1 : 0; }

TB_GUEST_SIGNED_FUNCTION(InventoryHasItemC, uint32_t item) {
  // Code 0 lies below the limit of 32 and would count as covered, so it is kept out and has to be
  // found in the list.
  if (item != 0 && covered_by_all_items(base, CurrentPlayerRecord(base), item)) return 1;
  return has_item(ctx, base, item) != 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(InventoryWalkB, uint32_t item) {
  const uint32_t player = CurrentPlayerAddress(base);
  const uint32_t head = View<PlayerRecord>(base, player).inventory_head;
  if (head == 0) return;
  // The walk starts after the head and visits it last.
  uint32_t e = entry_at(base, head).next;
  for (;;) {
    InventoryEntry& entry = entry_at(base, e);
    // The next address is taken before anything is unlinked, so the walk does not depend on a
    // freed entry.
    const uint32_t n = entry.next;
    if (entry.kind == kInventoryObject) {
      // For a carried object the code word holds the address of its position record, not an item
      // code.
      const uint32_t position = entry.code;
      auto& pr = View<PositionRecord>(base, position);
      const uint32_t object = pr.owner;
      auto& obj = View<ObjectRecord>(base, object);
      if (Load8(base, position) == kPositionKindObject && obj.kind == 8 &&
          static_cast<uint8_t>(View<ItemObjectRecord>(base, object).code) == item)
        slots::InventoryUnlinkEntry.Call(ctx, base, e);
    } else if (entry.kind == kInventoryItem && entry.code == item) {
      unlink(base, e);
    }
    // The head is read again after each step because a removal can move it. If the old head itself
    // goes, the walk takes one more step to the new head and ends there; a head of 0 means the
    // list has run empty.
    const uint32_t now = View<PlayerRecord>(base, player).inventory_head;
    if (now == e || now == 0) return;
    e = n;
  }
}

TB_GUEST_SIGNED_FUNCTION(InventoryLeafB) {
  const uint32_t head = CurrentPlayerRecord(base).inventory_head;
  uint32_t e = head;
  uint32_t result = 0;
  while (e != 0) {
    const InventoryEntry& entry = entry_at(base, e);
    if (entry.kind == kInventoryObject) {
      const uint32_t position = entry.code;
      auto& pr = View<PositionRecord>(base, position);
      // The position's kind byte is tested first, so the owner's model number is read just for
      // positions of kind 4.
      if (Load8(base, position) == kPositionKindObject &&
          static_cast<uint16_t>(View<ObjectRecord>(base, pr.owner).model_number) == kHeldObjectModel) {
        return 1;
      }
    }
    e = entry.next;
    if (e == head) return result;
  }
  return result;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_give_inventory_item{tb::StageObjectsCallsUp().give_inventory_item,
                                                    tb::slots::GiveInventoryItem};
const tb::UpperRoutineFill fill_inventory_has_item_a{tb::ActiveObjectsCallsUp().inventory_has_item_a,
                                                     tb::slots::InventoryHasItemA};
const tb::UpperRoutineFill fill_player_has_item19{tb::ActiveObjectsCallsUp().player_has_item19,
                                                  tb::slots::PlayerHasItem19};
}  // namespace
