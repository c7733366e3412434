#pragma once
#include "tb_pch.h"

// () -> 1 when the lobby state word is neither 0 nor 11.
TB_DECLARE_GUEST(NetStateActiveTest, 0x8217F200)
// (): the four lobby set-up steps.
TB_DECLARE_GUEST(LobbyModeEnter, 0x8217FA78)
