#pragma once
// The routines built in timed_overlay.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// -> 1 while the timed overlay runs
TB_DECLARE_GUEST_SIGNED(TimedOverlayActive, 0x8209C700, uint32_t())

// f1 frame time, each.
TB_DECLARE_GUEST_SIGNED(UpdateTimedOverlay, 0x8209C750, void(float))
