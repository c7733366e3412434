#pragma once
// A vector held as three separate floats, as the stage code and the
// direction frames pass it.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (address of x, of y, of z): scales the three floats to unit length in
// place; a zero vector is left as it is.
TB_DECLARE_GUEST_SIGNED(NormalizeVectorParts, 0x820D3710, void(uint32_t, uint32_t, uint32_t))
