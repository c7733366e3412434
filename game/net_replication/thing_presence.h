#pragma once
// The routines built in thing_presence.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (id, 0 network object id / 1 drop id): every peer hears that the object was taken.
TB_DECLARE_GUEST_SIGNED(NetEventSendB, 0x8216BCE8, void(uint32_t, uint32_t))

// (network id): a thing shown again here is put back on every other console.
TB_DECLARE_GUEST(RespawnEventSend, 0)
