// The port's hook inside the player card's update: another console's card
// keeps only its first row under the pointer.
#include "game_hooks/game_hooks.h"
#include "front_end_lobby/upper_calls.h"

TB_GUEST_FUNCTION(PlayerCardStateHook) { Store32(base, ctx.r3.u32, 0xFFFFFFFFu); }

// The places of the folders whose routines reach these hooks.
const tb::UpperRoutineFill fill_player_card_state{tb::LobbyScreensCallsUp().player_card_state, tb::slots::PlayerCardStateHook};
