#pragma once
// The model display's state test (front_end_lobby/), which the title screens
// wait on, declared here, in the lowest folder that calls it.
#include "tb_pch.h"

// () -> 1 when the model display's state byte is 2.
TB_DECLARE_GUEST(ModelDisplayStateIs2, 0)
