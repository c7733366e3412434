#pragma once
// The impact marks' release when a thing or one of its parts goes. Built by
// the effects (effects/) and declared here, in the lowest folder that calls it.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (position, part): that part's marks freed.
TB_DECLARE_GUEST_SIGNED(ClearImpactMarks, 0x821414D8, void(uint32_t, uint32_t))  // also known as ClearObjectGlass
