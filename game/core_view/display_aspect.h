#pragma once
// The display aspect factor that the view's projection and the view render
// ask; built with the players' options, which choose it.
#include "tb_pch.h"

// () -> f1 the display aspect factor that the primary player's screen-ratio
// option chooses.
TB_DECLARE_GUEST(DisplayAspectFactor, 0x820C32B8)
