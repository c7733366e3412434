#pragma once
// The routines built in inventory_sets.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The player's control.
// -> non-zero when the current player, alive, has item 88
TB_DECLARE_GUEST_SIGNED(PlayerHasItem88Free, 0x820C15A8, uint32_t())

// (first, second) -> 1 when the pair is held, else 0.
TB_DECLARE_GUEST(InventoryHasPairB, 0x820C0C98)

// (position) -> 1 when the object went on the list, 0 when the pool is full.
TB_DECLARE_GUEST(InventoryAddFromObject, 0x820C10B0)

// (position of a picked-up weapon object) -> 1 when it gave a new pair or
// one still to come with its partner.
TB_DECLARE_GUEST(InventoryGiveSet, 0x820C1148)

// (key mask) -> 1 when the carried keys cover the mask.
TB_DECLARE_GUEST_SIGNED(InventoryLeafA, 0x820C14C0, uint32_t(uint32_t))
