// The match set-up's checks (players for the game type, the split-screen
// layout, a stage's availability), the primary profile's save and the model
// display's two state tests.
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "players/profile_progress.h"
#include "players/modifier_records.h"
#include "players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "player_control/player_control.h"
#include "front_end_lobby/upper_calls.h"
#include "front_end_lobby/match_setup.h"
#include "front_end_lobby/net_walk.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::fe;

namespace {

// Answers what the match set-up asks about the current players: whether their number suits the
// chosen game type, how the screen is split for them and whether a stage row may be offered. These
// three checks fetch the player count afresh through match_count, and the rows come from two
// tables in guest memory that the name lookups share. An index outside a table is refused before
// its row is read. The layout is the one answer written back to a word, kViewLayout; the others
// are returned.
constexpr uint32_t kGameTypeRowBytes = 4, kStageRowBytes = 24;
constexpr uint32_t kAnyStageModifier = 75;
constexpr uint32_t kSingleViewBit = 14, kVerticalSplitBit = 15;

int32_t match_count(PPCContext& ctx, uint8_t* base) {
  return static_cast<int32_t>(static_cast<uint32_t>(slots::GetMatchPlayerCount.Call(ctx, base)));
}

bool option_bit(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t bit) {
  // Slot 0 counts as having the option off, and the option call is not made for it.
  return slot != 0 && slots::TestPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(bit)) != 0;
}

}  // namespace

namespace {

bool game_types_missing(const uint8_t* base) {
  return UnplacedDataMissing(base, kGameTypeTable, 7 * kGameTypeRowBytes, "kGameTypeTable",
                             "no game type takes any players: a multiplayer match cannot start, and the game "
                             "types have no names");
}

bool stage_rows_missing(const uint8_t* base) {
  return UnplacedDataMissing(base, kMultiplayerStageTable, 15 * kStageRowBytes, "kMultiplayerStageTable",
                             "no stage is offered for a multiplayer match, and its rows have no names");
}

}  // namespace

uint32_t tb::mp::GameTypeName(PPCContext& ctx, uint8_t* base, int32_t type) {
  if (type < 0 || type >= kGameTypes || game_types_missing(base)) return 0;
  return slots::TextById.Call(ctx, base, GameType(base, type).name.get());
}

uint32_t tb::mp::StageChoiceName(PPCContext& ctx, uint8_t* base, int32_t row, bool short_name) {
  if (row < 0 || row > kLastStageRow || stage_rows_missing(base)) return 0;
  const MultiplayerStageRow& r = StageChoiceRow(base, row);
  return slots::TextById.Call(ctx, base, short_name ? r.short_name.get() : r.name.get());
}

TB_GUEST_SIGNED_FUNCTION(EnoughPlayersForGameType) {
  const int32_t count = match_count(ctx, base);
  const int32_t type = static_cast<int32_t>(Load32(base, kGameTypeIndex));
  uint32_t result = 0;
  if (type < 0 || type > 6) return result;  // no row: never enough
  // The result is not needed here: a row of zeroes has maximum 0, so a count above 0 fails the
  // next test by itself.
  game_types_missing(base);
  const auto& row = View<mp::GameTypeRow>(base, kGameTypeTable + kGameTypeRowBytes * static_cast<uint32_t>(type));
  if (row.maximum < count) return result;
  // With the fourth team byte at 1, type 6 needs four players whatever its row says: three players
  // give 0 even where the row's minimum is 2.
  const int32_t minimum = type == 6 && Load8(base, kPlayerTeams + 3) == 1 ? 4 : row.minimum;
  return count >= minimum ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(UpdateViewLayout) {
  const uint32_t slot = slots::PrimaryPlayerSlot.Call(ctx, base);
  const int32_t count = match_count(ctx, base);
  int32_t n = count;
  if (slots::NetMultiplayerFlagGet.Call(ctx, base) != 0 && option_bit(ctx, base, slot, kSingleViewBit) &&
      slots::NetFlagGet.Call(ctx, base) == 1) {
    // One view is the starting answer here; the full count comes back below if that player is
    // eliminated or the in-game counter is positive.
    n = 1;
    uint32_t object = 0;  // this machine's first player object
    netfront::EachNetPlayer(ctx, base, 1, [&](uint32_t, uint32_t o) { object = o; }, 2);
    if (object != 0) {
      const uint32_t player = slots::NetPlayerSettingGet.Call(ctx, base, object);
      if (slots::PlayerEliminatedCheck.Call(ctx, base, player) != 0 ||
          slots::InGameCounterPositive.Call(ctx, base) != 0)
        n = count;
    }
  }
  // Four players give 0, two give 1 or 2 by the split option, and a count forced to one gives 3.
  // The value travels in r11 because lobby_check runs before the store: what is stored is r11 as
  // that call leaves it.
  ctx.r11.s64 = n > 2 ? 0 : n == 2 ? (option_bit(ctx, base, slot, kVerticalSplitBit) ? 2 : 1) : 3;
  LobbyScreensCallsUp().lobby_check.Call(ctx, base);
  Store32(base, kViewLayout, ctx.r11.u32);
}

namespace {

bool stage_available(PPCContext& ctx, uint8_t* base, uint32_t r) {
  // The row is unsigned, so a negative one arrives as a large number and is refused here too.
  if (r > 14) return false;  // the table holds rows 0..14
  stage_rows_missing(base);
  const auto& row = View<mp::MultiplayerStageRow>(base, kMultiplayerStageTable + kStageRowBytes * r);
  if (row.present == 0) return false;
  if (row.max_players < match_count(ctx, base)) return false;
  // A key of -1 ends the test below before it could be passed on as a stage number. Modifier 75
  // lifts the completion demand, but not the presence and player limit tests above.
  const int32_t key = row.completion;
  return slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kAnyStageModifier) != 0 || key == -1 ||
         slots::StageCompletionAnyPlayer.Call(ctx, base, static_cast<uint32_t>(key), 0u) != 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StageAvailable, uint32_t arg1) { return stage_available(ctx, base, arg1) ? 1 : 0; }

TB_GUEST_SIGNED_FUNCTION(SavePrimaryPlayerSettings) {
  slots::StoreProfileSlot.Call(ctx, base, slots::ActiveProfileSlot.Call(ctx, base));
}

