#pragma once
// The routines built in random_placement.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (spin matrix): a new random spin, the same on every machine.
TB_DECLARE_GUEST_SIGNED(RandomVectorNetwork, 0x82136C60, void(uint32_t))
