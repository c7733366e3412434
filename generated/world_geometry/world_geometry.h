#pragma once
// World geometry queries and the draw-list pass.
#include "tb_pch.h"

// (): the frame's scene parameter block for the stage; draws nothing.
TB_DECLARE_GUEST(SetStageSceneParams, 0x82118168)
// (stage, 0): draw-pass update of the front end's set-up.
TB_DECLARE_GUEST(DrawPassStageUpdate, 0)
TB_DECLARE_GUEST(DrawPassWorldUpdate, 0)
TB_DECLARE_GUEST(DrawPassFrameReset, 0)
