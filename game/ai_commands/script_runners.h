#pragma once
// The routines built in script_runners.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The runners' ticks, then the movement gate recounted.
TB_DECLARE_GUEST_SIGNED(TickStageScriptRunners, 0x82130240, void())

// One runner per stage list of id 4096 or more.
TB_DECLARE_GUEST_SIGNED(CreateStageScriptRunners, 0, void())
