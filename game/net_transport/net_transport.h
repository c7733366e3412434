#pragma once
// Peer transport.
#include "tb_pch.h"
#include "net_transport/net_clock.h"
#include "tb_pch/guest_signature.h"

// -> non-zero in a multiplayer game
TB_DECLARE_GUEST_SIGNED(NetMultiplayerFlagGet, 0x82160588, uint32_t())

TB_DECLARE_GUEST_SIGNED(NetModeGet, 0x8215FC88, int32_t())

// () -> non-zero while a network session runs.
TB_DECLARE_GUEST_SIGNED(NetSessionActiveGet, 0x8215FCA8, uint32_t())
