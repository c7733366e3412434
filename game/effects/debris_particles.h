#pragma once
// The routines built in debris_particles.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the debris particles, once per drawn frame.
TB_DECLARE_GUEST_SIGNED(DrawParticles, 0x821409D0, void())  // also known as SceneEffectDrawB
