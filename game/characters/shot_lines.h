#pragma once
// The routines built in shot_lines.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (a, b, origin, direction, out): the ray's crossing of the line a-b in x, z.
TB_DECLARE_GUEST_SIGNED(IntersectLineWithRayXZ, 0x82121B50,
                        void(uint32_t, uint32_t, uint32_t, uint32_t,
                             uint32_t))  // also known as CharacterGeometryTest4879
