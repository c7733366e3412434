#pragma once
// The routines built in timed_message.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// f1 frame time, each.
TB_DECLARE_GUEST_SIGNED(UpdateTimedMessage, 0x8209DC30, void(float))
