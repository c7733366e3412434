#pragma once
// The routines built in view_effect.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// f1 frame time, each.
TB_DECLARE_GUEST_SIGNED(ResetViewEffectState, 0x8209DA40, void())
