#pragma once
// The routines built in flag_commands.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (mask) -> 1 when the flag word shared by all lists has any of its bits.
TB_DECLARE_GUEST_SIGNED(AiGlobalFlagsTest, 0x82126830, uint32_t(uint32_t))
