#pragma once
// The model display's state test (front_end_lobby/), which the title screens
// wait on, declared here, in the lowest folder that calls it.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// () -> 1 when the model display's state byte is 2.
TB_DECLARE_GUEST_SIGNED(ModelDisplayStateIs2, 0, uint32_t())
