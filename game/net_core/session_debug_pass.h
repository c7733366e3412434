#pragma once
// The routines built in session_debug_pass.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the Ethernet link state read and stamped; polled each frame.
TB_DECLARE_GUEST_SIGNED(SessionDebugPass, 0x823B83B8, void())
