#pragma once
// Declarations of the motion replication's routines that the ordered
// messages call.
#include "tb_pch.h"

// (remote-motion history, time) -> 1 once the playback has reached the time.
TB_DECLARE_GUEST(SampleHistoryReached, 0)
