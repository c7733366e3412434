#pragma once
// Replicated game state.
#include "net_replication/session_player_list.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// () -> 1 while ordered replication runs.
TB_DECLARE_GUEST_SIGNED(PlayerObjectStep, 0, uint32_t())
// (network object, 0, 0, 0): its state change to every peer.
TB_DECLARE_GUEST_SIGNED(NetEventSendC, 0x8216FC60, void(uint32_t, uint8_t, uint32_t, uint8_t))
// (): the frame's network state into the lobby's boolean properties.
TB_DECLARE_GUEST_SIGNED(SessionFlagsFromFrame, 0x82170B68, void())
// (): classes 9 and 10 registered, as the game's static start-up
// does before the main program.
TB_DECLARE_GUEST_SIGNED(PeerKeyClassesRegister, 0, void())

// (): the shared world's classes (ordered messages, game events) registered,
// as the game's static start-up does before the main program.
TB_DECLARE_GUEST_SIGNED(SharedWorldClassesRegister, 0, void())

// The live membership lists (class 0x0f), under the name the new-sender check uses.
namespace tb::slots {
inline ::rex::GuestFunctionSlot& MembershipListCountGet = SessionPlayerListCountGet;
}  // namespace tb::slots
