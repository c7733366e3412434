// The port's hook inside the player card's update: another console's card
// keeps only its first row under the pointer.
#include "lobby_control/lobby_hooks.h"

TB_GUEST_FUNCTION(PlayerCardStateHook) { Store32(base, ctx.r3.u32, 0xFFFFFFFFu); }
