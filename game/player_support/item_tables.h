#pragma once
// The routines built in item_tables.cpp, declared beside their bodies.
#include "tb_pch.h"

// (hand 0 or 1).
TB_DECLARE_GUEST(GiveAllAmmo, 0x820AAAD0)
