#pragma once
// The in-game menu's start of a stage.
#include "tb_pch.h"

// (): the in-game menu closed and player 0's layout words reset, then the
// primary profile's settings applied.
TB_DECLARE_GUEST(ApplyPlayerSettingsAtStageStart, 0x820C2900)
