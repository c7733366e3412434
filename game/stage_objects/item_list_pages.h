#pragma once
// The routines built in item_list_pages.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The item pages' texts of a position: (position) -> the text of that entry,
// its record's own text word first, else the item table's.
TB_DECLARE_GUEST_SIGNED(ItemListTextAt16, 0x820C1B68, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(InventoryNameTextAt, 0x820C1CA8, uint32_t(uint32_t))  // also known as ItemListTextAt18

// The item pages' values of a position: (position) -> f1 the item table's
// float of the item there (the first one the same for every item).
TB_DECLARE_GUEST_SIGNED(ItemListFloatConst, 0x820C25E8, double())  // also known as InventoryItemViewFov
TB_DECLARE_GUEST_SIGNED(InventoryItemFloatAt44, 0x820C2610, double(uint32_t))  // also known as ItemListFloatAt44
TB_DECLARE_GUEST_SIGNED(ItemListFloatAt48, 0x820C2638, double(uint32_t))       // also known as InventoryItemFloatAt48
TB_DECLARE_GUEST_SIGNED(ItemListFloatAt52, 0x820C2660, double(uint32_t))       // also known as InventoryItemFloatAt52
TB_DECLARE_GUEST_SIGNED(ItemListFloatAt20, 0x820C2688, double(uint32_t))
TB_DECLARE_GUEST_SIGNED(InventoryItemFloatAt24, 0x820C26B0, double(uint32_t))  // also known as ItemListFloatAt24
TB_DECLARE_GUEST_SIGNED(ItemListFloatAt28, 0x820C26D8, double(uint32_t))
TB_DECLARE_GUEST_SIGNED(InventoryItemFloatAt32, 0x820C2700, double(uint32_t))  // also known as ItemListFloatAt32
TB_DECLARE_GUEST_SIGNED(ItemListFloatAt36, 0x820C2728, double(uint32_t))       // also known as InventoryItemFloatAt36

// () -> the item pages' selected position; (position): stores it.
TB_DECLARE_GUEST_SIGNED(GetItemListSelection, 0x820C1E08, uint32_t())
TB_DECLARE_GUEST_SIGNED(SetCurrentPlayerWord4760, 0x820C1E18, void(uint32_t))  // also known as SetItemListSelection

// The current player's keyed list: (key) -> the entry whose +36 is the key, 0
// none; (item code) -> the entry found by that id (+4 0, +8 the id), 0 none;
// (object) -> the text of its entry, 0 none; (item code) -> the text of
// the entry with that id, 0 none.
TB_DECLARE_GUEST_SIGNED(FindPlayerEntryById, 0x820C1870, uint32_t(uint32_t))  // also known as FindPlayerEntryByItem

// The item pages' texts of a position: (position) -> the text of that entry,
// its record's own text word first, else the item table's.
TB_DECLARE_GUEST_SIGNED(InventoryEntryText, 0x820C1A28, uint32_t(uint32_t))

// (object) -> the text of its keyed entry, 0 none; (item code) -> the text of
// the entry with that id, 0 none.
TB_DECLARE_GUEST_SIGNED(PlayerEntryTextByKey, 0x820C1E28, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(LookupEntryText, 0x820C1E70, uint32_t(uint32_t))
