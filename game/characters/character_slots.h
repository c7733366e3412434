#pragma once
// The routines built in character_slots.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Stage unload: the characters' position records leave the active list.
TB_DECLARE_GUEST_SIGNED(CharacterSlotsCleanup, 0x82120E78, void())

// (position, out radius, out low, out height).
TB_DECLARE_GUEST_SIGNED(CharacterExtentForPosition, 0x821203D0,
                        void(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as ModelHeaderVector36

// (count): count + 10 free slots from the stage pool.
TB_DECLARE_GUEST_SIGNED(AllocCharacterSlots, 0x82120F78, void(int32_t))

// (record, hand) -> the position of the object held in that hand, or 0.
TB_DECLARE_GUEST_SIGNED(CharacterHeldItem, 0x82120290, uint32_t(uint32_t, uint32_t))
