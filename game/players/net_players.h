#pragma once
// The routines built in net_players.cpp, declared beside their bodies.
#include "tb_pch.h"

// (user index) -> its network-player object, 0 none; the game's player
// number of that user (-1 none).
TB_DECLARE_GUEST(FindNetPlayerByUserIndex, 0x820CA490)
TB_DECLARE_GUEST(NetPlayerNumberForUser, 0x820CA240)  // also known as NetUserIndexForPlayer
