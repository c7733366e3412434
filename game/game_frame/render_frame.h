#pragma once
// Frame rendering.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Draws the frame into the post-processing target; never presents.
TB_DECLARE_GUEST_SIGNED(RenderFrame, 0x82188D50, void())
// Resolves and swaps what RenderFrame left; runs right after it.
TB_DECLARE_GUEST(PresentStep, 0)
// The frame's 3D pass (scene_pass.cpp): (byte: non-zero skips the update of
// active things): each present player's world and object passes, a
// full-screen pass, a depth clear, then each player's hands and view model.
TB_DECLARE_GUEST(ScenePass, 0x8209EC28)
// (): colour and depth of the present players' viewports (viewport_clear.cpp).
TB_DECLARE_GUEST_SIGNED(ClearPlayerViewports, 0x8209A090, void())
