#pragma once
// The routines built in held_item_actions.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the actions of the used items 46 and 44.
TB_DECLARE_GUEST(HeldItemAction46, 0x820AA778)
TB_DECLARE_GUEST(HeldItemAction44, 0x820AAD28)

// Stage set-up of the held items, once per stage.
TB_DECLARE_GUEST_SIGNED(HeldItemStageSetupA, 0x820ADB18, void())
