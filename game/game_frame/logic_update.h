#pragma once
// The game logic step of one frame.
#include "tb_pch.h"

TB_DECLARE_GUEST(GameLogicUpdate, 0x8209F900)  // also known as FrontEndUpdate
