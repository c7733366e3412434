#pragma once
// The network's routines that the player support calls: the hand launches'
// events (built by the replication layer), a player's id counter and the
// match result of the session control (built by the lobby control).
#include "tb_pch.h"

// Launch events to every peer, each with the player index:
// (start, direction, vector, player); (start, velocity, player);
// (start, velocity, player); (start, velocity, player, held item, network
// id or -1); (start, velocity, player, sequence or -1).
TB_DECLARE_GUEST(HandFireEventSend, 0x8216CA50)
TB_DECLARE_GUEST(PlayerEventSendA, 0x8216CB88)
TB_DECLARE_GUEST(PlayerEventSendB, 0x8216CCC8)
TB_DECLARE_GUEST(PlayerEventSendC, 0x8216CE08)
TB_DECLARE_GUEST(PlayerEventSendD, 0x8216CF78)
// (player index) -> the next network id of that player's counter.
TB_DECLARE_GUEST(NetCounterTableNext, 0x8217EF18)
// -> the session control record
TB_DECLARE_GUEST(SessionControlGet, 0x8217C108)
// (session control record): the match result gathered into it.
TB_DECLARE_GUEST(MatchResultCollect, 0x8217BCB0)
