#pragma once
// Turning the game modifiers of each player on and off; their records and
// the active queries stand with the players (`players/modifier_records.h`).
#include "players/modifier_records.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (modifier)
TB_DECLARE_GUEST_SIGNED(RevertModifier, 0x82137968, void(uint32_t))
// (modifier): on for the current player, with its effect.
TB_DECLARE_GUEST_SIGNED(ApplyModifier, 0x82136FE8, void(uint32_t))

TB_DECLARE_GUEST_SIGNED(ApplyModifiersForAllPlayers, 0x82138080, void(uint32_t))

TB_DECLARE_GUEST_SIGNED(RevertModifiersForAllPlayers, 0x82137CF8, void())
