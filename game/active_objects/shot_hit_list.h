#pragma once
// The routines built in shot_hit_list.cpp, declared beside their bodies.
#include "tb_pch.h"

// (shot, position, -, kind, reserved, surface record, part, special, f1 depth,
// then in the stack slots of positions 10..13 detail, stop, ending, hit point):
// the hit entered in the shot's list, its depth limit lowered.
TB_DECLARE_GUEST(AddShotHit, 0x820CD6C0)  // also known as ModelPartHitTest
