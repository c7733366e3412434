#pragma once
// The routines built in leaving.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): mode 5, the leave message to the other side and the deadline.
TB_DECLARE_GUEST_SIGNED(NetLeaveAnnounce, 0x82160DE0, void())
// The same routine under the name the front end and the frame drivers use.
namespace tb::slots {
inline ::rex::GuestFunctionSlot& LobbyMessageSend = NetLeaveAnnounce;
}  // namespace tb::slots
