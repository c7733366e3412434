// The player table: the order the players are processed in each frame, the
// stage's player records, and the mode table's index that lives in the same
// block of globals (the present players and the current one are
// players/present_players.cpp's).
#include <algorithm>

#include "core_random/core_random.h"
#include "game_menus/front_end_lobby_calls.h"
#include "game_menus/player_records.h"
#include "game_menus/player_table.h"
#include "game_setup/game_setup.h"
#include "players/present_players.h"
#include "net_replication/net_replication.h"
#include "players/player_record.h"
#include "render_immediate/render_immediate.h"
#include "image_constants.h"
#include "net_transport/net_objects.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

// The index of the n-th present player in the processing order (the frame
// loop selects it), 0 when there are fewer.
TB_GUEST_SIGNED_FUNCTION(NthPresentPlayer, int32_t n) {
  for (uint32_t k = 0; k < kMaxLocalPlayers; ++k) {
    const uint32_t idx = Load32(base, kPlayerOrder + 4 * k);
    if (idx >= kMaxLocalPlayers || PlayerRecordWord(base, idx) == 0) continue;
    if (n == 0) {
      return idx;
    }
    --n;
  }
  return 0;
}

// Eight draws every call, also at the last position where the swap is a no-op.
TB_GUEST_SIGNED_FUNCTION(ShufflePlayerOrder) {
  for (uint32_t i = 0; i < kMaxLocalPlayers; ++i) Store32(base, kPlayerOrder + 4 * i, i);
  for (uint32_t i = 0; i < kMaxLocalPlayers; ++i) {
    const uint32_t x = RandomWord32(ctx, base);
    const uint32_t j = i + x % (kMaxLocalPlayers - i);
    const uint32_t a = Load32(base, kPlayerOrder + 4 * i);
    Store32(base, kPlayerOrder + 4 * i, Load32(base, kPlayerOrder + 4 * j));
    Store32(base, kPlayerOrder + 4 * j, a);
  }
}

TB_GUEST_SIGNED_FUNCTION(ResetPlayerStatFloats) {
  const float one = ImageFloat(base, kConstAD8);
  for (uint32_t i = 0; i < kMaxLocalPlayers; ++i) {
    StoreF32(base, PlayerStatsRecordAt(i) + kStatFloatA, one);
    StoreF32(base, PlayerStatsRecordAt(i) + kStatFloatB, one);
  }
}

TB_GUEST_SIGNED_FUNCTION(CurrentModeEntry) { return kModeTable + kModeEntrySize * Load32(base, kModeIndexWord); }
TB_GUEST_SIGNED_FUNCTION(CurrentModeItemSlots) {
  return Load32(base, kModeTable + kModeEntrySize * Load32(base, kModeIndexWord) + kModeItemSlotsField);
}
TB_GUEST_SIGNED_FUNCTION(ModeEntry, uint32_t mode) { return static_cast<uint32_t>(kModeTable + kModeEntrySize * mode); }
TB_GUEST_SIGNED_FUNCTION(GetModeIndex) { return static_cast<int32_t>(Load32(base, kModeIndexWord)); }
TB_GUEST_SIGNED_FUNCTION(SetModeIndex, uint32_t mode) { Store32(base, kModeIndexWord, mode); }

TB_GUEST_SIGNED_FUNCTION(ModeEntryAvailable, uint32_t mode) {
  const uint32_t entry = kModeTable + kModeEntrySize * mode;
  const bool network_kind = slots::NetworkKindCheck.Call(ctx, base) != 0;
  return (network_kind && Load8(base, entry + kModeEntryNetworkFlag) == 0) ? 0 : 1;
}

TB_GUEST_SIGNED_FUNCTION(PlayerWord480Check, uint32_t p) {
  const uint32_t player = p < kMaxLocalPlayers ? PlayerRecordWord(base, p) : 0;
  if (player == 0 || View<PlayerRecord>(base, player).death_state == 0) {
    return 0;
  }
  if (slots::IsNetworkGame.Call(ctx, base) == 0) {
    return 1;
  }
  if (static_cast<uint32_t>(slots::GetGameTypeIndex.Call(ctx, base)) != 1) {
    return 0;
  }
  const int32_t n = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  uint32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    sum += Load32(base, PlayerStatsRecordAt(i) + kStatKillsAgainst + 4 * p);
    if (sum > 1) {
      return 1;
    }
  }
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(NumberLocalPlayers) {
  const int32_t limit = static_cast<int32_t>(slots::FrontEndViewCount.Call(ctx, base));
  const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(slots::GetMatchPlayerCount.Call(ctx, base)));
  int32_t ordinal = 0;
  for (int32_t e = 0; e < count && e < static_cast<int32_t>(kMaxLocalPlayers); ++e) {
    const uint32_t state = slots::FindNetPlayerStateForPlayer.Call(ctx, base, static_cast<uint32_t>(e));
    bool local = limit >= count;
    if (!local && state != 0) local = slots::NetObjectIsLocal.Call(ctx, base, state) != 0;
    const uint32_t player = PlayerRecordWord(base, e);
    // A match player whose record is missing has nothing to number.
    if (player == 0) continue;
    Store32(base, player + kPlayerLocalOrdinal, local ? static_cast<uint32_t>(ordinal++) : 0xFFFFFFFFu);
  }
}

TB_GUEST_SIGNED_FUNCTION(BuildPlayerOrder, int32_t n) {
  for (uint32_t i = 0; i < kMaxLocalPlayers; ++i) Store32(base, kPlayerRecords + 4 * i, 0);
  Store32(base, kNextPlayerSerial, RandomWord32(ctx, base) & 0xFF);
  const int32_t made = n > 0 ? std::min<int32_t>(n, kMaxLocalPlayers) : 1;
  for (int32_t i = 0; i < made; ++i) slots::CreatePlayerRecord.Call(ctx, base, static_cast<uint32_t>(i));
  MakePlayerCurrent(base, 0);
  if (n > 0) {
    TB_CALL(NumberLocalPlayers);
    return;
  }
  auto& player = CurrentPlayerRecord(base);
  player.view_width = 640;
  player.view_height = 480;
  player.view_left = 0;
  player.view_top = 0;
}

// The quad core's last five words (the unread word, view, world, filter and
// address mode) follow the eight floats as positions 10..14 and are passed on
// as its positions 14..18.
TB_GUEST_SIGNED_FUNCTION(DrawIconQuad, uint32_t texture, float x, float y, float width, float height, float u0,
                         float v0, float u1, float v1, uint32_t unread, uint32_t view, uint32_t world, uint32_t filter,
                         uint32_t address_mode) {
  const float half = ImageFloat(base, kImageHalf);
  const float hw = width * half, hh = height * half;
  const float one = ImageFloat(base, kConstAD8);
  slots::DrawTexturedQuadCore.Call(ctx, base, texture, one, one, one, one, static_cast<float>(x - hw),
                                   static_cast<float>(y - hh), static_cast<float>(x + hw), static_cast<float>(y + hh),
                                   u0, v0, u1, v1, unread, view, world, filter, address_mode);
}

// The placed things' set-up reaches this through its interface.
const tb::UpperRoutineFill fill_current_mode_item_slots{tb::StageObjectsCallsUp().current_mode_item_slots,
                                                        tb::slots::CurrentModeItemSlots};
