#pragma once
// The routines built in debris_particles.cpp, declared beside their bodies.
#include "tb_pch.h"

// (): the debris particles, once per drawn frame.
TB_DECLARE_GUEST(DrawParticles, 0x821409D0)  // also known as SceneEffectDrawB
