#pragma once
#include "tb_pch.h"

// (record) -> 1 when the game session's state is 0, 1 or 2.
TB_DECLARE_GUEST(SessionStateBelow3Test, 0)
// (record, member id as r4): the member leaves the game session while it runs.
TB_DECLARE_GUEST(SessionLeaveIfActive, 0x8214D0A0)
