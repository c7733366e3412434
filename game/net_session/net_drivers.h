#pragma once
// The routines built in net_drivers.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the id lists and maps, and the message classes' registrations, that
// the game's static initialisers make before the main program runs.
TB_DECLARE_GUEST_SIGNED(NetStaticInit, 0, void())

// (): the network figures over the frame while their debug toggle is on.
TB_DECLARE_GUEST_SIGNED(NetStatsOverlayDraw, 0x8214C5A8, void())
TB_DECLARE_GUEST_SIGNED(NetStartup, 0x8214C2D8, void())

// f1 frame time, each.
TB_DECLARE_GUEST_SIGNED(NetFrameReceive, 0x8214C3C0, void(double))
TB_DECLARE_GUEST_SIGNED(NetPlayersFrameUpdate, 0x8214B898, void())
