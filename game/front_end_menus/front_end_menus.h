#pragma once
// The front end's menu screens.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Handlers of screens 9 (difficulty) and 8 (the stage list's draw).
TB_DECLARE_GUEST_SIGNED(FrontEndScreen09Update, 0x820F7D20, void())
// (): a won mission's stage completion recorded for the menu player
// (mission_result.cpp); the mission's end reaches it through
// player_control/upper_calls.h.
TB_DECLARE_GUEST_SIGNED(RecordMissionResult, 0x82108D50, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen09Draw, 0, void())
// (3000-unit text buffer): the mission screens' heading lines.
TB_DECLARE_GUEST_SIGNED(DrawStageInfoPanel, 0, void(uint32_t))
// (first line y, text buffer of 200 units, show status): the chosen stage's
// objectives at the chosen difficulty, lettered.
TB_DECLARE_GUEST_SIGNED(DrawObjectivesPanel, 0, void(int32_t, uint32_t, uint32_t))
// Handlers of screen 11, the briefing.
TB_DECLARE_GUEST_SIGNED(FrontEndScreen11Update, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen11Draw, 0, void())
// Update handlers of the mission status (13) and the debrief (14).
TB_DECLARE_GUEST_SIGNED(FrontEndScreen13Update, 0, void())
TB_DECLARE_GUEST_SIGNED(MissionDebriefUpdate, 0, void())
// Update and draw handlers of the modifier set-up (22).
TB_DECLARE_GUEST_SIGNED(ModifierSetupUpdate, 0, void())
TB_DECLARE_GUEST_SIGNED(ModifierSetupDraw, 0, void())
TB_DECLARE_GUEST_SIGNED(StageListDraw, 0x820FD910, void())

// Update handlers of the title road: screens 1, 2, 3 and 5.
TB_DECLARE_GUEST_SIGNED(FrontEndScreen01Update, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen02Update, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen03Update, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen05Update, 0x820F6C60, void())
// The main menu (screen 7): update, draw, one item slot (r3 slot, r4 the
// count of items drawn so far) and the draw's tail.
TB_DECLARE_GUEST_SIGNED(MainMenuUpdate, 0x820F73F8, void())
TB_DECLARE_GUEST_SIGNED(MainMenuDraw, 0x820F7968, void())
TB_DECLARE_GUEST_SIGNED(DrawMainMenuItems, 0x820F79F0, int32_t(int32_t, int32_t))
TB_DECLARE_GUEST_SIGNED(DrawMainMenuBackground, 0x820F7D0C, void())
// (): the 3D menu model behind the menus.
TB_DECLARE_GUEST_SIGNED(DrawMenuBackdrop, 0x820F5898, void())
