#pragma once
// The PC menu module's hooks inside the game's own code, and the console
// system call it answers.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The game asks the console to show its system overlay (main menu, pause
// options, in-game menu input): the port opens its PC menu instead and
// answers 0 in r3.
TB_DECLARE_GUEST(SystemUiRequestHook, 0x8235D798)
// At the entry of the menu backdrop draw, on the front end's backdrop
// screens: a full-screen box under the menu.
TB_DECLARE_GUEST_SIGNED(tb_frontend_backdrop, 0, void())
// In the options screen's draw: r26, the item list's address, may become the
// port's longer list.
TB_DECLARE_GUEST(PcMenuTextTableHook, 0)
// Later in the same draw: r11, the list's end, follows the port's list.
TB_DECLARE_GUEST(PcMenuItemListEndHook, 0)
