#pragma once
// The routines built in property_send.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Sync to peers: (peer record); (property, peer record).
TB_DECLARE_GUEST(PropertySyncToPeer, 0x8217A118)

// Sync to peers: (peer record); (property, peer record).
TB_DECLARE_GUEST_SIGNED(LobbyPropertyTick, 0x8217A790, void(uint32_t))
