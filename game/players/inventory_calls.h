#pragma once
// The inventory routines that the placed objects and the stage set-up call;
// they are built with the player's control.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (item) -> 1 when the item is new to the player.
TB_DECLARE_GUEST_SIGNED(GiveInventoryItem, 0x820C0E00, uint32_t(uint32_t))
// (item) -> 1 when PlayerHasItem finds it.
TB_DECLARE_GUEST(InventoryHasItemA, 0)
// (first, second) -> 1 when the pair is held, else 0.
TB_DECLARE_GUEST(InventoryHasPairB, 0x820C0C98)
// (position) -> 1 when the object went on the list, 0 when the pool is full.
TB_DECLARE_GUEST(InventoryAddFromObject, 0x820C10B0)
// (position of a picked-up weapon object) -> 1 when it gave a new pair or
// one still to come with its partner.
TB_DECLARE_GUEST(InventoryGiveSet, 0x820C1148)
// (key mask) -> 1 when the carried keys cover the mask.
TB_DECLARE_GUEST(InventoryLeafA, 0x820C14C0)
