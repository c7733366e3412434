#pragma once
// The debug menu's message page (debug_menu/), to which the loaders post a
// name they miss, declared here, in the lowest folder that calls it.
#include "tb_pch.h"

// (16-bit text): a copy posted as the message page's last line.
TB_DECLARE_GUEST(DebugMenuAddMessage, 0x820920A8)  // also known as MakeWideStringObject
