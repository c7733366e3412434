#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// Music slots of the port, in place of two AI commands: each reads its
// operands at the running list's current command and moves the offset on.
TB_DECLARE_GUEST(tb_music_xtrack_play, 0)
TB_DECLARE_GUEST(tb_music_xtrack_stop, 0)
