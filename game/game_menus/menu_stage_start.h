#pragma once
// The in-game menu's start of a stage.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the in-game menu closed and player 0's layout words reset, then the
// primary profile's settings applied.
TB_DECLARE_GUEST_SIGNED(ApplyPlayerSettingsAtStageStart, 0x820C2900, void())
