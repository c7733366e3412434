#pragma once
// Routines of the player's folders that the model pass runs, declared here,
// in the lowest folder that calls them: the hand and effect passes of the
// player support (player_support/), the view passes and the body model's
// matrices of the player's control (player_control/).
#include "tb_pch.h"

// (hand 0 or 1).
TB_DECLARE_GUEST(HandIdleState9Step, 0x820A74A0)  // also known as ScenePassLeafStep
TB_DECLARE_GUEST(HandsDrawPass, 0x820AA748)
TB_DECLARE_GUEST(GiveAllAmmo, 0x820AAAD0)
TB_DECLARE_GUEST(ModelPoolDrawStep, 0x820A5500)  // also known as SceneOverlayStep

// The player's control: its per-player render steps of the scene pass.
TB_DECLARE_GUEST(PlayerViewSetupPass, 0x820BE390)
TB_DECLARE_GUEST(ViewModelRenderPass, 0x820BE560)
// (part matrices, part count).
TB_DECLARE_GUEST(PlayerModelMatrixStep, 0x820B5768)
