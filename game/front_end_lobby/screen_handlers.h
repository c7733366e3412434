#pragma once
// Handlers of the front-end screens that the dispatcher's tables name and
// that no screen's own header declares yet, and the few neighbours the dispatch
// calls that have no declaration of their own yet. Each screen's builder
// gives its handlers their bodies here (or moves the line to its header).
#include "net_transport/system_link.h"
#include "tb_pch.h"

// Screens 27 to 45: multiplayer menu, network, lobby, options, leaderboard.
TB_DECLARE_GUEST(FrontEndScreen28Draw, 0)
TB_DECLARE_GUEST(FrontEndScreen29Update, 0x82100738)
TB_DECLARE_GUEST(FrontEndScreen29Draw, 0)
TB_DECLARE_GUEST(LanJoinDraw, 0)
TB_DECLARE_GUEST(LobbyEnter, 0x82106E10)
TB_DECLARE_GUEST(LobbyUpdate, 0)
TB_DECLARE_GUEST(LobbyDraw, 0)
TB_DECLARE_GUEST(PlayerCardUpdate, 0x82106358)
TB_DECLARE_GUEST(PlayerCardDraw, 0x820FE9E8)
TB_DECLARE_GUEST(FrontEndScreen38Draw, 0)
TB_DECLARE_GUEST(FrontEndScreen39Draw, 0)
TB_DECLARE_GUEST(FrontEndScreen40Draw, 0)
TB_DECLARE_GUEST(FrontEndScreen41Draw, 0)
TB_DECLARE_GUEST(FrontEndScreen42Draw, 0)
TB_DECLARE_GUEST(LeaderboardScreenDraw, 0)
TB_DECLARE_GUEST(FrontEndScreen45Draw, 0)

// Neighbours: (): the device scissor from the current viewport.
