#pragma once
// The game modifiers of each player.
#include "tb_pch.h"

namespace tb {

// The modifier records of the image (16 bytes, modifier m at + 16 m) and
// one byte of active bits per modifier id, bit p for player p.
inline constexpr uint32_t kModifierRecords = 0x82DED330;
inline constexpr uint32_t kModifierActiveBits = 0x83063318;
inline constexpr uint32_t kDefaultModifierName = 45096;

}  // namespace tb

// (modifier)
TB_DECLARE_GUEST(RevertModifier, 0x82137968)
// (modifier): on for the current player, with its effect.
TB_DECLARE_GUEST(ApplyModifier, 0x82136FE8)

TB_DECLARE_GUEST(ApplyModifiersForAllPlayers, 0x82138080)

TB_DECLARE_GUEST(RevertModifiersForAllPlayers, 0x82137CF8)

// (modifier number) -> non-zero when it is on for the current player.
TB_DECLARE_GUEST(IsModifierActiveForCurrentPlayer, 0x82136FA0)

// (modifier id) -> its name text; -> 1 when it works with two or more players.
TB_DECLARE_GUEST(ModifierNameText, 0x82136F70)
TB_DECLARE_GUEST(ModifierFlagBit2, 0x82136F50)
// (modifier id) -> 1 for modifier 28, which the stage-start walks leave alone.
TB_DECLARE_GUEST(IsModifierCode28, 0x82136F40)
