#pragma once
// The routines built in ai_support.cpp, declared beside their bodies.
#include "tb_pch.h"

// (id) -> the first in-use slot whose id equals it, else 0.
TB_DECLARE_GUEST(FindCharacterSlotById, 0x82120230)
