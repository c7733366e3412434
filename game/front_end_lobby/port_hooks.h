#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// In the character select screen's draw: the cursor while the mouse drives.
TB_DECLARE_GUEST(CharSelCursorDrawHook, 0)

// (address of the word holding the name text id, of the word holding the
// character entry's byte offset): two characters' fixed names.
TB_DECLARE_GUEST(PortraitNameTextHook, 0)
