#pragma once
// The routines built in text_panel.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Draw steps of the view frame.
// (): the two gauge strips under a fixed camera; the darkened border that
// opens while the player aims; the sprite at the on-screen aim point.
TB_DECLARE_GUEST_SIGNED(ViewFrameTextPanel, 0x820B3440, void())
