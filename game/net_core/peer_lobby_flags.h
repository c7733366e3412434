#pragma once
// The routines built in peer_lobby_flags.cpp, declared beside their bodies.
#include "tb_pch.h"

// Passes over the local peer's property list (list; its owner at +1004):
// property 16 back to its default; () -> 1 unless the peers lack it.
TB_DECLARE_GUEST(LobbyPropertyFlagSet, 0x82152A50)
TB_DECLARE_GUEST(LobbyAgreementTest, 0x82152A78)
