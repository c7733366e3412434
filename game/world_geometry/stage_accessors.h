#pragma once
// The routines built in stage_accessors.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (mode byte) -> stage object 1 or 3, 2 or 5, 0 or 4.
TB_DECLARE_GUEST_SIGNED(StageResourceForMode, 0x82113160, uint32_t(uint32_t))  // also known as DrawPassSelectWord74
TB_DECLARE_GUEST_SIGNED(StageModelForMode, 0x821131A8, uint32_t(uint32_t))  // also known as DrawPassSelectWord70
TB_DECLARE_GUEST_SIGNED(StageResourceFourForMode, 0x82113188, uint32_t(uint32_t))  // also known as DrawPassWord78IfClear
