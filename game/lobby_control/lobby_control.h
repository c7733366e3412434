#pragma once
// Lobby control.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

TB_DECLARE_GUEST_SIGNED(LobbyMainStep, 0x821783E8, void())
// f1 frame time.
TB_DECLARE_GUEST_SIGNED(NetGameFrameUpdate, 0x8217E658, void(double))
// (network object table): the host's completions, the requester's sends and
// every console's objects driven towards their properties, once a frame;
// built with the object table's messages, run by the network game's update.
TB_DECLARE_GUEST_SIGNED(LobbyFrameUpdate, 0x82181898, void())
// (session control record): its three steps, once a frame.
TB_DECLARE_GUEST_SIGNED(SessionFrameStep, 0x8217D8C0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionStageStartFlags, 0x8217F708, void())
TB_DECLARE_GUEST_SIGNED(SessionStageStartFlagsB, 0x8217F790, void())
// (session control record)
TB_DECLARE_GUEST_SIGNED(NetStageStartPlayers, 0x8217C118, void(uint32_t))
// (stage object table): refilled from the active list's hittable objects.
TB_DECLARE_GUEST_SIGNED(NetStageObjectsSetup, 0x82181D98, void(uint32_t))

// (): the voice engine created; (): its per-frame step.
TB_DECLARE_GUEST_SIGNED(VoiceStart, 0x8217B6F8, void())
TB_DECLARE_GUEST_SIGNED(VoiceFrameUpdate, 0x8217B7A0, void())
// (network object): its mark byte set.
TB_DECLARE_GUEST_SIGNED(NetMarkFlagSet, 0x8217ED20, void(uint32_t))

