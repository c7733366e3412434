#pragma once
// The network's routines that the player's control calls: the hit message and
// the hand launches' events (built by the replication layer), a player's id
// counter and, at a mission's end, the match result of the session control
// (built by the lobby control).
#include "tb_pch.h"

// (attacker's player state, victim's, -, -, death flag, 0, 0, 0; f1 health
// loss, f2 armour loss): the hit message to every peer.
TB_DECLARE_GUEST(PlayerHitSend, 0x8216FA70)
// -> the session control record
TB_DECLARE_GUEST(SessionControlGet, 0x8217C108)
// (session control record): the match result gathered into it.
TB_DECLARE_GUEST(MatchResultCollect, 0x8217BCB0)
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
