#pragma once
#include "game_hooks/lobby_hooks.h"
#include "tb_pch.h"

// (): the match set-up reset when no network session is active.
TB_DECLARE_GUEST(ResetMatchSetup, 0x82101E68)
