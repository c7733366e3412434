#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// Pad look of the port, inside the pad control.
// (control layout): kept for the look hook.
TB_DECLARE_GUEST(PadLookStyleHook, 0)

// (pad work state, invert-not-set flag, look copy x address, look copy y
// address): may take over the look and centre the look stick.
TB_DECLARE_GUEST(tb_pad_look, 0)

// (player record): clears its +524 when the look was taken over.
TB_DECLARE_GUEST(PadLookRateClearHook, 0)
