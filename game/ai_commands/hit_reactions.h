#pragma once
// The routines built in hit_reactions.cpp, declared beside their bodies.
#include "characters/ai_routine_calls.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (record, hit kind, vector, weapon, flag) -> 0 when the hit has no further consequence.
TB_DECLARE_GUEST_SIGNED(CharacterTakeHit, 0x82128FA8, uint32_t(uint32_t, int32_t, uint32_t, uint32_t, uint32_t))

// (record, hit direction, r5 unused, r6 hit location, r7 weapon item code,
// f1 the hit's bearing from the facing): flinch or fall.
TB_DECLARE_GUEST_SIGNED(CharacterReactToHit, 0x821286B8, void(uint32_t, uint32_t, float, int32_t, uint32_t))

// (record, blast point, r6 play the cry, f1 damage) -> 1 when knocked down.
TB_DECLARE_GUEST_SIGNED(CharacterBlastKnockdown, 0x82129610, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, double))  // also known as CharacterHitReaction
