#pragma once
// The console system library's start-up code at the title's entry point,
// where the module launch starts the guest main thread.
#include "tb_pch.h"

// (): calls the game's main function once; that never returns in a normal
// run.
TB_DECLARE_GUEST(TitleEntry, 0x8235E4A8)
