#pragma once
// The routines built in timed_overlay.cpp, declared beside their bodies.
#include "tb_pch.h"

// -> 1 while the timed overlay runs
TB_DECLARE_GUEST(TimedOverlayActive, 0x8209C700)

// f1 frame time, each.
TB_DECLARE_GUEST(UpdateTimedOverlay, 0x8209C750)
