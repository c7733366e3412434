#pragma once
// The routines built in effect_events.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Launch events to every peer, each with the player index:
// (start, direction, vector, player); (start, velocity, player);
// (start, velocity, player); (start, velocity, player, held item, network
// id or -1); (start, velocity, player, sequence or -1).
TB_DECLARE_GUEST_SIGNED(HandFireEventSend, 0x8216CA50, void(uint32_t, uint32_t, uint32_t, int32_t))
TB_DECLARE_GUEST(PlayerEventSendA, 0x8216CB88)
TB_DECLARE_GUEST(PlayerEventSendB, 0x8216CCC8)
TB_DECLARE_GUEST(PlayerEventSendC, 0x8216CE08)
TB_DECLARE_GUEST(PlayerEventSendD, 0x8216CF78)
