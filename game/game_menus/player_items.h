#pragma once
// The routines built in player_items.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

TB_DECLARE_GUEST_SIGNED(ResetPlayerItemSlots, 0x820C27D0, void())

// (first word out, second word out): the current player's item pair used
// the longest, (0, 0) when none.
TB_DECLARE_GUEST(MostUsedItemPair, 0x820C1FE0)  // also known as TopItemSlotPair

// (entry) -> the key of a list entry: its item code, or the id of the keyed
// record that names its object, 0 none.
TB_DECLARE_GUEST(InventoryEntryKey, 0x820C19C8)  // also known as ItemCodeOfEntry

// The numbered item list: () -> its number of positions; (position) -> the
// list entry there, 0 for the leading run or outside; (position) -> the item
// code there, 0 outside.
TB_DECLARE_GUEST(CountInventoryEntries, 0x820C1688)
TB_DECLARE_GUEST(ItemListEntryAt, 0x820C1750)  // also known as InventoryEntryAtPosition
TB_DECLARE_GUEST(ItemCodeAtListIndex, 0x820C2538)  // also known as InventoryKeyAtPosition
