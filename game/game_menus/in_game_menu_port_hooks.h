#pragma once
// The port's hooks inside the game's in-game menu routines.
#include "tb_pch.h"

// (r3 the options page row): a row above 10 becomes 0, below 0 becomes 10,
// stored in the row word; the port's page has eleven rows.
TB_DECLARE_GUEST(OptionsRowWrapHook, 0)
// (r11 the moved main-list row, r10 0, r9 the menu words' base): rows 3 and 4
// are hidden, so a move down onto them lands on 5, up on 2; then the main
// list's input goes on at its tail.
TB_DECLARE_GUEST(MainCursorDownHook, 0)
TB_DECLARE_GUEST(MainCursorUpHook, 0)
// (r4 address of the option index) -> 1 when the port handled the row (its
// centre-dot row on the options page) and the change is done.
TB_DECLARE_GUEST(OptionsCentreDotHook, 0)
// (slot) -> the slot's volume byte A halved; (slot, byte): stored doubled.
TB_DECLARE_GUEST(VolumeAReadHook, 0)
TB_DECLARE_GUEST(VolumeAWriteHook, 0)
