#pragma once
// The routines built in draw_list_things.cpp, declared beside their bodies.
#include "world_geometry/placed_thing_routines.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (room, pass 0..2): the drawn things whose first room drawn in this pass is
// that room, by their type.
TB_DECLARE_GUEST_SIGNED(DrawListThingStep, 0x820CCD30, void(int32_t, int32_t))
