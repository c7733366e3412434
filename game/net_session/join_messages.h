#pragma once
// The routines built in join_messages.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Join messages.
// (message, nonce as r4, player count).
TB_DECLARE_GUEST(JoinRequestMessageInit, 0x82164850)  // also known as JoinRequestBuild

// (message, stream).
TB_DECLARE_GUEST_SIGNED(JoinRequestMessageWrite, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(JoinReplyMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(JoinReplyMessageCreate, 0x82164A08, uint32_t())
TB_DECLARE_GUEST_SIGNED(JoinReplyMessageRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerJoinRequestClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PlayerJoinRequestCreate, 0, uint32_t())

// (message, network player).
TB_DECLARE_GUEST_SIGNED(PlayerJoinRequestInit, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerJoinRequestWrite, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerJoinRequestRead, 0, void(uint32_t, uint32_t))

// (message) -> 1: on the host, the player admitted or refused.
TB_DECLARE_GUEST_SIGNED(PlayerJoinRequestApply, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerJoinReplyClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PlayerJoinReplyCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PlayerJoinReplyWrite, 0, void(uint32_t, uint32_t))

// (message, stream): the reader of class 8, after the wire form.
TB_DECLARE_GUEST_SIGNED(PlayerJoinReplyRead, 0, void(uint32_t, uint32_t))

// (message) -> 1: on the joiner, the player's admission or refusal.
TB_DECLARE_GUEST_SIGNED(PlayerJoinReplyApply, 0, uint32_t(uint32_t))

// (peer, network id, user id as r5, user flag, name) -> the player, or 0.
TB_DECLARE_GUEST(HostPlayerAdd, 0)

// (n) -> 1 when n more players fit the lobby's limit.
TB_DECLARE_GUEST_SIGNED(LobbyHasRoom, 0, uint32_t(uint32_t))

// () -> the network players of the lobby.
TB_DECLARE_GUEST_SIGNED(LobbyPlayerQuery, 0x8215FD60, uint32_t())

// () -> those players and the places the peers' countdowns hold.
TB_DECLARE_GUEST_SIGNED(LobbyPeerWalk, 0x8215FDE8, uint32_t())
