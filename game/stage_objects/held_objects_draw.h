#pragma once
// The routines built in held_objects_draw.cpp, declared beside their bodies.
#include "tb_pch.h"

// The character effect pass of the placed things.
TB_DECLARE_GUEST(DrawActiveThingsPass, 0x820D86A0)
