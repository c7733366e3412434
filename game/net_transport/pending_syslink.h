#pragma once
// Routines of the hosting, join-message and discovery code that the peer
// layer calls.
#include "tb_pch.h"

// () -> the number of players already in the game; () -> the players this
// console brings to a join.
TB_DECLARE_GUEST(LobbyPeerWalk, 0x8215FDE8)
TB_DECLARE_GUEST(LobbyPlayerQuery, 0x8215FD60)
// (peer, 0): the peer and its players removed.
TB_DECLARE_GUEST(PeerRemove, 0x821612F8)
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
