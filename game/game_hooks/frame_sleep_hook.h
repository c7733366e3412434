#pragma once
// The native renderer's hooks in the game's own code.
#include "tb_pch.h"

// (now in microseconds, address of the loop's last frame time, address of its
// period; both 64-bit): may sleep until shortly before the next 1/60 s
// boundary; writes nothing the caller reads.
TB_DECLARE_GUEST(frame_limiter_sleep, 0)
