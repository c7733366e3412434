#pragma once
// The routines built in flag_commands.cpp, declared beside their bodies.
#include "tb_pch.h"

// (mask) -> 1 when the flag word shared by all lists has any of its bits.
TB_DECLARE_GUEST(AiGlobalFlagsTest, 0x82126830)
