#pragma once
// The AI's routines that objects run: an object's command list, the
// stage-script runners' ticks, and the hits and blasts that reach characters. Built by the AI commands (ai_commands/) and
// declared here, in the lowest folder that calls them.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (owner, owner kind 3 character / 1 object of kind 39 or 40).
TB_DECLARE_GUEST(RunAiCommands, 0x82131968)
// The runners' ticks, then the movement gate recounted.
TB_DECLARE_GUEST_SIGNED(TickStageScriptRunners, 0x82130240, void())
// (record, hit kind, vector, weapon, flag) -> 0 when the hit has no further consequence.
TB_DECLARE_GUEST_SIGNED(CharacterTakeHit, 0x82128FA8, uint32_t(uint32_t, int32_t, uint32_t, uint32_t, uint32_t))
// (record, blast point, r6 play the cry, f1 damage) -> 1 when knocked down.
TB_DECLARE_GUEST(CharacterBlastKnockdown, 0x82129610)  // also known as CharacterHitReaction
