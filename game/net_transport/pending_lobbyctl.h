#pragma once
// Routines of the lobby's start flags and state machine that the peer
// layer calls.
#include "tb_pch.h"

TB_DECLARE_GUEST(PlayersStartFlagClearAll, 0x8217DA10)
TB_DECLARE_GUEST(LobbyModeEnter, 0x8217FA78)
