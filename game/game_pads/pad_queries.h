#pragma once
// The routines built in pad_queries.cpp, declared beside their bodies.
#include "tb_pch.h"

// (pad, mask) -> held buttons AND mask
TB_DECLARE_GUEST(PadButtonsHeld, 0x820A0548)
