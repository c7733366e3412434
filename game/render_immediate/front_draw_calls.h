#pragma once
// The front end's immediate quads and draw-state presets, which the
// immediate shapes below it call.
#include "tb_pch.h"

// (f1..f4 red, green, blue, alpha; f5..f8 x0, y0, x1, y1; view and world
// matrix or 0 in the stack slots of positions 8 and 9).
TB_DECLARE_GUEST(DrawQuadImmediate, 0x82096BA8)
// (texture, view or 0, world or 0, filter, address mode).
TB_DECLARE_GUEST(ApplyTextureAndShaders, 0x82096FB0)
// (view or 0, world or 0, render-state selector).
TB_DECLARE_GUEST(ApplyFlatDrawStates, 0x82097618)
// (pixel shader object, filter).
TB_DECLARE_GUEST(DrawFullScreenPass, 0x82097B90)  // also known as DrawFullViewShaderQuad
