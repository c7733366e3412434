#pragma once
// The routines built in property_send.cpp, declared beside their bodies.
#include "tb_pch.h"

// Sync to peers: (peer record); (property, peer record).
TB_DECLARE_GUEST(PropertySyncToPeer, 0x8217A118)

// Sync to peers: (peer record); (property, peer record).
TB_DECLARE_GUEST(LobbyPropertyTick, 0x8217A790)
