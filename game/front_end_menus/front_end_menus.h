#pragma once
// The front end's menu screens.
#include "tb_pch.h"

// -> players of the match (1 outside a network game)
TB_DECLARE_GUEST(GetMatchPlayerCount, 0x820F6290)
// (): the whole front-end frame.
TB_DECLARE_GUEST(FrontEndDrawDispatch, 0x821086C0)
