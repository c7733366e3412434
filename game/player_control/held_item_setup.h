#pragma once
// The routines built in held_item_setup.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Stage set-up of the current player: held items and models (the spawn is
// PlayerSpawnSetup).
TB_DECLARE_GUEST_SIGNED(HeldItemStageSetupB, 0x820ADBE0, void())

// (hand): the hand's next random sway control point.
TB_DECLARE_GUEST_SIGNED(HandRandomSlotRefill, 0x820A6B98, void(uint32_t))  // also known as HandSwayNextPoint
