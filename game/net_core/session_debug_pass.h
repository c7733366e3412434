#pragma once
// The routines built in session_debug_pass.cpp, declared beside their bodies.
#include "tb_pch.h"

// (): the Ethernet link state read and stamped; polled each frame.
TB_DECLARE_GUEST(SessionDebugPass, 0x823B83B8)
