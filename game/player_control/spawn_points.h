#pragma once
// The routines built in spawn_points.cpp, declared beside their bodies.
#include "tb_pch.h"

// Stage set-up and respawn of the current player at a spawn pad; () -> the
// index into the spawn pads for the current player.
TB_DECLARE_GUEST(PlayerSpawnSetup, 0x820AFC48)
TB_DECLARE_GUEST(PlayerSpawnPointPick, 0x820AF878)

// (index) -> the spawn pad there, 0 past the pads; () -> the pad count.
TB_DECLARE_GUEST(GetSpawnPad, 0x820AF838)  // also known as GetIndexedPlayerState
TB_DECLARE_GUEST(GetSpawnPadCount, 0x820AF868)  // also known as GetIndexedPlayerCount
