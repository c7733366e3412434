#pragma once
// The routines built in stage_accessors.cpp, declared beside their bodies.
#include "tb_pch.h"

// (mode byte) -> stage object 1 or 3, 2 or 5, 0 or 4.
TB_DECLARE_GUEST(StageResourceForMode, 0x82113160)  // also known as DrawPassSelectWord74
TB_DECLARE_GUEST(StageModelForMode, 0x821131A8)  // also known as DrawPassSelectWord70
TB_DECLARE_GUEST(StageResourceFourForMode, 0x82113188)  // also known as DrawPassWord78IfClear
