#pragma once
// The records of the current player's item and entry lists, which the players'
// record links; the lists' routines stand with the placed things that fill them
// (stage_objects/player_items.h, item_list_pages.h).
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// A set-up record the current player's keyed list links (PushPlayerEntry):
// the item text of an object the player may carry.
struct KeyedItemRecord {
  uint8_t unknown0[4];
  be<uint32_t> by_code;   // +4, 0: the record names its item by code
  be<uint32_t> code;      // +8, the item code, or the key
  uint8_t unknown12[16];
  be<uint32_t> own_text;  // +28
  be<uint32_t> next;      // +32
  be<uint32_t> key;       // +36, the object it belongs to
};
static_assert(offsetof(KeyedItemRecord, own_text) == 28 && offsetof(KeyedItemRecord, key) == 36);

// An entry of the current player's inventory list.
struct InventoryEntry {
  be<int32_t> kind;     // -1 free, 1 item, 2 carried object, 3 item pair
  be<uint32_t> code;    // item code, or the object's position record
  be<uint32_t> second;  // second item code of a pair
  be<uint32_t> next;
  be<uint32_t> previous;
};
static_assert(sizeof(InventoryEntry) == 20);

inline constexpr int32_t kInventoryFree = -1;
inline constexpr int32_t kInventoryItem = 1;
inline constexpr int32_t kInventoryObject = 2;
inline constexpr int32_t kInventoryPair = 3;

}  // namespace tb

