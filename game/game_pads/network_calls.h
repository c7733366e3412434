#pragma once
// The network's routine that the pads' player step calls (built by
// matchmaking).
#include "tb_pch.h"

// (network player-state object, f1 frame time): places the network players.
TB_DECLARE_GUEST(RemotePlayersPlace, 0x82159C68)
