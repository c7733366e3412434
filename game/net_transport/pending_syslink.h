#pragma once
// Routines of the system-link, hosting, join-message, discovery and
// peer-link code that the peer layer and the online state machine call.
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
// () -> the players already in the game; () -> those this console brings.
TB_DECLARE_GUEST(LobbyPeerWalk, 0x8215FDE8)
TB_DECLARE_GUEST(LobbyPlayerQuery, 0x8215FD60)
// (message, nonce in r4, player count): a class-5 join request.
TB_DECLARE_GUEST(JoinRequestMessageInit, 0x82164850)
TB_DECLARE_GUEST(JoinRequestMessageWrite, 0)
// Class 6: () -> 6; () -> a reply with its defaults, or 0; (message, stream).
TB_DECLARE_GUEST(JoinReplyMessageClassId, 0)
TB_DECLARE_GUEST(JoinReplyMessageCreate, 0x82164A08)
TB_DECLARE_GUEST(JoinReplyMessageRead, 0)
// Classes 3 and 4: the factories.
TB_DECLARE_GUEST(DiscoveryProbeCreate, 0x8215E600)
TB_DECLARE_GUEST(DiscoveryReplyCreate, 0)
// The probe's read and answer, and the reply's write.
TB_DECLARE_GUEST(DiscoveryProbeRead, 0)
TB_DECLARE_GUEST(DiscoveryProbeApply, 0x8215F190)
TB_DECLARE_GUEST(DiscoveryReplyWrite, 0)
