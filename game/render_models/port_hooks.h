#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// Model fixes around model drawing.
// (address of the drawn instance word): kept for the two hooks below.
TB_DECLARE_GUEST(RecordDrawnInstance, 0)

// (address of the part-list word) -> r3 non-zero when it is not to be drawn.
TB_DECLARE_GUEST(tb_model_draw_fixes, 0)

// (address of the part-list word): may patch one draw-list word for the draw.
TB_DECLARE_GUEST(tb_door_draw_begin, 0)

// (): puts the patched word back.
TB_DECLARE_GUEST(RestoreGlassBlock, 0)
