#pragma once
// Properties and lobby control.
#include "tb_pch.h"

TB_DECLARE_GUEST(LobbyMainStep, 0x821783E8)
// f1 frame time.
TB_DECLARE_GUEST(NetGameFrameUpdate, 0x8217E658)
TB_DECLARE_GUEST(LobbyFrameUpdate, 0x82181898)
// -> the session control record
TB_DECLARE_GUEST(SessionControlGet, 0x8217C108)
// (session control record): the match result gathered into it.
TB_DECLARE_GUEST(MatchResultCollect, 0x8217BCB0)
// (session control record): its three steps, once a frame.
TB_DECLARE_GUEST(SessionFrameStep, 0x8217D8C0)
TB_DECLARE_GUEST(SessionStageStartFlags, 0x8217F708)
TB_DECLARE_GUEST(SessionStageStartFlagsB, 0x8217F790)
// (session control record)
TB_DECLARE_GUEST(NetStageStartPlayers, 0x8217C118)
// -> the network stage object table
TB_DECLARE_GUEST(NetStageObjectTableGet, 0x82181E58)
// (stage object table): refilled from the active list's hittable objects.
TB_DECLARE_GUEST(NetStageObjectsSetup, 0x82181D98)
// () -> the next network id while the counter runs, else -1.
TB_DECLARE_GUEST(NetCounterNext, 0x8217EE38)
// (player index) -> the next network id of that player's counter.
TB_DECLARE_GUEST(NetCounterTableNext, 0x8217EF18)
// (player index, flag) -> the next sequence number (0..998).
TB_DECLARE_GUEST(SequenceCounterNext, 0x8217EEA8)

// (value): the set-up byte of the network layer.
TB_DECLARE_GUEST(NetSetupByteStore, 0x8217EE78)
// (stage object table, network id): a returned object's state for the peers.
TB_DECLARE_GUEST(RespawnStateSend, 0x82182158)

// The four lobby handlers: (): each prepared (its second operation); (): each
// told of a new peer; () -> non-zero while a handler run is pending.
TB_DECLARE_GUEST(LobbyHandlersPrepare, 0x821777F0)
TB_DECLARE_GUEST(LobbyHandlersStart, 0x821781C0)
TB_DECLARE_GUEST(LobbyHandlersPendingGet, 0x821754E8)
// (): the voice engine created; (): its per-frame step.
TB_DECLARE_GUEST(VoiceStart, 0x8217B6F8)
TB_DECLARE_GUEST(VoiceFrameUpdate, 0x8217B7A0)
// (network object): its mark byte set.
TB_DECLARE_GUEST(NetMarkFlagSet, 0x8217ED20)

