#pragma once
// The game modifiers of each player.
#include "tb_pch.h"

// (modifier)
TB_DECLARE_GUEST(RevertModifier, 0x82137968)
// (modifier): on for the current player, with its effect.
TB_DECLARE_GUEST(ApplyModifier, 0x82136FE8)

TB_DECLARE_GUEST(ApplyModifiersForAllPlayers, 0x82138080)

TB_DECLARE_GUEST(RevertModifiersForAllPlayers, 0x82137CF8)

// (modifier number) -> non-zero when it is on for the current player.
TB_DECLARE_GUEST(IsModifierActiveForCurrentPlayer, 0x82136FA0)

TB_DECLARE_GUEST(ModifierStateWord, 0)
