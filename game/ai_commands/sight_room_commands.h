#pragma once
// The routines built in sight_room_commands.cpp, declared beside their bodies.
#include "characters/ai_routine_calls.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (record) -> f1 the distance to the current player's body.
TB_DECLARE_GUEST(AiDistanceToPlayer, 0x82126378)

// (running character, pad) -> the pad, 9000 standing for the own pad.
TB_DECLARE_GUEST_SIGNED(AiPadNumber, 0x821263D8, uint32_t(uint32_t, uint32_t))
