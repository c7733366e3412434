#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// (address of the in-game options screen's state word), at each examination.
TB_DECLARE_GUEST(OptionsScreenStateHook, 0)

// () -> r3 non-zero once the options screen settled: the routine that calls
// it then returns true at once.
TB_DECLARE_GUEST(OptionsPageSettledHook, 0)
