#pragma once
// The routines built in ground_marks.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the ground marks of the rooms seen.
TB_DECLARE_GUEST_SIGNED(DrawRoomMarks, 0x82141390, void())  // also known as DrawListEffectA
