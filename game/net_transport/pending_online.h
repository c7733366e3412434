#pragma once
// Routines of the game session handling that the peer layer calls.
#include "consolelib/net_qos.h"
#include "net_core/game_session.h"
#include "tb_pch.h"

// The online state machine's pieces the peer layer runs: () -> non-zero when
// the order check must run; (); (four arguments); (network object).
TB_DECLARE_GUEST(OrderCheckGate, 0x82161D90)
TB_DECLARE_GUEST(OnlinePhaseStep, 0x82162060)
TB_DECLARE_GUEST(PeerListUpdate, 0x821614C8)
TB_DECLARE_GUEST(NetObjectPass, 0x821610D8)
