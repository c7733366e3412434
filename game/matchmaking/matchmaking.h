#pragma once
// Matchmaking and online sessions.
#include "tb_pch.h"

// (network player-state object, f1 frame time): places the network players.
TB_DECLARE_GUEST(RemotePlayersPlace, 0x82159C68)
// Stage start of every network-player object: A on a stage, B in the front end.
TB_DECLARE_GUEST(NetPlayersStageStartA, 0x82159248)
TB_DECLARE_GUEST(NetPlayersStageStartB, 0x821592C0)
// (player-state object) -> its player index setting.
TB_DECLARE_GUEST(NetPlayerSettingGet, 0x82159128)

// (address of a player slot's online-session record) -> the record, reset.
TB_DECLARE_GUEST(PlayerSlotSessionReset, 0x823BC450)
