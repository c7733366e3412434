#pragma once
// The routines built in pending_entries.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (pass value): every entry drawn.
TB_DECLARE_GUEST_SIGNED(DrawPendingEntries, 0x8213DFD8, void(uint32_t))  // also known as ScenePassMenuOverlay
