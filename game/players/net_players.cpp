// Network-player objects and the players they stand for: lookups by player
// number and by user index, the local-owner test, and the per-frame copy of
// the replicated statistics into the players' records.
#include "game_setup/game_setup.h"
#include "players/present_players.h"
#include "net_records/net_object_records.h"
#include "net_records/net_player_table.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "players/player_record.h"
#include "players/upper_calls.h"
#include "rex/logging.h"
#include "players/net_players.h"

using namespace tb;

namespace {

constexpr uint32_t kQueryBytes = 20;
constexpr uint32_t kQueryMode = 2;

// Walks the network-player objects with a query record on the guest stack
// and answers the first object `match` accepts, 0 at the end of the walk.
template <typename Match>
uint32_t walk_net_players(PPCContext& ctx, uint8_t* base, uint32_t argument, Match match) {
  GuestFrame frame(ctx, kQueryBytes);
  const uint32_t query = frame.locals();
  for (uint32_t k = 0; k < kQueryBytes; k += 4) Store32(base, query + k, 0);
  Store32(base, query, Load32(base, kNetObjectQueryClass));
  slots::NetObjectQueryFirst.Call(ctx, base, query, argument, 0u, kQueryMode);
  for (;;) {
    const auto& walk = View<NetObjectQuery>(base, query);
    const uint32_t object = walk.current;
    if (object == 0 || object == walk.filter) return 0;
    if (match(object)) return object;
    slots::NetObjectQueryNext.Call(ctx, base, query);
  }
}

uint32_t player_number(PPCContext& ctx, uint8_t* base, uint32_t object) {
  return PlayersCallsUp().net_player_setting_get.Call(ctx, base, object);
}

uint32_t find_by_player(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint32_t low = player & 0xFF;
  return walk_net_players(ctx, base, 0, [&](uint32_t o) { return player_number(ctx, base, o) == low; });
}

struct StatCopy {
  uint32_t property;  // index of the 52-byte property in the object
  uint32_t offset;    // in the statistics record, or the player record for 11
};
constexpr StatCopy kStatCopies[] = {{4, 28}, {5, 32}, {6, 36}, {7, 40}, {8, 44}, {9, 48}};
constexpr uint32_t kNetByteProperty = 10;
constexpr uint32_t kRecordProperty = 11;
constexpr uint32_t kPropertyValueSlot = 24;

uint32_t property_value(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t index) {
  const uint32_t property = object + kNetPlayerProperties + kNetPropertySize * index;
  return CallGuestAddress(ctx, base, Load32(base, Load32(base, property) + kPropertyValueSlot), {property});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FindNetPlayerStateForCurrentPlayer) {
  return find_by_player(ctx, base, Load32(base, kControlPlayerIndex));
}

TB_GUEST_SIGNED_FUNCTION(FindNetPlayerStateForPlayer, uint32_t player) { return find_by_player(ctx, base, player); }

TB_GUEST_SIGNED_FUNCTION(FindNetPlayerByUserIndex, uint32_t user) {
  return walk_net_players(ctx, base, 0, [&](uint32_t o) { return View<NetPlayer>(base, o).user_word == user; });
}

// A user index is small (a pad, 0..3): it comes back as it went in.
TB_GUEST_SIGNED_FUNCTION(NetPlayerNumberForUser, uint32_t user) {
  if (slots::IsNetworkGame.Call(ctx, base) == 0) {
    return 0;
  }
  if (static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == 0) {
    return static_cast<int32_t>(user);
  }
  const uint32_t low = user & 0xFF;
  const uint32_t found =
      walk_net_players(ctx, base, 2, [&](uint32_t o) { return View<NetPlayer>(base, o).user_word == low; });
  return found != 0 ? static_cast<int32_t>(player_number(ctx, base, found)) : -1;
}

TB_GUEST_SIGNED_FUNCTION(CurrentPlayerNetValue) {
  const uint32_t object = find_by_player(ctx, base, Load32(base, kControlPlayerIndex));
  return object == 0 ? 1 : slots::NetObjectIsLocal.Call(ctx, base, object);
}

TB_GUEST_SIGNED_FUNCTION(PlayerNetValue, uint32_t player) {
  const uint32_t object = find_by_player(ctx, base, player);
  return object == 0 ? 1 : slots::NetObjectIsLocal.Call(ctx, base, object);
}

TB_GUEST_SIGNED_FUNCTION(UserIndexForPlayer, uint32_t player) {
  if (slots::IsNetworkGame.Call(ctx, base) == 0) {
    const int32_t menu_user = static_cast<int32_t>(static_cast<uint32_t>(slots::GetMenuPlayerIndex.Call(ctx, base)));
    return menu_user < 0 ? 0 : menu_user;
  }
  if (static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == 0) {
    return slots::LocalUserIndexForPlayer.Call(ctx, base, static_cast<int32_t>(player));
  }
  const uint32_t low = player & 0xFF;
  const uint32_t found =
      walk_net_players(ctx, base, 2, [&](uint32_t o) { return (player_number(ctx, base, o) & 0xFF) == low; });
  return found != 0 ? static_cast<int32_t>(View<NetPlayer>(base, found).user_word.get()) : -1;
}

// The player number comes from a network property: an object that names no
// player of the table (0..3, with a record for +8280) is passed over.
TB_GUEST_SIGNED_FUNCTION(CopyNetPlayerStats) {
  walk_net_players(ctx, base, 1, [&](uint32_t object) {
    const uint32_t n = player_number(ctx, base, object) & 0xFF;
    if (n >= kMaxLocalPlayers) {
      rex::GetLogger("game")->debug("TBPLAYERS network player number {} is outside the table; its statistics are skipped", n);
      return false;
    }
    const uint32_t stats = PlayerStatsRecordAt(n);
    for (const StatCopy& c : kStatCopies) Store32(base, stats + c.offset, property_value(ctx, base, object, c.property));
    View<PlayerStatsRecord>(base, stats).elimination_place =
        static_cast<uint8_t>(property_value(ctx, base, object, kNetByteProperty));
    const uint32_t value = property_value(ctx, base, object, kRecordProperty);
    const uint32_t record = PlayerRecordWord(base, n);
    if (record != 0) View<PlayerRecord>(base, record).deaths = static_cast<int32_t>(value);
    return false;
  });
}
