#pragma once
// The routines built in placed_items.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (object): the door sounds of its state, and its release at state value 8.
TB_DECLARE_GUEST_SIGNED(ObjectStateReleaseStep, 0, void(uint32_t))
