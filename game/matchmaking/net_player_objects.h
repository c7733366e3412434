#pragma once
// The routines built in net_player_objects.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Class operations (bodies; reached through the class tables).
// (object, flags) -> object, or the table's header in the array form (bit 1).
TB_DECLARE_GUEST_SIGNED(NetPlayerDelete, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerRecordReset, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerSparePush, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerGetType, 0, uint32_t())

// (object, owner's local byte): the sub-object made; its word +48 cleared.
TB_DECLARE_GUEST_SIGNED(NetPlayerAttach, 0, void(uint32_t, uint8_t))

// (object, 7-bit object index): entered in the object map.
TB_DECLARE_GUEST_SIGNED(NetPlayerRegister, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerRelease, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerDeactivate, 0, void(uint32_t))

// (object, byte): the in-session flag; set, the player joins the session.
TB_DECLARE_GUEST_SIGNED(NetPlayerSessionFlagSet, 0, void(uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerLocalPublish, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerReadinessCheck, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerStateUpdateB, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerNameAddr, 0, uint32_t(uint32_t))

// (object): its motion reset, so the next placement snaps.
TB_DECLARE_GUEST_SIGNED(NetPlayerMotionReset, 0, void(uint32_t))

// Creation: (user, user id as r4, flag, name or 0) -> a local player, or 0
// when all 36 are in use; its local number -1 past four.
TB_DECLARE_GUEST_SIGNED(NetPlayerNumberAssign, 0, uint32_t(int32_t, uint64_t, uint8_t, uint32_t))

// (local number) -> the local network player with it, or 0.
TB_DECLARE_GUEST_SIGNED(NetPlayerQueryForMenu, 0, uint32_t(int32_t))

// (object, name or 0): at most 15 characters, control characters left out.
TB_DECLARE_GUEST_SIGNED(NetObjectAssignId, 0, void(uint32_t))

// (player index) -> the network player driving it, or 0.
TB_DECLARE_GUEST_SIGNED(NetPlayerTeamQuery, 0x82159590, uint32_t(uint32_t))

// (object): the plain player index latched from its property.
TB_DECLARE_GUEST_SIGNED(NetPlayerSettingLatch, 0x821590E0, void(uint32_t))

// () -> 1 when every player's index property reached every peer.
TB_DECLARE_GUEST_SIGNED(PlayerIndexesReplicatedTest, 0x82159030, uint32_t())
TB_DECLARE_GUEST_SIGNED(NetPlayersCountGet, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(NetUserFlagGet, 0, uint32_t(uint32_t))

// () -> the first free object index; (index): given back.
TB_DECLARE_GUEST_SIGNED(TrackedIdFirstGet, 0, uint32_t())

// (player, other) -> 1 when a card value of the player names the other.
TB_DECLARE_GUEST_SIGNED(PeerInfoForCard, 0, uint32_t(uint32_t, uint32_t))

// (object, name or 0): at most 15 characters, control characters left out.
TB_DECLARE_GUEST(NetNameCopy, 0x82157FD8)

// (user word) -> the network player with it, or 0.
TB_DECLARE_GUEST_SIGNED(NetObjectFindByUserWord, 0x82158600, uint32_t(uint32_t))

// (object id) -> the registered object in state 2, or 0.
TB_DECLARE_GUEST_SIGNED(NetObjectMapFind, 0x82158AB8, uint32_t(uint32_t))

// () -> the first free object index; (index): given back.
TB_DECLARE_GUEST_SIGNED(TrackedIdAdd, 0, void(uint32_t))

// (player-state object) -> its player index setting.
TB_DECLARE_GUEST_SIGNED(NetPlayerSettingGet, 0x82159128, uint32_t(uint32_t))
