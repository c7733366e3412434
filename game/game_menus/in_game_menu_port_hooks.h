#pragma once
// The port's hooks inside the game's in-game menu routines.
#include "tb_pch.h"

// (r4 address of the option index) -> 1 when the port handled the row (its
// centre-dot row on the options page) and the change is done.
TB_DECLARE_GUEST(OptionsCentreDotHook, 0)
