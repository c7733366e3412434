#pragma once
// The routines built in pad_rumble.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (pad 0..3, unchecked) -> held buttons
TB_DECLARE_GUEST_SIGNED(PadHeldButtons, 0x823B1E98, uint32_t(uint32_t))

// (pad 0..3, unchecked) -> the connected byte
TB_DECLARE_GUEST_SIGNED(IsPadConnected, 0x823B19B0, uint32_t(uint32_t))
