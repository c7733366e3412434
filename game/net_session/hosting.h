#pragma once
// The routines built in hosting.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (system link, user).
TB_DECLARE_GUEST(LobbyHostStart, 0x82163EE8)
// (user, user id as r4, online byte, name) -> the admitted local player, or 0.
TB_DECLARE_GUEST(PeerJoinAccept, 0)
// (): the published options of the current session kept with the lobby's.
TB_DECLARE_GUEST_SIGNED(SessionOptionsRefresh, 0x82160AC0, void())

// (session id, session key, host address, host configuration, system link).
TB_DECLARE_GUEST_SIGNED(SessionJoinStart, 0x82164120, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// (system link, open): sockets and the system session of a host.
TB_DECLARE_GUEST_SIGNED(HostSessionSetup, 0, void(uint32_t, uint32_t))

// (): this console the host of a replacement session.
TB_DECLARE_GUEST_SIGNED(BecomeHost, 0, void())
