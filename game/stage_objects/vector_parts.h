#pragma once
// The stage code's vector routines that other layers call.
#include "tb_pch.h"

// (address of x, of y, of z): scales the three floats to unit length in
// place; a zero vector becomes NaN.
TB_DECLARE_GUEST(NormalizeVectorParts, 0x820D3710)
