#pragma once
// Routines of the peer layer that the online state machine calls.
#include "tb_pch.h"

// (lookup record): when a signed-in online player exists and the record's
// started byte (+4) is 0, the title service lookup into +8; started := 1 on 0.
TB_DECLARE_GUEST(QosServiceLookupStart, 0x8215B600)
// (): ends the network game; mode, phase, migration state and connect word 0.
TB_DECLARE_GUEST(NetSessionReset, 0x82161B80)
// (): a client's host (or chosen new host) failed: migrate or end the game.
TB_DECLARE_GUEST(SessionStartStep, 0x821603F0)
// (): the election decision of a host migration (state 2 or 3).
TB_DECLARE_GUEST(PeerOrderCheck, 0x82161E90)
// (): the join request to the host; mode 3 and the three client deadlines.
TB_DECLARE_GUEST(JoinRequestSend, 0)
