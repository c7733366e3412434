#pragma once
// The port's hooks inside the later front-end screens. Those given the
// address of a guest register read and may rewrite the word there.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (address of r11 holding 33): the character count becomes 50.
TB_DECLARE_GUEST(FrontEndValue50Hook, 0)
// (address of r25 holding the pose's held-item type): it becomes 0.
TB_DECLARE_GUEST(Screen25ItemOffHook, 0)
// (): logs once that screen 27's lower band ran; changes nothing.
TB_DECLARE_GUEST(tb_fix_mp_menu_branch, 0)
// () -> r3 non-zero when the LAN screen's refresh entry took the frame.
TB_DECLARE_GUEST(tb_lan_refresh_update, 0)
// (row: 1 host, 2 join; 1 when its select buttons are pressed; the network
// mode) -> 1 when screen 28 takes the row now: a press made while the last
// network game still ends (mode 5) is kept and taken once the mode is 0,
// while the pointer stays on its row and the screen is not left.
TB_DECLARE_GUEST_SIGNED(NetChoiceHeldHook, 0, uint32_t(uint32_t, uint32_t, uint32_t))
