#pragma once
// The routines built in lobby_handlers.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Lobby handlers.
TB_DECLARE_GUEST_SIGNED(LobbyHandlerDelete, 0x82178D40, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyHandlersNotify, 0x82178158, void())
TB_DECLARE_GUEST_SIGNED(LobbyHandlersCallA, 0x82178218, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyHandlersCallB, 0x82178270, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyHandlersCallC, 0x821782C8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyHandlersPeerRemoved, 0x82178320, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyHandlersRun, 0x82178378, void())

// The four lobby handlers: (): each told of a new peer.
TB_DECLARE_GUEST_SIGNED(LobbyHandlersStart, 0x821781C0, void(uint32_t))

// Lobby handlers.
TB_DECLARE_GUEST_SIGNED(LobbyHandlerInit, 0x82178D10, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyPhaseDoneNotify, 0x82178698, void())
