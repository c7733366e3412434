// The in-game menu word: while it is set the pads go to the menu, and the
// view-mode cameras take no skip button.
#include "game_pads/pads.h"

using namespace tb;

TB_GUEST_FUNCTION(InGameMenuOpen) { ctx.r3.u64 = Load32(base, kInGameMenuOpenWord); }

TB_GUEST_FUNCTION(SetInGameMenuOpen) { Store32(base, kInGameMenuOpenWord, ctx.r3.u32); }
