#pragma once
// The words of the player's HUD, and the routines built in player_hud.cpp.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
// The wide printf formats of the HUD's counts (one integer) and of a clock,
// minutes and seconds.
inline constexpr uint32_t kHudNumberFormat = 0x8200376C;
inline constexpr uint32_t kClockFormat = 0x82003774;
}  // namespace tb

// (): the player's HUD.
TB_DECLARE_GUEST_SIGNED(PlayerHudDraw, 0x820A5A18, void())
// (): the ammunition group of hand 0 on an in-game menu page.
TB_DECLARE_GUEST_SIGNED(MenuHudPanelDraw, 0x820A6270, void())
// (icon, -, -, -, mirror, -, -, colour 0, stack colours 1..3; f1 x, f2 mode,
// f3 y, f4 vertical offset): a texture record centred on x.
TB_DECLARE_GUEST(HudIconDraw, 0x820A56C0)
// (counter) -> that 32-bit counter of the current statistics record.
TB_DECLARE_GUEST_SIGNED(GetStatisticCounter, 0x820A6670, uint32_t(uint32_t))

// (text, x, horizontal mode, y, vertical mode, style): modes 0 end at the
// anchor, 1 begin there, 2 centre on it; style 0 is the menu colour.
TB_DECLARE_GUEST(HudTextLine, 0x820A5828)

// (value, x, horizontal mode, y, vertical mode, style): the value as text.
TB_DECLARE_GUEST_SIGNED(HudNumberText, 0x820A59B8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// () -> 1 when the front end's split layout word is 3 or 1, else 0.
TB_DECLARE_GUEST_SIGNED(GameSetupValueIsThreeOrOne, 0x820B30A8, uint32_t())
