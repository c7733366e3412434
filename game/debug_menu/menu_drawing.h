#pragma once
// The routines built in menu_drawing.cpp, declared beside their bodies.
#include "tb_pch.h"

// (16-bit text): a copy posted as the message page's last line.
TB_DECLARE_GUEST(DebugMenuAddMessage, 0x820920A8)  // also known as MakeWideStringObject
