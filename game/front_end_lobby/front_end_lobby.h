#pragma once
// The front end's multiplayer set-up, lobby screens and dispatchers. The
// routines of this folder that folders below it call are declared in the
// lowest of them, in the headers included here.
#include "front_end_menus/front_end_lobby_calls.h"
#include "front_end_setup/front_end_lobby_calls.h"
#include "game_menus/front_end_lobby_calls.h"
#include "player_control/blood_overlay.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): screen change and the current front-end screen's per-frame update.
TB_DECLARE_GUEST_SIGNED(FrontEndUpdateDispatch, 0x82107970, void())
// (): on a machine that does not host the session, the set-up taken from
// the lobby manager's properties again (the match's return to the lobby).
TB_DECLARE_GUEST_SIGNED(ResetMatchSetup, 0x82101E68, void())
// (): every machine's final set-up and the move to screen 12, whose enter
// hands the match's stage to the stage switch; the lobby's match start calls it.
TB_DECLARE_GUEST_SIGNED(BeginNetworkMatch, 0, void())

// Match set-up checks: () -> 1 when the match's player count suits the game
// type; (): the split-screen layout worked out; (multiplayer stage row) -> 1
// when it may be chosen; (): the primary profile's settings saved when they
// changed (game_menus/front_end_lobby_calls.h); () -> 1 when the model
// display's state byte is 2 (front_end_menus/front_end_lobby_calls.h) / 9.
TB_DECLARE_GUEST_SIGNED(EnoughPlayersForGameType, 0x82103278, uint32_t())
// UpdateViewLayout is also named LobbyLocalPlayerCheck (the frame update's call).
TB_DECLARE_GUEST_SIGNED(UpdateViewLayout, 0x82103300, void())
TB_DECLARE_GUEST_SIGNED(StageAvailable, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ModelDisplayStateIs9, 0, uint32_t())
