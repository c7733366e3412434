#pragma once
// The routines built in pending_entries.cpp, declared beside their bodies.
#include "tb_pch.h"

// (pass value): every entry drawn.
TB_DECLARE_GUEST(DrawPendingEntries, 0x8213DFD8)  // also known as ScenePassMenuOverlay
