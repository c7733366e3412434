#pragma once
// The port's hooks inside the main menu (screen 7): the item loops' step
// that leaves out slots 3, 4 and 6, the item test, the draw loop and the
// port's version line.
#include "tb_pch.h"

// (address of the item index word) -> r3 non-zero while the next index, past
// 2, 3 and 5, is below 8; the word then holds it.
TB_DECLARE_GUEST(MainMenuItemSkipHook, 0)
// (the item's shown result) -> r3 non-zero when its low byte is 0: the item
// is left out.
TB_DECLARE_GUEST(MainMenuItemVisibleHook, 0)
// (): the end of a drawn item; nothing.
TB_DECLARE_GUEST(EmptyMenuHook, 0)
// (): the items 0, 1, 2, 5 and 7, the version line on screen 7, then the
// draw's tail.
TB_DECLARE_GUEST(MainMenuDrawLoopHook, 0)
// (): the port's installed version on the main menu.
TB_DECLARE_GUEST(VersionTextHook, 0)
