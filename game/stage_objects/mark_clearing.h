#pragma once
// The impact marks' release when a thing or one of its parts goes. Built by
// the effects (effects/) and declared here, in the lowest folder that calls it.
#include "tb_pch.h"

// (position, part): that part's marks freed.
TB_DECLARE_GUEST(ClearImpactMarks, 0x821414D8)  // also known as ClearObjectGlass
