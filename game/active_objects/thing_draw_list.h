#pragma once
// The routines built in thing_draw_list.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Per-player steps of the scene pass.
// (): the drawn things of this pass, farthest first.
TB_DECLARE_GUEST_SIGNED(BuildThingDrawList, 0x820CF1D8, void())  // also known as PlayerObjectsPassStep

// (): the aim assistance target among the drawn things.
TB_DECLARE_GUEST_SIGNED(ObjectPassStep, 0x820CF4F0, void())
TB_DECLARE_GUEST_SIGNED(ObjectPassStepB, 0x820CFD38, void())
