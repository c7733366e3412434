#pragma once
// The routines built in view_effect.cpp, declared beside their bodies.
#include "tb_pch.h"

// f1 frame time, each.
TB_DECLARE_GUEST(ResetViewEffectState, 0x8209DA40)
