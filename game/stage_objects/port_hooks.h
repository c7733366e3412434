#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// (addresses of five words: the hit test's stack pointer, the part index, the
// glass-record word, the object, its part matrices) -> r3 low byte non-zero
// when the hit is not to be recorded. It may rewrite the part index and the
// glass word, and the stop word at stack pointer +92.
TB_DECLARE_GUEST(tb_obj_hit_part, 0)
