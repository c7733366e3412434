#pragma once
// The routines built in view_panes.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (c1, c2, c3, f1 opacity); (unused, c1, c2, c3, f1 duration, f2 opacity).
TB_DECLARE_GUEST_SIGNED(StartViewTintFade, 0x820B2050, void(uint32_t, uint32_t, uint32_t, uint32_t, double, double))  // also known as PlayerParamBlendStart

// Pane geometry of the current player.
TB_DECLARE_GUEST(PlayerPaneWidth, 0x820B2CE8)  // also known as PlayerViewportWidth
TB_DECLARE_GUEST(PlayerPaneHeight, 0x820B2DE8)  // also known as PlayerViewportHeight
TB_DECLARE_GUEST(PlayerPaneTop, 0x820B2EE8)  // also known as PlayerViewportTop
TB_DECLARE_GUEST_SIGNED(PlayerUpdatePreStep, 0x820B2130, void())

// Draw steps of the view frame.
// (): the two gauge strips under a fixed camera; the darkened border that
// opens while the player aims; the sprite at the on-screen aim point.
TB_DECLARE_GUEST_SIGNED(ViewFrameRenderHelper, 0x820B1FA0, void())

// () -> f1
TB_DECLARE_GUEST(PlayerViewBarAmount, 0x820B1940)
TB_DECLARE_GUEST_SIGNED(GameSetupValueIsTwo, 0x820B2CB8, uint32_t())

// (f1 target, f2 duration)
TB_DECLARE_GUEST_SIGNED(StartZoomRampTimed, 0x820B14A0, void(double, double))  // also known as StartPauseOverlayAnim

// (c1, c2, c3, f1 opacity); (unused, c1, c2, c3, f1 duration, f2 opacity).
TB_DECLARE_GUEST_SIGNED(SetViewTint, 0x820B2028, void(uint32_t, uint32_t, uint32_t, double))  // also known as AiPlayerQueryA

// (f1 duration, f2 alpha): the tint fades from its colour to that alpha.
TB_DECLARE_GUEST_SIGNED(StartViewTintAlphaFade, 0, void(double, double))
