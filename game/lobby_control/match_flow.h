#pragma once
// The routines built in match_flow.cpp, declared beside their bodies.
#include "tb_pch.h"

// () -> byte: the lobby's catch-up step done.
TB_DECLARE_GUEST(LobbyStateCatchUp, 0x82180188)
