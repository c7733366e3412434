#pragma once
// The routines built in hit_zones.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (record, extra part word) -> the hit zone: the index of that part's name
// among the zone names, 0 when it has none. Also known as CharacterPartZone.
TB_DECLARE_GUEST_SIGNED(CharacterHitPart, 0x8211F6F8, uint32_t(uint32_t, uint32_t))
