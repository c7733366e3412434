#pragma once
// Properties and lobby control.
#include "tb_pch.h"

TB_DECLARE_GUEST(LobbyMainStep, 0)
// f1 frame time.
TB_DECLARE_GUEST(NetGameFrameUpdate, 0)
TB_DECLARE_GUEST(LobbyFrameUpdate, 0)
// -> the session control record
TB_DECLARE_GUEST(SessionControlGet, 0)
// (session control record)
TB_DECLARE_GUEST(SessionJoinAtStart, 0)
TB_DECLARE_GUEST(SessionStageStartFlags, 0)
TB_DECLARE_GUEST(SessionStageStartFlagsB, 0)
// (session control record)
TB_DECLARE_GUEST(NetStageStartPlayers, 0)
// -> the lobby state record
TB_DECLARE_GUEST(LobbyStateRecordGet, 0)
// (lobby state record)
TB_DECLARE_GUEST(NetStageObjectsSetup, 0)
