#pragma once
// The routines built in peer_introduction.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Peer introduction.
// (message) -> 1, or 0 to wait until this console has joined.
TB_DECLARE_GUEST_SIGNED(PeerIntroMessageHandle, 0, uint32_t(uint32_t))
