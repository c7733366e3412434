#pragma once
// The routines built in font_loading.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (12-byte block, resource name, f1 parameter) -> the block as a font
TB_DECLARE_GUEST_SIGNED(LoadFont, 0x8209B690, uint32_t(uint32_t, uint32_t, double))
