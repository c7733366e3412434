#pragma once
#include "tb_pch.h"

// (connection, session id, session key, second session id).
TB_DECLARE_GUEST(LobbyJoinApply, 0)
// (connection, key as r4).
TB_DECLARE_GUEST(SlotPeerKeyAccept, 0)
// (connection).
TB_DECLARE_GUEST(PeerAddressMessageSend, 0)
TB_DECLARE_GUEST(SlotPeerAddressAccept, 0)
