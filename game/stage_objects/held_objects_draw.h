#pragma once
// The routines built in held_objects_draw.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The character effect pass of the placed things.
TB_DECLARE_GUEST_SIGNED(DrawActiveThingsPass, 0x820D86A0, void())
