#pragma once
// In-game menus and options.
#include "tb_pch.h"

// () -> f1 the display aspect factor that the primary player's screen-ratio
// option chooses.
TB_DECLARE_GUEST(DisplayAspectFactor, 0x820C32B8)
