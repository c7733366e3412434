#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// The port's once-a-frame tick, called by the pad poll between reading the
// four pad states and turning them into button edges; it may rewrite them.
TB_DECLARE_GUEST(tb_inject_keyboard, 0)
