#pragma once
// Routines of the player's folders that the model pass runs, declared here,
// in the lowest folder that calls them: the player support's hand and effect
// passes (player_support/).
#include "tb_pch.h"

// (hand 0 or 1).
TB_DECLARE_GUEST(HandIdleState9Step, 0x820A74A0)  // also known as ScenePassLeafStep
TB_DECLARE_GUEST(HandsDrawPass, 0x820AA748)
TB_DECLARE_GUEST(GiveAllAmmo, 0x820AAAD0)
TB_DECLARE_GUEST(ModelPoolDrawStep, 0x820A5500)  // also known as SceneOverlayStep
