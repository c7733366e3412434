#pragma once
// Frame rendering.
#include "tb_pch.h"

// Draws the frame into the post-processing target; never presents.
TB_DECLARE_GUEST(RenderFrame, 0x82188D50)
// Resolves and swaps what RenderFrame left; runs right after it.
TB_DECLARE_GUEST(PresentStep, 0)
