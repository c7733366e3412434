#pragma once
// The routines built in peer_lobby_flags.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Passes over the local peer's property list (list; its owner at +1004):
// property 16 back to its default; () -> 1 unless the peers lack it.
TB_DECLARE_GUEST_SIGNED(LobbyPropertyFlagSet, 0x82152A50, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyAgreementTest, 0x82152A78, uint32_t(uint32_t))
