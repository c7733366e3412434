#pragma once
// The routines built in value_slots.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (amount, side): steps the stance +416 within 0..2; the side byte locks a
// toggled low stance.
TB_DECLARE_GUEST_SIGNED(ChangeStanceLevel, 0x820B0000, void(int32_t, uint32_t))

// () -> the player value an object pass reads first; (id, f1 value): held
// slots 1 and 2, a new id taken once the old one has gone quiet.
TB_DECLARE_GUEST(ObjectPlayerValue, 0x820B0828)
TB_DECLARE_GUEST_SIGNED(ObjectPlayerLeafB, 0x820B0888, void(int32_t, double))
TB_DECLARE_GUEST_SIGNED(ObjectPlayerLeaf, 0x820B0938, void(int32_t, double))

// () -> f1 the in-game menu's progress by the mode word.
TB_DECLARE_GUEST_SIGNED(MenuPlayerLeaf, 0x820B1738, double())

// (f1 length, f2 target): starts the transition from the queried source.
TB_DECLARE_GUEST_SIGNED(AiPlayerTransitionSetup, 0x820B20B8, void(float, float))
