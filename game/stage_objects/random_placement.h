#pragma once
// The routines built in random_placement.cpp, declared beside their bodies.
#include "tb_pch.h"

// (spin matrix): a new random spin, the same on every machine.
TB_DECLARE_GUEST(RandomVectorNetwork, 0x82136C60)
