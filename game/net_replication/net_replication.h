#pragma once
// Replicated game state and network object queries.
#include "net_replication/session_player_list.h"
#include "tb_pch.h"

// (network object) -> 1 when another peer owns it
TB_DECLARE_GUEST(NetObjectIsRemote, 0x8216C150)
// Launch events to every peer, each with the player index:
// (start, direction, vector, player); (start, velocity, player);
// (start, velocity, player); (start, velocity, player, held item, network
// id or -1); (start, velocity, player, sequence or -1).
TB_DECLARE_GUEST(HandFireEventSend, 0x8216CA50)
TB_DECLARE_GUEST(PlayerEventSendA, 0x8216CB88)
TB_DECLARE_GUEST(PlayerEventSendB, 0x8216CCC8)
TB_DECLARE_GUEST(PlayerEventSendC, 0x8216CE08)
TB_DECLARE_GUEST(PlayerEventSendD, 0x8216CF78)

// (network object) -> 1 when this peer owns it.
TB_DECLARE_GUEST(NetObjectIsLocal, 0x8216C140)
// (query, mode, filter object, type): the query's current moves to the
// first matching network object, 0 when none; Next moves it on.
TB_DECLARE_GUEST(NetObjectQueryFirst, 0x8216C178)
TB_DECLARE_GUEST(NetObjectQueryNext, 0x8216C2A8)
// (attacker's player state, victim's, -, -, death flag, 0, 0, 0; f1 health
// loss, f2 armour loss): the hit message to every peer.
TB_DECLARE_GUEST(PlayerHitSend, 0x8216FA70)
// () -> 1 while ordered replication runs.
TB_DECLARE_GUEST(PlayerObjectStep, 0)
// (network object, 0, 0, 0): its state change to every peer.
TB_DECLARE_GUEST(NetEventSendC, 0x8216FC60)
// (id, 0 network object id / 1 drop id): every peer hears that the object was taken.
TB_DECLARE_GUEST(NetEventSendB, 0x8216BCE8)
// (network id): a thing shown again here is put back on every other console.
TB_DECLARE_GUEST(RespawnEventSend, 0)
// (): the frame's network state into the lobby's boolean properties.
TB_DECLARE_GUEST(SessionFlagsFromFrame, 0x82170B68)
// (message, stream): the class id dropped, then 7 bits into the message's
// one id field: the reader of classes 20, 22 and 23.
TB_DECLARE_GUEST(IdMessageRead, 0)
// (): classes 9 and 10 registered, as the game's static start-up
// does before the main program.
TB_DECLARE_GUEST(PeerKeyClassesRegister, 0)

// (): the shared world's classes (ordered messages, game events) registered,
// as the game's static start-up does before the main program.
TB_DECLARE_GUEST(SharedWorldClassesRegister, 0)

// The live membership lists (class 0x0f), under the name the new-sender check uses.
namespace tb::slots {
inline ::rex::GuestFunctionSlot& MembershipListCountGet = SessionPlayerListCountGet;
}  // namespace tb::slots
