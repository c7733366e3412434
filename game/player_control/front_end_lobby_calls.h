#pragma once
// The death view's overlay (front_end_lobby/), which the player's view frame
// steps and draws, declared here, in the lowest folder that calls it.
#include "tb_pch.h"

// The red overlay animation of the current player: (mode, 0 restarts) -> 1
// once its last frame is reached; the current frame drawn over the view.
TB_DECLARE_GUEST(StepBloodOverlay, 0)
TB_DECLARE_GUEST(DrawBloodOverlay, 0)
