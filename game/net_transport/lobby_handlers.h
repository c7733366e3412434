#pragma once
// The routines built in lobby_handlers.cpp, declared beside their bodies.
#include "tb_pch.h"

// Lobby handlers.
TB_DECLARE_GUEST(LobbyHandlerDelete, 0x82178D40)
TB_DECLARE_GUEST(LobbyHandlersNotify, 0x82178158)
TB_DECLARE_GUEST(LobbyHandlersCallA, 0x82178218)
TB_DECLARE_GUEST(LobbyHandlersCallB, 0x82178270)
TB_DECLARE_GUEST(LobbyHandlersCallC, 0x821782C8)
TB_DECLARE_GUEST(LobbyHandlersPeerRemoved, 0x82178320)
TB_DECLARE_GUEST(LobbyHandlersRun, 0x82178378)

// The four lobby handlers: (): each told of a new peer.
TB_DECLARE_GUEST(LobbyHandlersStart, 0x821781C0)

// Lobby handlers.
TB_DECLARE_GUEST(LobbyHandlerInit, 0x82178D10)
TB_DECLARE_GUEST(LobbyPhaseDoneNotify, 0x82178698)
