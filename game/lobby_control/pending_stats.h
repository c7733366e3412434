#pragma once
#include "tb_pch.h"

// (session control record) -> 1 while session work is outstanding.
TB_DECLARE_GUEST(SessionWorkPending, 0x8217BD80)
// (session control record): every network player's statistics marked pending.
TB_DECLARE_GUEST(MatchStatsMarkAll, 0x8217BF10)
