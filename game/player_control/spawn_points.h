#pragma once
// The routines built in spawn_points.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Stage set-up and respawn of the current player at a spawn pad; () -> the
// index into the spawn pads for the current player.
TB_DECLARE_GUEST_SIGNED(PlayerSpawnSetup, 0x820AFC48, void())
TB_DECLARE_GUEST_SIGNED(PlayerSpawnPointPick, 0x820AF878, uint32_t())

// (index) -> the spawn pad there, 0 past the pads; () -> the pad count.
TB_DECLARE_GUEST_SIGNED(GetSpawnPad, 0x820AF838, uint32_t(int32_t))  // also known as GetIndexedPlayerState
TB_DECLARE_GUEST_SIGNED(GetSpawnPadCount, 0x820AF868, uint32_t())  // also known as GetIndexedPlayerCount
