#pragma once
// The front end's multiplayer set-up, lobby screens and dispatchers.
#include "tb_pch.h"

// (): screen change and the current front-end screen's per-frame update.
TB_DECLARE_GUEST(FrontEndUpdateDispatch, 0x82107970)
// (): the primary profile's volumes and control layout applied.
TB_DECLARE_GUEST(ApplyPrimaryPlayerSettings, 0x82108E80)
// (): on a machine that does not host the session, the set-up taken from
// the lobby manager's properties again (the match's return to the lobby).
TB_DECLARE_GUEST(ResetMatchSetup, 0x82101E68)
// (): every machine's final set-up and the move to screen 12, whose enter
// hands the match's stage to the stage switch; the lobby's match start calls it.
TB_DECLARE_GUEST(BeginNetworkMatch, 0)
// (): the two named resources of front-end screen 3 opened.
TB_DECLARE_GUEST(OpenFrontEndResources, 0x82109D98)

// The red overlay animation of the current player: (mode, 0 restarts) -> 1
// once its last frame is reached; the current frame drawn over the view.
TB_DECLARE_GUEST(StepBloodOverlay, 0)
TB_DECLARE_GUEST(DrawBloodOverlay, 0)

// Match set-up checks: () -> 1 when the match's player count suits the game
// type; (): the split-screen layout worked out; (multiplayer stage row) -> 1
// when it may be chosen; (): the primary profile's settings saved when they
// changed; () -> 1 when the model display's state byte is 2 / 9.
TB_DECLARE_GUEST(EnoughPlayersForGameType, 0x82103278)
// UpdateViewLayout is also named LobbyLocalPlayerCheck (the frame update's call).
TB_DECLARE_GUEST(UpdateViewLayout, 0x82103300)
TB_DECLARE_GUEST(StageAvailable, 0)
TB_DECLARE_GUEST(SavePrimaryPlayerSettings, 0x82108EA8)
TB_DECLARE_GUEST(ModelDisplayStateIs2, 0)
TB_DECLARE_GUEST(ModelDisplayStateIs9, 0)
