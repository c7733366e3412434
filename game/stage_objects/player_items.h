#pragma once
// The routines built in player_items.cpp, declared beside their bodies.
#include "players/item_lists.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

TB_DECLARE_GUEST_SIGNED(ResetPlayerItemSlots, 0x820C27D0, void())

// (first word out, second word out): the current player's item pair used
// the longest, (0, 0) when none.
TB_DECLARE_GUEST_SIGNED(MostUsedItemPair, 0x820C1FE0, void(uint32_t, uint32_t))  // also known as TopItemSlotPair

// (entry) -> the key of a list entry: its item code, or the id of the keyed
// record that names its object, 0 none.
TB_DECLARE_GUEST_SIGNED(InventoryEntryKey, 0x820C19C8, uint32_t(uint32_t))  // also known as ItemCodeOfEntry

// The numbered item list: () -> its number of positions; (position) -> the
// list entry there, 0 for the leading run or outside; (position) -> the item
// code there, 0 outside.
TB_DECLARE_GUEST_SIGNED(CountInventoryEntries, 0x820C1688, uint32_t())
TB_DECLARE_GUEST_SIGNED(ItemListEntryAt, 0x820C1750, uint32_t(uint32_t))  // also known as InventoryEntryAtPosition
TB_DECLARE_GUEST_SIGNED(ItemCodeAtListIndex, 0x820C2538, uint32_t(uint32_t))  // also known as InventoryKeyAtPosition

// (position) -> 1 when the current player's carried list holds it.
TB_DECLARE_GUEST_SIGNED(PlayerListHasValue, 0x820C1630, uint32_t(uint32_t))

// (item code) -> its position in the current player's inventory, -1 none.
TB_DECLARE_GUEST_SIGNED(InventoryPositionOfKey, 0x820C18B8, uint32_t(uint32_t))  // also known as InventoryPositionOfItem

// (entries): the current player's inventory list.
TB_DECLARE_GUEST_SIGNED(AllocPlayerInventory, 0x820C2800, void(uint32_t))

// (record): at the head of the current player's list (+4764), linked at +32.
TB_DECLARE_GUEST_SIGNED(PushPlayerEntry, 0x820C1DE8, void(uint32_t))

// (address of code a, address of code b, ammunition test, 1 = codes 33..83):
// both codes set to the selection after (a, b) in the player's item list.
TB_DECLARE_GUEST_SIGNED(ScanPlayerItemList, 0x820C2240, void(uint32_t, uint32_t, uint32_t, uint32_t))

// (hand 0 item, hand 1 item): the time the pair is held.
TB_DECLARE_GUEST_SIGNED(RecordHeldPairTime, 0x820C1EC0, void(uint32_t, uint32_t))  // also known as HeldItemPairTimeStep

// (): the inventory position of hand 0's item.
TB_DECLARE_GUEST_SIGNED(SyncItemListSelection, 0x820C2750,
                        void())  // also known as InventoryCursorToHeldItem, UpdateCurrentItemSlot

// The current player's keyed list: (key) -> the entry whose +36 is the key, 0
// none.
TB_DECLARE_GUEST_SIGNED(FindPlayerEntryByKey, 0x820C1830, uint32_t(uint32_t))
