#pragma once
// The pads' held-button queries, which the timed messages make below the
// pad folders.
#include "tb_pch.h"

// (pad 0..3, unchecked) -> held buttons
TB_DECLARE_GUEST(PadHeldButtons, 0x823B1E98)
// (pad, mask) -> held buttons AND mask
TB_DECLARE_GUEST(PadButtonsHeld, 0x820A0548)
