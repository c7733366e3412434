#pragma once
// Turning the game modifiers of each player on and off; their records and
// the active queries stand with the players (`players/modifier_records.h`).
#include "players/modifier_records.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (modifier)
TB_DECLARE_GUEST(RevertModifier, 0x82137968)
// (modifier): on for the current player, with its effect.
TB_DECLARE_GUEST(ApplyModifier, 0x82136FE8)

TB_DECLARE_GUEST(ApplyModifiersForAllPlayers, 0x82138080)

TB_DECLARE_GUEST_SIGNED(RevertModifiersForAllPlayers, 0x82137CF8, void())
