#pragma once
// The routines built in ai_lists.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (list id) -> the list, 0 when no list has that id.
TB_DECLARE_GUEST_SIGNED(FindAiList, 0x82131850, uint32_t(uint32_t))
