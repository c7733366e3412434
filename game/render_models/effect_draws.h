#pragma once
// The effects' draws that the model pass, the room drawing and the character
// drawing run. Built by the effects (effects/) and declared here, in the
// lowest folder that calls them.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (position of the thing drawn or 0 for the world, pass 0 or 1).
TB_DECLARE_GUEST(DrawImpactMarks, 0x821423A0)  // also known as DrawEffectBatch
// (): the world's impact marks.
TB_DECLARE_GUEST_SIGNED(DrawListEffectB, 0x821427A8, void())
// (): the ground marks of the rooms seen.
TB_DECLARE_GUEST_SIGNED(DrawRoomMarks, 0x82141390, void())  // also known as DrawListEffectA
