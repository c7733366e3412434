#pragma once
// The debug menu's open test (debug_menu/), which hides pad presses from the
// game while the menu is open, declared here, in the lowest folder that calls
// it.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// () -> the open byte.
TB_DECLARE_GUEST_SIGNED(DebugMenuIsOpen, 0x82091FB8, uint32_t())
