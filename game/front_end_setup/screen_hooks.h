#pragma once
// The port's hooks inside the later front-end screens. Those given the
// address of a guest register read and may rewrite the word there.
#include "tb_pch.h"

// (address of r11 holding 33): the character count becomes 50.
TB_DECLARE_GUEST(FrontEndValue50Hook, 0)
// (address of r25 holding the pose's held-item type): it becomes 0.
TB_DECLARE_GUEST(Screen25ItemOffHook, 0)
// (): logs once that screen 27's lower band ran; changes nothing.
TB_DECLARE_GUEST(tb_fix_mp_menu_branch, 0)
// () -> r3 non-zero when the LAN screen's refresh entry took the frame.
TB_DECLARE_GUEST(tb_lan_refresh_update, 0)
