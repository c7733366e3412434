#pragma once
// The port's hooks inside the options menu (33) and the options screen (35)
// that show the PC settings pages. Those given the address of a guest
// register read and may rewrite the word there.
#include "tb_pch.h"

// Options menu update: (address of r11 holding 4): the PC texts refreshed,
// the item count becomes 9; (address of r11 holding a row) -> r3 non-zero
// while the row is below 10; (address of r9 holding the row): the game item
// 0..4, the PC page chosen.
TB_DECLARE_GUEST(UpdateMenuItemsHook, 0)
TB_DECLARE_GUEST(PointerItemLimitHook, 0)
TB_DECLARE_GUEST(OptionsItemChosenHook, 0)
// Options screen draw: () -> r3 non-zero when a PC page was drawn (the game
// then draws only the background); () the port's rows from 2 on.
TB_DECLARE_GUEST(SettingsPageDrawHook, 0)
TB_DECLARE_GUEST(ExtraRowsDrawHook, 0)
// Options screen update: (address of r25) -> r3 non-zero when a PC page took
// the frame; (address of r11 holding the row): the game row, or -1 handled.
TB_DECLARE_GUEST(SettingsPageInputHook, 0)
TB_DECLARE_GUEST(ExtraRowsInputHook, 0)
// At the entry of the in-game controls page's draw: () -> r3 non-zero when
// the port drew the keyboard bindings in its place.
TB_DECLARE_GUEST(KeyboardControlsHook, 0)
