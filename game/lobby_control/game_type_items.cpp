// The game types that hand one player a special item (2: item 88 with a
// counted hold time, 3: item 19) and the one that gives finishing places
// (1); a remote player's fatal hit and the drop of a dead holder's item.
#include <cmath>
#include <cstdint>
#include <limits>

#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "game_setup/game_setup.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "lobby_control/cycle_calls.h"
#include "net_records/net_player_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/thing_presence.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/inventory_sets.h"
#include "player_control/kill_notices.h"
#include "players/player_record.h"
#include "player_support/player_support.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/item_list_pages.h"
#include "net_records/net_player.h"
#include "matchmaking/net_player_objects.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "lobby_control/upper_calls.h"

using namespace tb;
using namespace tb::cycle;

namespace {

// Byte and word offsets inside a player's stats record. The place byte at 104 sits directly before
// the holder byte at 105, so a write wider than one byte to either would damage the other.
constexpr uint32_t kPlaceByte = 104, kHoldDisplayWord = 96;
constexpr uint32_t kHandArmed = 2, kHandArmedWithItem = 5;
constexpr uint8_t kPickupKind = 8;
constexpr uint32_t kPickupItemByte = 128;
// Bit 2, just above the two bits that a player index of 0..3 needs, so index and marker share one
// word: player 2 gives 2 | 4 = 6.
constexpr uint32_t kDropForLeftPlayer = 4;

// Truncation toward zero that saturates as the console's conversions do:
// NaN gives the most negative value.
template <typename T>
T saturate(float v) {
  if (std::isnan(v)) return std::numeric_limits<T>::min();
  // The int32_t maximum rounds up to 2147483648 as a float, so the comparison has to be >= to keep
  // exactly that value out of the cast below, where it would be undefined.
  if (v >= static_cast<float>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (v <= static_cast<float>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return static_cast<T>(v);
}


bool in_match(PPCContext& ctx, uint8_t* base) {
  return slots::IsNetworkGame.Call(ctx, base) != 0 &&
         static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) != kFrontEndStageNumber &&
         static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == kNetModeSession;
}

uint32_t game_type(PPCContext& ctx, uint8_t* base) { return static_cast<uint32_t>(slots::GetGameTypeIndex.Call(ctx,
                                                                                                               base)); }

// The holder property of a network player, 0 when it has no holder object.
uint32_t holder(const uint8_t* base, uint32_t o) {
  const uint32_t h = View<NetRecord>(base, o).property_list.get();
  return h != 0 ? h + kHolderProperty : 0;
}
uint32_t holder_value(PPCContext& ctx, uint8_t* base, uint32_t o) {
  const uint32_t h = holder(base, o);
  return h != 0 ? Value(ctx, base, h) & 0xFF : 0;
}

// A player index from the object, checked against the four stats records.
bool index_of(PPCContext& ctx, uint8_t* base, uint32_t o, uint32_t& i) {
  // i is written even when the result is false, and may then lie past the four records; callers
  // must test the result before using it as an index.
  i = PlayerIndexOf(ctx, base, o);
  return i < kNetPlayers;
}

// Followers copy the replicated holder value into their own stats record. The host skips this,
// because hand_over writes its byte directly.
void mirror_holder(PPCContext& ctx, uint8_t* base, uint32_t o) {
  uint32_t i;
  if (index_of(ctx, base, o, i)) Store8(base, PlayerStatsRecordAt(i) + kHolderByte, static_cast<uint8_t>(holder_value(ctx, base, o)));
}

// The host's hand-over: a player whose watched value changed becomes the
// holder when nobody holds yet (tested on `held`).
void hand_over(PPCContext& ctx, uint8_t* base, uint32_t o, uint32_t held, bool& seen) {
  // The watched property and its copy work as a change detector on their low bytes: watched 3
  // against copy 2 is a new event, and once the copy is 3 the same event is not taken again.
  const uint32_t a = Value(ctx, base, o + kWatchedProperty) & 0xFF;
  const uint32_t b = Value(ctx, base, o + kWatchedCopyProperty) & 0xFF;
  if (a == b) return;
  uint32_t i;
  // seen is shared by the whole walk over the players, so when two of them changed in the same
  // step only the first one visited becomes holder. index_of stands last because i is valid only
  // once it has succeeded.
  if ((Value(ctx, base, held) & 0xFF) != 1 && !seen && index_of(ctx, base, o, i)) {
    Store8(base, PlayerStatsRecordAt(i) + kHolderByte, 1);
    if (const uint32_t h = holder(base, o)) slots::PropertySetInt8.Call(ctx, base, h, 1u);
    seen = true;
  }
  // The change is acknowledged even when no hand-over took place. Otherwise a change made while
  // somebody else held the item would stay pending and fire later.
  slots::PropertySetUInt8.Call(ctx, base, o + kWatchedCopyProperty, Value(ctx, base, o + kWatchedProperty));
}

// Both item steps call this from inside as_player_of, with the receiving player selected. An entry
// text is shown whether or not the item was accepted; the object message is the fallback and needs
// a successful give.
void equip(PPCContext& ctx, uint8_t* base, uint32_t item) {
  slots::PlayItemSound.Call(ctx, base, static_cast<int32_t>(item));
  const bool given = slots::GiveInventoryItem.Call(ctx, base, item) != 0;
  const uint32_t text = slots::LookupEntryText.Call(ctx, base, item);
  if (text != 0)
    slots::ShowOnScreenMessage.Call(ctx, base, text);
  else if (given)
    slots::ShowObjectMessage.Call(ctx, base, item);
}

// Every pick-up of the item leaves the world, and the peers hear of it.
void clear_pickups(PPCContext& ctx, uint8_t* base, uint32_t item) {
  uint32_t r = slots::ActiveListTail.Call(ctx, base);
  while (r != 0) {
    const auto& p = View<PositionRecord>(base, r);
    const uint32_t o = p.owner;
    // A record with neither id set is left in the world, since there would be no id to name it by
    // in the message to the peers.
    const bool valid60 = p.net_a >= 0, valid56 = p.net_id >= 0;
    if (o == 0 || View<ObjectRecord>(base, o).kind != kPickupKind || Load8(base, o + kPickupItemByte) != item ||
        !(valid60 || valid56)) {
      r = p.previous;
      continue;
    }
    slots::RemoveObject.Call(ctx, base, o, 0u, View<ObjectRecord>(base, o).flag_byte & 4u);
    // The kind tells the receiver which of the two id fields the number comes from: 1 for net_a, 0
    // for net_id. net_a wins when both are set.
    const uint32_t kind = valid60 ? 1 : 0;
    const uint32_t id = static_cast<uint32_t>(valid60 ? p.net_a.get() : p.net_id.get());
    slots::NetEventSendB.Call(ctx, base, id, kind);
    // The link has to be read before the record is taken off the list and released below;
    // afterwards r can no longer be relied on to continue the walk.
    const uint32_t next = View<PositionRecord>(base, r).previous;
    slots::UpdatePositionRooms.Call(ctx, base, r);
    slots::ActiveListRemove.Call(ctx, base, r);
    slots::ClearPositionFlag4.Call(ctx, base, r);
    slots::ReleasePosition.Call(ctx, base, r);
    r = next;
  }
}

// Makes the player named by the object's player-index property current for
// f; an index past the four players is passed over.
template <typename F>
void as_player_of(PPCContext& ctx, uint8_t* base, uint32_t o, F&& f) {
  const uint32_t saved = slots::GetCurrentPlayerIndex.Call(ctx, base);
  Value(ctx, base, o + kPlayerIndexProperty);
  const uint32_t player = Value(ctx, base, o + kPlayerIndexProperty) & 0xFF;
  // Leaving here needs no restore, because the selection has not been changed yet. A return inside
  // f leaves only f, so the saved player is still selected again afterwards.
  if (player >= kNetPlayers) return;
  slots::SelectCurrentPlayer.Call(ctx, base, player);
  f();
  slots::SelectCurrentPlayer.Call(ctx, base, saved);
}

uint32_t current_player(const uint8_t* base) { return CurrentPlayerAddress(base); }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(GameType3ItemStep) {
  if (!in_match(ctx, base) || game_type(ctx, base) != 3) return;
  const bool host = IsHost(ctx, base);
  bool seen = false;
  ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) {
    if (!host) mirror_holder(ctx, base, o);
    // This pass has to finish over all players before the host hands anything out. Done in a
    // single walk, an early player could become holder before a later, existing holder was
    // noticed.
    if ((Value(ctx, base, o + kItem19Property) & 0xFF) == 1) seen = true;
  });
  if (host)
    ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) { hand_over(ctx, base, o, o + kItem19Property, seen); });
  // Each console equips only its own players. The item test inside makes this happen once per
  // possession although the step runs repeatedly, and the pick-ups are cleared only together with
  // that hand-out.
  ForEachNetPlayer(ctx, base, kLocalPlayers, [&](uint32_t o) {
    if ((Value(ctx, base, o + kItem19Property) & 0xFF) != 1) return;
    as_player_of(ctx, base, o, [&] {
      if (slots::PlayerHasItem19.Call(ctx, base) != 0) return;
      equip(ctx, base, kItemGameType3);
      clear_pickups(ctx, base, kItemGameType3);
    });
  });
}

TB_GUEST_SIGNED_FUNCTION(GameType2ItemStep, float dt) {
  if (!in_match(ctx, base) || game_type(ctx, base) != 2) return;
  const bool host = IsHost(ctx, base);
  const uint32_t lobby = Lobby(base);
  const float ka = ImageFloat(base, kHoldDisplayScale), kb = ImageFloat(base, kHoldRebuildScale);
  const float kc = ImageFloat(base, kHoldPublishScale);
  bool seen = false;
  ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) {
    if (!host) mirror_holder(ctx, base, o);
    uint32_t i;
    // Unlike game type 3, the existing holder is found through the stats byte, which a follower
    // has just refreshed from the property and which the host sets in hand_over.
    if (index_of(ctx, base, o, i) && Load8(base, PlayerStatsRecordAt(i) + kHolderByte) == 1) seen = true;
  });
  if (!host && lobby != 0) {
    for (uint32_t i = 0; i < kNetPlayers; ++i) {
      const uint32_t v = Value(ctx, base, lobby + kHoldTimeProperties + kLobbyPropertyStride * i);
      Store32(base, kHoldTimeValues + 4 * i, v);
      const float accum = static_cast<float>(v) * kb;
      // A follower never counts time itself: its accumulator is overwritten with the value rebuilt
      // from the host's published word, and the display word is derived from that.
      StoreF32(base, kHoldTimeAccums + 4 * i, accum);
      Store32(base, PlayerStatsRecordAt(i) + kHoldDisplayWord, static_cast<uint32_t>(saturate<int32_t>(accum * ka)));
    }
  }
  if (host) {
    ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) {
      uint32_t i;
      const bool known = index_of(ctx, base, o, i);
      // Without a holder object the hand-over is not tried at all, so the watched change stays
      // unacknowledged and can still be taken in a later step.
      if (const uint32_t h = holder(base, o)) hand_over(ctx, base, o, h, seen);
      if (!known) return;
      float accum = LoadF32(base, kHoldTimeAccums + 4 * i);
      // Read after hand_over, so a player who has just become holder is credited with this step's
      // dt already. Time stands still in lobby states 9 to 11.
      if (Load8(base, PlayerStatsRecordAt(i) + kHolderByte) == 1 && slots::LobbyStateIs9To11.Call(ctx, base) == 0) {
        accum += dt;
        StoreF32(base, kHoldTimeAccums + 4 * i, accum);
      }
      // Converting through 64 bits keeps results from 2147483648 up to the unsigned 32-bit limit
      // intact; a direct int32_t conversion would clamp them.
      const uint32_t value = static_cast<uint32_t>(saturate<int64_t>(accum * kc));
      Store32(base, kHoldTimeValues + 4 * i, value);
      // The host shows the time rebuilt from the truncated word, not its finer accumulator, so its
      // display follows the same arithmetic the followers apply to the published value.
      const float shown = static_cast<float>(value) * kb;
      Store32(base, PlayerStatsRecordAt(i) + kHoldDisplayWord, static_cast<uint32_t>(saturate<int32_t>(shown * ka)));
      // Each player has a separate stamp, and the unsigned difference stays right when the clock
      // wraps. With a stamp of 5000, a clock of 6000 does not publish yet and 6001 does.
      if (Now(ctx, base) - Load32(base, kHoldTimeStamps + 4 * i) > kHoldTimePublishMs) {
        Store32(base, kHoldTimeStamps + 4 * i, Now(ctx, base));
        if (lobby != 0)
          slots::PropertySetUInt32.Call(ctx, base, lobby + kHoldTimeProperties + kLobbyPropertyStride * i, value);
      }
    });
  }
  ForEachNetPlayer(ctx, base, kLocalPlayers, [&](uint32_t o) {
    if (holder_value(ctx, base, o) != 1) return;
    as_player_of(ctx, base, o, [&] {
      const uint32_t record = current_player(base);
      if (slots::PlayerHasItem88Free.Call(ctx, base) == 0 && record != 0 &&
          View<PlayerRecord>(base, record).death_state == 0) {
        equip(ctx, base, kItemGameType2);
        clear_pickups(ctx, base, kItemGameType2);
      }
      // Tested in every step, not just after the hand-out, so the action is started again whenever
      // hand 0 turns out to carry something else.
      if (slots::PlayerHandWord.Call(ctx, base, 0u) != kItemGameType2) {
        slots::HandStartAction.Call(ctx, base, 0u, kItemGameType2);
        // The state is looked at after the action was started, and only state 2 is turned into 5;
        // other hand states are left as they are.
        if (record != 0 && View<PlayerRecord>(base, record).hands[0].state == kHandArmed)
          View<PlayerRecord>(base, record).hands[0].state = kHandArmedWithItem;
      }
    });
  });
}

TB_GUEST_SIGNED_FUNCTION(GameType1PlaceStep) {
  if (!in_match(ctx, base) || game_type(ctx, base) != 1 || !IsHost(ctx, base)) return;
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)), kNetPlayers);
  for (int32_t i = 0; i < n; ++i) {
    int32_t total = 0, alive = 0;
    for (int32_t j = 0; j < n; ++j) {
      // Adds up column i of the tally: word i in the record of each player j. Words of 0, 1, 0 and
      // 1 give a total of 2, which is enough for a place.
      total += static_cast<int32_t>(Load32(base, PlayerStatsRecordAt(j) + kTallyWords + 4 * i));
      const uint32_t p = PlayerRecordAt(base, j);
      if (p != 0 && View<PlayerRecord>(base, p).death_state == 0) ++alive;
    }
    // Places are handed out from the back: with three players still alive the place is 3 + 1 = 4.
    // The result is at least 1, so zero can mean "no place yet", and a place once written is kept.
    if (total >= 2 && Load8(base, PlayerStatsRecordAt(i) + kPlaceByte) == 0)
      Store8(base, PlayerStatsRecordAt(i) + kPlaceByte, static_cast<uint8_t>(alive + 1));
  }
  ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) {
    uint32_t i;
    if (index_of(ctx, base, o, i))
      slots::PropertySetUInt8.Call(ctx, base, o + kPlaceProperty, Load8(base, PlayerStatsRecordAt(i) + kPlaceByte));
  });
}

TB_GUEST_SIGNED_FUNCTION(RemotePlayerHitApply, uint32_t o) {
  uint32_t i;
  if (!index_of(ctx, base, o, i)) return;
  const uint32_t p = PlayerRecordAt(base, i);
  // A player whose death_state is already non-zero is passed over, so neither the drop request nor
  // the death is started for them here.
  if (p == 0 || View<PlayerRecord>(base, p).death_state != 0) return;
  if (slots::NetObjectIsRemote.Call(ctx, base, o) == 0) return;
  const uint32_t saved = slots::GetCurrentPlayerIndex.Call(ctx, base);
  slots::SelectCurrentPlayer.Call(ctx, base, i);
  const uint32_t type = game_type(ctx, base);
  // The holder value is read before PlayerDeath runs. The drop is only noted as a pending byte
  // here; ItemDropRequestsStep carries it out on the host.
  const bool holds = holder_value(ctx, base, o) != 0;
  if (type == 2 && holds) Store8(base, kItemDropPending88 + i, 1);
  if (type == 3 && holds) Store8(base, kItemDropPending19 + i, 1);
  if (const uint32_t record = current_player(base)) {
    auto& r = View<PlayerRecord>(base, record);
    // The same image constant serves as zero in the motion profile. Both words are set before
    // PlayerDeath is called, while the hit player is still the selected one.
    r.health = ImageFloat(base, kConstA80);
    r.armour = ImageFloat(base, kConstA80);
  }
  TB_CALL(PlayerDeath);
  slots::SelectCurrentPlayer.Call(ctx, base, saved);
}

TB_GUEST_SIGNED_FUNCTION(ItemDropRequestsStep) {
  if (!IsHost(ctx, base) || static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) != kNetModeSession) return;
  for (uint32_t i = 0; i < kNetPlayers; ++i) {
    for (auto [table, item] : {std::pair{kItemDropPending88, kItemGameType2}, std::pair{kItemDropPending19, kItemGameType3}}) {
      // A request whose player query still answers non-zero keeps its byte and is tried again in
      // the next step.
      if (Load8(base, table + i) == 0 || slots::NetPlayerTeamQuery.Call(ctx, base, i) != 0) continue;
      slots::ApplyRemoteObjectEvent.Call(ctx, base, i | kDropForLeftPlayer, static_cast<int32_t>(item));
      LobbyCallsUp().net_event_send_a.Call(ctx, base, i | kDropForLeftPlayer, item);
      // Cleared only after the drop was applied locally and sent to the peers, so each request is
      // carried out once.
      Store8(base, table + i, 0);
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(HoldTimeTablesClear) {
  // The value, accumulator and stamp tables lie back to back, four words each, so one run of 12
  // words clears them all; a zero word is also the float 0. The bound is exact: the lobby control
  // record begins at the very next word.
  for (uint32_t a = kHoldTimeValues; a <= kHoldTimeStamps + 12; a += 4) Store32(base, a, 0);
}
