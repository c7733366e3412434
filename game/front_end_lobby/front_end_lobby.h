#pragma once
// The front end's multiplayer set-up, lobby screens and dispatchers.
#include "tb_pch.h"

// (): screen change and the current front-end screen's per-frame update.
TB_DECLARE_GUEST(FrontEndUpdateDispatch, 0x82107970)
// Per-frame check of the primary player for the lobby.
TB_DECLARE_GUEST(LobbyLocalPlayerCheck, 0x82103300)

// (): the active profile's settings applied to the game.
TB_DECLARE_GUEST(ApplyPrimaryPlayerSettings, 0x82108E80)

// (advance) -> non-zero once the death view sequence has finished.
TB_DECLARE_GUEST(DeathViewStep, 0)
TB_DECLARE_GUEST(DeathViewApply, 0)
