#pragma once
// The routines built in view_range.cpp, declared beside their bodies.
#include "tb_pch.h"

// () -> the address of ViewRangeState.
TB_DECLARE_GUEST(GetViewRangeState, 0x82117908)  // also known as DrawPassStateRecord
