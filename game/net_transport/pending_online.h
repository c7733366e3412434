#pragma once
// Routines of the game session handling that the peer layer calls.
#include "tb_pch.h"

// (game session record) -> 1 while its state is below 3.
TB_DECLARE_GUEST(SessionStateBelow3Test, 0)
// (game session record): marked as closing.
TB_DECLARE_GUEST(SessionStateSetClosing, 0x8214D518)
// (flags, event, result address out) -> 0 when the lookup started.
TB_DECLARE_GUEST(__imp__XNetQosServiceLookup, 0)
// The online state machine's pieces the peer layer runs: () -> non-zero when
// the order check must run; (); (four arguments); (network object).
TB_DECLARE_GUEST(OrderCheckGate, 0x82161D90)
TB_DECLARE_GUEST(OnlinePhaseStep, 0x82162060)
TB_DECLARE_GUEST(PeerListUpdate, 0x821614C8)
TB_DECLARE_GUEST(NetObjectPass, 0x821610D8)
