#pragma once
// The routines built in peer_flag_notify.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (peer, byte): flag C stored and the peer's item callbacks told.
TB_DECLARE_GUEST_SIGNED(PeerFlagSetAndNotify, 0x82152720, void(uint32_t, uint8_t))
