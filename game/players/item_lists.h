#pragma once
// The current player's item and entry lists, and the items held in its hands.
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

}  // namespace tb

// (position) -> 1 when the current player's carried list holds it.
TB_DECLARE_GUEST(PlayerListHasValue, 0x820C1630)

// (item code) -> its position in the current player's inventory, -1 none.
TB_DECLARE_GUEST(InventoryPositionOfKey, 0x820C18B8)  // also known as InventoryPositionOfItem

// The item pages' texts of a position: (position) -> the text of that entry,
// its record's own text word first, else the item table's.
TB_DECLARE_GUEST(InventoryEntryText, 0x820C1A28)

// (entries): the current player's inventory list.
TB_DECLARE_GUEST_SIGNED(AllocPlayerInventory, 0x820C2800, void(uint32_t))

// (record): at the head of the current player's list (+4764), linked at +32.
TB_DECLARE_GUEST_SIGNED(PushPlayerEntry, 0x820C1DE8, void(uint32_t))

// (address of code a, address of code b, ammunition test, 1 = codes 33..83):
// both codes set to the selection after (a, b) in the player's item list.
TB_DECLARE_GUEST(ScanPlayerItemList, 0x820C2240)

// (hand 0 item, hand 1 item): the time the pair is held.
TB_DECLARE_GUEST_SIGNED(RecordHeldPairTime, 0x820C1EC0, void(uint32_t, uint32_t))  // also known as HeldItemPairTimeStep

// (): the inventory position of hand 0's item.
TB_DECLARE_GUEST(SyncItemListSelection, 0x820C2750)  // also known as InventoryCursorToHeldItem, UpdateCurrentItemSlot

// The current player's keyed list: (key) -> the entry whose +36 is the key, 0
// none; (item code) -> the entry found by that id (+4 0, +8 the id), 0 none;
// (object) -> the text of its entry, 0 none; (item code) -> the text of
// the entry with that id, 0 none.
TB_DECLARE_GUEST(FindPlayerEntryByKey, 0x820C1830)
TB_DECLARE_GUEST(PlayerEntryTextByKey, 0x820C1E28)
TB_DECLARE_GUEST(LookupEntryText, 0x820C1E70)

