#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// (dying character) -> r3 low byte non-zero when the port holds the body this
// step (the death step then does nothing).
TB_DECLARE_GUEST(tb_corpse_linger, 0)

// (shooter's frame, its r30 base: the hit word lies at +21268) -> non-zero
// when the bullet's impact (frame +112) is to be left out.
TB_DECLARE_GUEST(tb_guard_miss_spark, 0)
