#pragma once
#include "tb_pch.h"

// (flag): the start flag of every network player this machine owns.
TB_DECLARE_GUEST(PlayersStartFlagSetAll, 0x8217D900)
// (): the start flags worked out and this machine's peer record prepared.
TB_DECLARE_GUEST(MatchStartPrepare, 0x8217F020)
