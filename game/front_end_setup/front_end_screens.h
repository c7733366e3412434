#pragma once
// Enter, update, leave and draw handlers of the front-end screens of the set-up:
// the title screens, screen 6, the main menu's entry, the stage list, the
// stage screens 9 to 14 and the modifier set-up entries. The dispatcher calls
// them with no arguments.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

TB_DECLARE_GUEST_SIGNED(FrontEndScreen01Enter, 0x820ED1C8, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen01Draw, 0x820ED288, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen02Draw, 0x820ED378, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen03Enter, 0x820ED438, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen05Enter, 0x820ED490, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen05Draw, 0x820ED520, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen06Enter, 0x820ED6F8, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen06Leave, 0x820ED810, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen06Draw, 0x820ED870, void())
TB_DECLARE_GUEST_SIGNED(MainMenuEnter, 0x820EE1F0, void())
// (item) -> 1 when the main menu item is available.
TB_DECLARE_GUEST(MainMenuItemEnabled, 0x820EE2D0)

TB_DECLARE_GUEST_SIGNED(FrontEndScreen09Enter, 0x820EE368, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen10Enter, 0x820EE438, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen10Update, 0x820EE4E8, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen11Enter, 0x820EE960, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen11Leave, 0x820EEA20, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen13Enter, 0x820EEA98, void())
TB_DECLARE_GUEST_SIGNED(ModifierListEnter, 0x820EEB98, void())
// (f1 x): the lobby's view layout row with its icons.
TB_DECLARE_GUEST_SIGNED(DrawViewLayoutRow, 0x820EEC78, void(float))
// () -> set-up options and pack modifiers in force.
TB_DECLARE_GUEST_SIGNED(CountSelectedModifierFlags, 0x820EEE80, uint32_t())

TB_DECLARE_GUEST_SIGNED(StageListEnter, 0x820F0CB0, void())
TB_DECLARE_GUEST_SIGNED(StageListUpdate, 0x820F0D68, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen12Enter, 0x820F0B88, void())
// (grid cell 0..19): the highlight on that cell.
TB_DECLARE_GUEST_SIGNED(MenuGridEntry, 0x820F0C30, void(int32_t))
TB_DECLARE_GUEST_SIGNED(ModifierSetupEnter, 0x820EF798, void())
TB_DECLARE_GUEST_SIGNED(ModifierSetupAltEnter, 0x820EF058, void())
