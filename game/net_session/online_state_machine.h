#pragma once
// The routines built in online_state_machine.cpp, declared beside their bodies.
#include "tb_pch.h"

// (): the online state machine's step of the frame.
TB_DECLARE_GUEST(OnlineStateUpdate, 0x82162528)
