#pragma once
// The routines built in net_players.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (user index) -> its network-player object, 0 none; the game's player
// number of that user (-1 none).
TB_DECLARE_GUEST_SIGNED(FindNetPlayerByUserIndex, 0x820CA490, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerNumberForUser, 0x820CA240, int32_t(uint32_t))  // also known as NetUserIndexForPlayer
