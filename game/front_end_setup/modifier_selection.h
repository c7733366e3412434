#pragma once
// The modifiers chosen for the coming game: a selection byte per modifier id
// and the two summary words the game tests.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kModifierSelection = 0x82F60DD8;  // + m, m = 1..80
inline constexpr uint32_t kModifierSwitch = 0x82F60FB8;     // 1 while any modifier is selected
inline constexpr uint32_t kFlaggedModifierSelected = 0x82F60FBC;
inline constexpr uint32_t kModifierIds = 80;
// The five modifiers that travel as a mask in the multiplayer set-up.
inline constexpr uint8_t kModifierPack[5] = {11, 12, 15, 23, 24};

}  // namespace tb

// (): both summary words from the selection bytes; the leave handler of
// screens 22 and 43.
TB_DECLARE_GUEST_SIGNED(Screens22And43Leave, 0x820EB0C0, void())
// (pack mask): only the pack members of the mask selected.
TB_DECLARE_GUEST_SIGNED(ResetModifierSelection, 0x820EB1C0, void(uint32_t))
// () -> the pack mask of the selection.
TB_DECLARE_GUEST_SIGNED(SelectedModifierPackMask, 0x820EB128, uint32_t())
