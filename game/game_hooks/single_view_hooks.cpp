// The port's hooks behind its single-view flag, and the settled profile's
// option bit 3.
#include "front_end_menus/front_end_state.h"
#include "game_hooks/game_hooks.h"
#include "players/record_accessors.h"
#include "players/player_hooks.h"
#include "active_objects/upper_calls.h"
#include "front_end_lobby/upper_calls.h"
#include "players/upper_calls.h"

using namespace tb;

namespace {

bool single_view(const uint8_t* base) { return Load8(base, fe::kPortSingleViewFlag) != 0; }

}  // namespace

TB_GUEST_FUNCTION(LobbyCheckHook) {
  if (single_view(base)) ctx.r11.u64 = 3;
}

// With the flag set the caller's outline words keep what they hold.
TB_GUEST_FUNCTION(PlayerOutlineHook) {
  if (!single_view(base)) slots::PlayerCollisionShape.CallPlaced(ctx, base);
}

TB_GUEST_FUNCTION(ForceOptionBit3Hook) { Store32(base, ctx.r3.u32, 1); }

// The places of the folders whose routines reach these hooks.
const tb::UpperRoutineFill fill_lobby_check{tb::LobbyScreensCallsUp().lobby_check, tb::slots::LobbyCheckHook};
const tb::UpperRoutineFill fill_player_outline{tb::ActiveObjectsCallsUp().player_outline, tb::slots::PlayerOutlineHook};
const tb::UpperRoutineFill fill_force_option_bit3{tb::PlayersCallsUp().force_option_bit3, tb::slots::ForceOptionBit3Hook};
