#pragma once
// The routines built in player_mirror.cpp, declared beside their bodies.
#include "tb_pch.h"

// Player services the remote mirror calls (matchmaking/player_mirror.cpp).
// (hand, 0) -> the item the current player's hand will hold: the switch
// target while the hand puts its item away, else the held item.
TB_DECLARE_GUEST(MatchmakingPlayerHelper, 0)

// (delta, flag byte): the current player's stance moved within 0..2.
TB_DECLARE_GUEST(AddPlayerScoreValue, 0)
