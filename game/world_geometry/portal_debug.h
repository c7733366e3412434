#pragma once
// The routines built in portal_debug.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (portal, colour RGBA word): the portal drawn on both sides of its plane.
TB_DECLARE_GUEST_SIGNED(DrawPortalDebug, 0x82114428, void(uint32_t, uint32_t))  // also known as DrawListEntryStep
