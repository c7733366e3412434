#pragma once
// The routines built in pad_rumble.cpp, declared beside their bodies.
#include "tb_pch.h"

// (pad 0..3, unchecked) -> held buttons
TB_DECLARE_GUEST(PadHeldButtons, 0x823B1E98)

// (pad 0..3, unchecked) -> the connected byte
TB_DECLARE_GUEST(IsPadConnected, 0x823B19B0)
