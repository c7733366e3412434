#pragma once
// The routines built in player_options.cpp, declared beside their bodies.
#include "tb_pch.h"

// (): the in-game menu closed and player 0's layout words reset, then the
// primary profile's settings applied.
TB_DECLARE_GUEST(ApplyPlayerSettingsAtStageStart, 0x820C2900)

// (layout) -> the text of the layout's name.
TB_DECLARE_GUEST(ControlLayoutNameText, 0x820C28E0)
