#pragma once
// The routines built in active_things_update.cpp, declared beside their bodies.
#include "tb_pch.h"

// The per-frame update of active things.
TB_DECLARE_GUEST_SIGNED(UpdateActiveThings, 0x820CFBB0, void())
