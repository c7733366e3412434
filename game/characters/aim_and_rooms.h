#pragma once
// The routines built in aim_and_rooms.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (position, out point, out pair a (x values), out pair b (heights)) -> 1 when the aim point is
// usable (also known as CharacterAimShape).
TB_DECLARE_GUEST_SIGNED(CharacterAimPoint, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))

// (origin, direction, out): where the ray crosses the last wall hit.
TB_DECLARE_GUEST_SIGNED(LastHitWallCrossing, 0x82121C20,
                        void(uint32_t, uint32_t, uint32_t))  // also known as CharacterGeometryTest1893
