#pragma once
// The routines built in hosting.cpp, declared beside their bodies.
#include "tb_pch.h"

// (session id, session key, host address, host configuration, system link).
TB_DECLARE_GUEST(SessionJoinStart, 0x82164120)

// (system link, open): sockets and the system session of a host.
TB_DECLARE_GUEST(HostSessionSetup, 0)

// (): this console the host of a replacement session.
TB_DECLARE_GUEST(BecomeHost, 0)
