#pragma once
// Routines of the system-link and peer-link code that the online state
// machine calls.
#include "tb_pch.h"

// (peer) -> 1 for a remote peer whose connection is being re-established.
TB_DECLARE_GUEST(PeerActiveTest, 0)
// (peer, announce flag): the peer removed with its slot, id and players.
TB_DECLARE_GUEST(PeerRemove, 0x821612F8)
// (): the per-frame time synchronisation step.
TB_DECLARE_GUEST(TimeSyncUpdate, 0)
// (): starts leaving (mode 5) and sets the leave deadline.
TB_DECLARE_GUEST(NetLeaveAnnounce, 0)
// (peer): heartbeat, time base and timers of one remote peer.
TB_DECLARE_GUEST(PeerLinkUpkeep, 0)
// (): this console becomes the host of a replacement session (phase 1).
TB_DECLARE_GUEST(BecomeHost, 0)
// (object): one network object torn down (a player's user flag, id lists and session membership).
TB_DECLARE_GUEST(NetObjectTeardown, 0)
