#pragma once
// The routines built in held_item_actions.cpp, declared beside their bodies.
#include "tb_pch.h"

// (): the actions of the used items 46 and 44.
TB_DECLARE_GUEST(HeldItemAction46, 0x820AA778)
TB_DECLARE_GUEST(HeldItemAction44, 0x820AAD28)

// Stage set-up of the held items, once per stage.
TB_DECLARE_GUEST(HeldItemStageSetupA, 0x820ADB18)
