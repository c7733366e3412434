#pragma once
// The routines built in timed_message.cpp, declared beside their bodies.
#include "tb_pch.h"

// f1 frame time, each.
TB_DECLARE_GUEST(UpdateTimedMessage, 0x8209DC30)
