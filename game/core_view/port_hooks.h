#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// (f1 the stage's near distance) -> f1 the near distance every projection
// built for a view uses.
TB_DECLARE_GUEST(NearPlaneHook, 0)
