#pragma once
// The game logic step of one frame.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

TB_DECLARE_GUEST_SIGNED(GameLogicUpdate, 0x8209F900, void())  // also known as FrontEndUpdate
