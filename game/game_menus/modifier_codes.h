#pragma once
// Switching modifiers on and off: for one player, for every player, and by
// the button codes a player enters.
#include "game_menus/modifiers.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The current player's ring of recorded presses.
inline constexpr uint32_t kPlayerPressRing = 4916;     // 20 words
inline constexpr uint32_t kPlayerPressSlot = 4996;     // byte, the next slot
inline constexpr uint32_t kPlayerPressCount = 4997;    // byte, presses since the last match
inline constexpr uint32_t kPressRingSlots = 20;
inline constexpr uint32_t kChordKeys = 0x30;

}  // namespace tb

// ApplyModifier is declared in modifiers.h.
// (): the current player's ring against every modifier's code.
TB_DECLARE_GUEST_SIGNED(MatchModifierButtonCodes, 0x82137DA8, void())  // also known as ModifierCodeCheck
