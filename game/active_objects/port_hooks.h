#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// (object, shot hit entry): may break a door's window once its pane took
// enough passing hits.
TB_DECLARE_GUEST(tb_door_window_shatter, 0)

// (address of the word holding the portrait table's address): may point it
// at the port's enlarged copy of the table.
TB_DECLARE_GUEST(PortraitTableHook, 0)
