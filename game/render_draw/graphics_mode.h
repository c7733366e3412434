#pragma once
// The routines built in graphics_mode.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (12-byte block, resource name, f1 parameter) -> the block as a font
TB_DECLARE_GUEST_SIGNED(TogglePlayerOption19, 0x82099778, void())

// The graphics-mode step; the native renderer puts its own in its place.
TB_DECLARE_GUEST_SIGNED(OptionBit19ForStage, 0x82099708, void())
