#pragma once
// The routines built in menu_drawing.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (16-bit text): a copy posted as the message page's last line.
TB_DECLARE_GUEST_SIGNED(DebugMenuAddMessage, 0x820920A8, void(uint32_t))  // also known as MakeWideStringObject
