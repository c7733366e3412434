#pragma once
// Peer transport.
#include "tb_pch.h"

// -> non-zero in a multiplayer game
TB_DECLARE_GUEST(NetMultiplayerFlagGet, 0x82160588)
// -> r3 the 64-bit time in microseconds since the transport's base time
TB_DECLARE_GUEST(NetTimeSinceBase, 0x823B34F8)
// -> the network object table
TB_DECLARE_GUEST(NetObjectTableAddr, 0x8215CB90)
// (table): refilled from the active list
TB_DECLARE_GUEST(NetObjectTableRebuild, 0)

TB_DECLARE_GUEST(NetModeGet, 0x8215FC88)
// () -> non-zero while the session is active.
TB_DECLARE_GUEST(NetSessionActiveGet, 0x8215FCA8)
