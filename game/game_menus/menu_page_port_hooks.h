#pragma once
// The port's hooks inside the in-game menu's page drawing.
#include "tb_pch.h"

// (address of the value, address of the row, address of the user index):
// the value an options page row shows, for the selected row and the others:
// row 3 the port's crosshair setting, rows 4..8 the game's row before.
TB_DECLARE_GUEST(OptionsItemHook, 0)
TB_DECLARE_GUEST(OptionsItemHookTwin, 0)
// (): the options page's row table with the port's crosshair row at 3, the
// game's rows 3..7 a row further down.
TB_DECLARE_GUEST(CrosshairOptionText, 0)
