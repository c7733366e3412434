#pragma once
// The routines built in view_range.cpp, declared beside their bodies.
#include "tb_pch.h"

// () -> the address of ViewRangeState.
TB_DECLARE_GUEST_SIGNED(GetViewRangeState, 0x82117908, uint32_t())  // also known as DrawPassStateRecord
