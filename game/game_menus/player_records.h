#pragma once
// The routines built in player_records.cpp, declared beside their bodies.
#include "tb_pch.h"

// (player index): a fresh record in the table.
TB_DECLARE_GUEST(CreatePlayerRecord, 0x820CAC08)

// (): the network flag on every placed player's character.
TB_DECLARE_GUEST(SetPlayerCharacterNetFlag, 0x820CA888)
