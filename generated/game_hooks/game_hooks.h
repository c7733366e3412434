#pragma once
// Host hooks of the port inside the game's own code.
#include "tb_pch.h"

// (f1 the stage's near distance) -> f1 the near distance every projection
// built for a view uses.
TB_DECLARE_GUEST(NearPlaneHook, 0)
