#pragma once
// The routines built in clear_point.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (followed object, centre, ignored object, start, room, f1 least distance)
// -> 0 when no clear floor point is found; the point goes to the view
// search point and the followed object to the view's look-at word.
TB_DECLARE_GUEST_SIGNED(FindClearPointAround, 0x820B0278, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float))  // also known as PlayerViewCollision
