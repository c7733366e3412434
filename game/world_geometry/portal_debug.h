#pragma once
// The routines built in portal_debug.cpp, declared beside their bodies.
#include "tb_pch.h"

// (portal, colour RGBA word): the portal drawn on both sides of its plane.
TB_DECLARE_GUEST(DrawPortalDebug, 0x82114428)  // also known as DrawListEntryStep
