#pragma once
// The routines built in held_item_models.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (item code) -> the model asset type, -1 none.
TB_DECLARE_GUEST_SIGNED(MapItemCodeToType, 0x820C9C50, int32_t(uint32_t))

// Held objects of the player's body and the held-item bookkeeping, for the
// hands. (hand): marks the body's object of that hand for removal; (hand):
// spawns the body's object of the hand's item when it holds none.
TB_DECLARE_GUEST_SIGNED(RemoveHeldItemObject, 0x820C9F20, void(uint32_t))  // also known as ReleaseBodyHeldObject
TB_DECLARE_GUEST_SIGNED(SpawnHeldItemObject, 0x820C9F38, void(uint32_t))
