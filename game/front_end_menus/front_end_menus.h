#pragma once
// The front end's menu screens.
#include "tb_pch.h"

// -> players of the match (1 outside a network game)
TB_DECLARE_GUEST(GetMatchPlayerCount, 0x820F6290)
// (): the whole front-end frame.
TB_DECLARE_GUEST(FrontEndDrawDispatch, 0x821086C0)
// Handlers of screens 9 (difficulty) and 8 (the stage list's draw).
TB_DECLARE_GUEST(FrontEndScreen09Update, 0x820F7D20)
TB_DECLARE_GUEST(StageListDraw, 0x820FD910)
