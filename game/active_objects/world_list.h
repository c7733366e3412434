#pragma once
// The routines built in world_list.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (position): linked after the tail / before the head / unlinked.
TB_DECLARE_GUEST_SIGNED(ActiveListPrepend, 0x820CCB68, void(uint32_t))

// (id) -> the first listed record from the tail with that network id, or 0.
TB_DECLARE_GUEST_SIGNED(FindActivePositionById, 0x820CF1A0, uint32_t(uint32_t))

// (child): unlinked from its parent and siblings.
TB_DECLARE_GUEST(DetachChildPosition, 0)
