#pragma once
// The routines built in player_records.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (player index): a fresh record in the table.
TB_DECLARE_GUEST_SIGNED(CreatePlayerRecord, 0x820CAC08, void(uint32_t))

// (): the network flag on every placed player's character.
TB_DECLARE_GUEST_SIGNED(SetPlayerCharacterNetFlag, 0x820CA888, void())
