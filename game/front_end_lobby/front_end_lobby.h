#pragma once
// The front end's multiplayer set-up, lobby screens and dispatchers.
#include "tb_pch.h"

// (): screen change and the current front-end screen's per-frame update.
TB_DECLARE_GUEST(FrontEndUpdateDispatch, 0x82107970)
// Per-frame check of the primary player for the lobby.
TB_DECLARE_GUEST(LobbyLocalPlayerCheck, 0x82103300)
// (): the primary profile's volumes and control layout applied.
TB_DECLARE_GUEST(ApplyPrimaryPlayerSettings, 0x82108E80)
// (): the two named resources of front-end screen 3 opened.
TB_DECLARE_GUEST(OpenFrontEndResources, 0x82109D98)

// The red overlay animation of the current player: (mode, 0 restarts) -> 1
// once its last frame is reached; the current frame drawn over the view.
TB_DECLARE_GUEST(StepBloodOverlay, 0)
TB_DECLARE_GUEST(DrawBloodOverlay, 0)
