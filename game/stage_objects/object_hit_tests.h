#pragma once
// The routines built in object_hit_tests.cpp, declared beside their bodies.
#include "tb_pch.h"

// (object record) -> an integer damage level.
TB_DECLARE_GUEST_SIGNED(ObjectDamageRatio, 0x820D49C8, int32_t(uint32_t))
