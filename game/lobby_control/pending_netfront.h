#pragma once
#include "tb_pch.h"

// At the entry of the countdown step: true for 3,000 ms after the PC lobby
// stamped its countdown; the step then changes nothing.
TB_DECLARE_GUEST(CountdownJustStartedHook, 0)
// (): the match set-up reset when no network session is active.
TB_DECLARE_GUEST(ResetMatchSetup, 0x82101E68)
