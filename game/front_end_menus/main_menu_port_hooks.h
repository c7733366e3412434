#pragma once
// The host's hook inside the main menu (screen 7): the port's version line.
// The item loops' step, the item test and the draw loop are built in
// game_hooks/ and reached through front_end_menus/upper_calls.h.
#include "tb_pch.h"

// (): the port's installed version on the main menu.
TB_DECLARE_GUEST(VersionTextHook, 0)
