#pragma once
// The routines built in stage_start.cpp, declared beside their bodies.
#include "characters/ai_routine_calls.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (character): first action, timer, AI delay, the list and the action's handler.
TB_DECLARE_GUEST_SIGNED(ResetAiGlobals, 0x821309A8, void())
