#pragma once
// The routines built in timed_explosions.cpp, declared beside their bodies.
#include "tb_pch.h"

TB_DECLARE_GUEST(PlayerExplosionStep, 0x820B29E0)
