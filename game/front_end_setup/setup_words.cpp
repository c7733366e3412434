// The set-up words the players' routines ask: the network game, the menu
// player, the split layout's player limit and the local users of the players.
#include "front_end_setup/front_end_setup.h"

using namespace tb;

namespace {

constexpr uint32_t kFrontEndMode = 0x8272B36C;     // 2 = a network game
constexpr uint32_t kMenuPlayerIndex = 0x8272B3D8;  // the menu player's user index, negative none
constexpr uint32_t kSplitLayoutWord = 0x8272B424;
constexpr uint32_t kLocalUserPlayers = 0x8272B428;  // four words: the player of each local user
constexpr uint32_t kLocalUsersKnown = 0x82F61023;   // byte
constexpr int32_t kNetworkMode = 2;

}  // namespace

TB_GUEST_FUNCTION(IsNetworkGame) {
  ctx.r3.u64 = static_cast<int32_t>(Load32(base, kFrontEndMode)) == kNetworkMode ? 1 : 0;
}

TB_GUEST_FUNCTION(GetMenuPlayerIndex) { ctx.r3.s64 = static_cast<int32_t>(Load32(base, kMenuPlayerIndex)); }

TB_GUEST_FUNCTION(ReadFrontEndWord424) { ctx.r3.s64 = static_cast<int32_t>(Load32(base, kSplitLayoutWord)); }

TB_GUEST_FUNCTION(PlayerLimitFromSetup) {
  const int32_t layout = static_cast<int32_t>(Load32(base, kSplitLayoutWord));
  ctx.r3.u64 = layout == 0 ? 4 : (layout == 1 || layout == 2) ? 2 : 1;
}

TB_GUEST_FUNCTION(LocalUserIndexForPlayer) {
  const uint32_t player = ctx.r3.u32;
  if (Load8(base, kLocalUsersKnown) != 0)
    for (uint32_t k = 0; k < 4; ++k)
      if (Load32(base, kLocalUserPlayers + 4 * k) == player) {
        ctx.r3.u64 = k;
        return;
      }
  ctx.r3.s64 = -1;
}
