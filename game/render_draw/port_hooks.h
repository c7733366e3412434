#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// The offset the followed strength's hook adds to the record it is handed.
inline constexpr uint32_t kFloatFromRecordOffset = 936;

// (after the front-end screen number was compared with 25) -> r3 non-zero:
// the graphics mode follows the player's option on the front end too.
TB_DECLARE_GUEST(FrontEndModeBranchHook, 0)

// (address of the word holding r30 of the front-end texture load): the
// port's character pictures into portrait textures of its own.
TB_DECLARE_GUEST(tb_portraits_load, 0)
