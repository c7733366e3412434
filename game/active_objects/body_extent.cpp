// The size values of a player's body that the world's position queries ask
// for, in the form the characters give theirs.
#include "players/present_players.h"
#include "active_objects/body_extent.h"
#include "tb_pch/guest_signature.h"
#include "image_constants.h"
#include "unplaced_zero.h"
#include "players/record_accessors.h"
#include "players/player_record.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(PlayerSlotsRoomTest, uint32_t position, uint32_t a, uint32_t b, uint32_t c) {
  const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx, base,
                                                                                                       position)));
  const uint32_t player = index >= 0 && index < 4 ? PlayerRecordWord(base, static_cast<uint32_t>(index)) : 0;
  // A body no present player owns has no size, as a thing of no known kind.
  if (player == 0) {
    StoreF32(base, a, ImageFloat(base, kConstA80));
    return;
  }
  const auto& p = View<PlayerRecord>(base, player);
  const float margin = UnplacedFloat(base, kBodyExtentMargin, "kBodyExtentMargin, kBodyExtentBase",
                                     "a player's body reaches from the floor to the eye's height"),
              foot = LoadF32(base, kBodyExtentBase);
  StoreF32(base, a, p.collision_radius);
  StoreF32(base, b, p.head_height + p.head_height_2 + p.dip_offset + margin - foot);
  StoreF32(base, c, foot);
}
