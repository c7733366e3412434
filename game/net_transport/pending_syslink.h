#pragma once
// Routines of the system-link and peer-link code that the online state
// machine calls.
#include "tb_pch.h"

// (peer) -> 1 for a remote peer whose connection is being re-established.
TB_DECLARE_GUEST(PeerActiveTest, 0)
// (peer, announce flag): the peer removed with its slot, id and players.
TB_DECLARE_GUEST(PeerRemove, 0x821612F8)
