// The current player's services the remote mirror uses: the item a hand is
// about to hold, and the stance a remote player's owner reported.
#include <algorithm>

#include "net_records/net_player_table.h"
#include "players/player_record.h"
#include "game_items/hand_block.h"
#include "matchmaking/player_mirror.h"

using namespace tb;

namespace {
constexpr int32_t kStanceLowest = 0, kStanceUpright = 2;
}  // namespace

TB_GUEST_FUNCTION(MatchmakingPlayerHelper) {
  const uint32_t hand = ctx.r3.u32;
  const uint32_t player = Load32(base, kCurrentPlayerWord);
  if (player == 0 || hand >= hands::kHandCount) {
    ctx.r3.u64 = 0;
    return;
  }
  const auto& h = hands::Hand(base, player, hand);
  const bool switching = h.state == hands::kPutAway || h.state == hands::kItemAway;
  ctx.r3.u64 = static_cast<uint32_t>(switching ? h.target_item.get() : h.item.get());
}

// The flag byte has no known use.
TB_GUEST_FUNCTION(AddPlayerScoreValue) {
  const int32_t delta = ctx.r3.s32;
  const uint32_t player = Load32(base, kCurrentPlayerWord);
  if (player == 0) return;
  auto& p = View<PlayerRecord>(base, player);
  const int64_t moved = static_cast<int64_t>(p.stance.get()) + delta;
  p.stance = static_cast<int32_t>(std::clamp<int64_t>(moved, kStanceLowest, kStanceUpright));
}
