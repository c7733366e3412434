#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// (text id) -> for the port's own ids (61440..61695) r3 the text and r4 a
// non-zero low byte; otherwise r3 the id (it may turn 40335 into one of the
// port's ids) and r4 a zero low byte. The text lookup asks it first once the
// port installs it.
TB_DECLARE_GUEST(CustomTextLookupHook, 0)
