#pragma once
// The routines built in animation_measures.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// --- animation measures ---
// First stage: hit-group counts, table measures and the walk-cycle travel.
TB_DECLARE_GUEST_SIGNED(AnimationMeasuresSetup, 0x82130548, void())
