#pragma once
// The routines built in join_messages.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Join messages.
// (message, nonce as r4, player count).
TB_DECLARE_GUEST(JoinRequestMessageInit, 0x82164850)  // also known as JoinRequestBuild

// (message, stream).
TB_DECLARE_GUEST(JoinRequestMessageWrite, 0)
TB_DECLARE_GUEST(JoinReplyMessageClassId, 0)
TB_DECLARE_GUEST_SIGNED(JoinReplyMessageCreate, 0x82164A08, uint32_t())
TB_DECLARE_GUEST(JoinReplyMessageRead, 0)
TB_DECLARE_GUEST(PlayerJoinRequestClassId, 0)
TB_DECLARE_GUEST(PlayerJoinRequestCreate, 0)

// (message, network player).
TB_DECLARE_GUEST(PlayerJoinRequestInit, 0)
TB_DECLARE_GUEST(PlayerJoinRequestWrite, 0)
TB_DECLARE_GUEST(PlayerJoinRequestRead, 0)

// (message) -> 1: on the host, the player admitted or refused.
TB_DECLARE_GUEST(PlayerJoinRequestApply, 0)
TB_DECLARE_GUEST(PlayerJoinReplyClassId, 0)
TB_DECLARE_GUEST(PlayerJoinReplyCreate, 0)
TB_DECLARE_GUEST(PlayerJoinReplyWrite, 0)

// (message, stream): the reader of class 8, after the wire form.
TB_DECLARE_GUEST(PlayerJoinReplyRead, 0)

// (message) -> 1: on the joiner, the player's admission or refusal.
TB_DECLARE_GUEST(PlayerJoinReplyApply, 0)

// (peer, network id, user id as r5, user flag, name) -> the player, or 0.
TB_DECLARE_GUEST(HostPlayerAdd, 0)

// (n) -> 1 when n more players fit the lobby's limit.
TB_DECLARE_GUEST(LobbyHasRoom, 0)

// () -> the network players of the lobby.
TB_DECLARE_GUEST(LobbyPlayerQuery, 0x8215FD60)

// () -> those players and the places the peers' countdowns hold.
TB_DECLARE_GUEST(LobbyPeerWalk, 0x8215FDE8)
