#pragma once
// Matchmaking and online sessions.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Stage start of every network-player object: A on a stage, B in the front end.
TB_DECLARE_GUEST_SIGNED(NetPlayersStageStartA, 0x82159248, void())
TB_DECLARE_GUEST_SIGNED(NetPlayersStageStartB, 0x821592C0, void())

// Network start-up and the frame's network steps.
// (): the 36 network-player objects.
TB_DECLARE_GUEST_SIGNED(NetPlayerTableCreate, 0x82158030, void())
// (): the per-frame network-player step.
TB_DECLARE_GUEST_SIGNED(NetPlayerInputUpdate, 0x82159660, void())
// () -> the network flag byte; (user, byte): that user's network flag.
TB_DECLARE_GUEST_SIGNED(NetFlagGet, 0x821581E8, uint32_t())
TB_DECLARE_GUEST_SIGNED(NetUserFlagSet, 0x821584C0, void(uint32_t, uint8_t))
// (): the Ethernet link state read and stamped; polled each frame.
TB_DECLARE_GUEST_SIGNED(LinkStatusInit, 0x823BA710, void())
TB_DECLARE_GUEST_SIGNED(LinkStatusPoll, 0x823BA758, void())
// (network id) -> the network player with it, or 0.
TB_DECLARE_GUEST_SIGNED(NetObjectFindById, 0, uint32_t(uint32_t))
// (owner peer, user id as r4, user flag, name, object id) -> a remote
// player's network object, or 0.
TB_DECLARE_GUEST_SIGNED(PlayerListSetup, 0, uint32_t(uint32_t, uint64_t, uint8_t, uint32_t, uint32_t))
