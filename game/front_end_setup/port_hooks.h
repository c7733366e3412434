#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// In the menu stick routine, right after it moved the cursor's x, then y:
// the clamp becomes the visible window.
TB_DECLARE_GUEST(ClampMenuCursorX, 0)
TB_DECLARE_GUEST(ClampMenuCursorY, 0)

// Front-end screens: () -> r3 non-zero when screen 2 is not to be drawn;
// (register context): r3's low 16 bits become the text id screen 5 shows;
// (register context): r3 may become the lobby's ready-state text for the
// first prompt.
TB_DECLARE_GUEST(Screen02DrawHook, 0)
TB_DECLARE_GUEST(Screen05TextIdHook, 0)
TB_DECLARE_GUEST(PromptTextHook, 0)
