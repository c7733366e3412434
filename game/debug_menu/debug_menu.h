#pragma once
// The debug menu.
#include "tb_pch.h"

// (text) -> keeps the text as a 16-bit string object in a list of the menu.
TB_DECLARE_GUEST(MakeWideStringObject, 0x820920A8)

TB_DECLARE_GUEST(DebugMenuBuild, 0x82093478)
// -> the open byte
TB_DECLARE_GUEST(DebugMenuIsOpen, 0x82091FB8)
// (controlling pad, open byte)
TB_DECLARE_GUEST(DebugMenuSetOpen, 0x82091FA0)
// -> 1 while the open menu holds the game still
TB_DECLARE_GUEST(DebugMenuPausesGame, 0x82091FC8)
TB_DECLARE_GUEST(DebugMenuUpdate, 0x820960F8)
