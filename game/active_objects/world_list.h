#pragma once
// The routines built in world_list.cpp, declared beside their bodies.
#include "tb_pch.h"

// (position): linked after the tail / before the head / unlinked.
TB_DECLARE_GUEST(ActiveListPrepend, 0x820CCB68)

// (id) -> the first listed record from the tail with that network id, or 0.
TB_DECLARE_GUEST(FindActivePositionById, 0x820CF1A0)

// (child): unlinked from its parent and siblings.
TB_DECLARE_GUEST(DetachChildPosition, 0)
