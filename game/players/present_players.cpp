// The present players and the current one: how many the table holds, the
// current player's choice and its index, its viewport and factors, a
// player's place in the processing order and the player of a body object.
#include "players/player_record.h"
#include "players/present_players.h"
#include "game_audio/upper_calls.h"
#include "rex/logging.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(CountPlayers) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < kMaxLocalPlayers; ++i) n += PlayerRecordWord(base, i) != 0;
  return n;
}

// Network events hand in player numbers from peers: an index that names no
// present player is refused, so the current player never becomes a record
// the table does not hold (or a word past the table).
TB_GUEST_SIGNED_FUNCTION(SelectCurrentPlayer, uint32_t index) {
  if (index >= kMaxLocalPlayers || PlayerRecordWord(base, index) == 0) {
    rex::GetLogger("game")->warn("TBPLAYERS player {} is not present; the current player stays {}", static_cast<int32_t>(index),
                static_cast<int32_t>(Load32(base, kControlPlayerIndex)));
    return;
  }
  MakePlayerCurrent(base, index);
}

TB_GUEST_SIGNED_FUNCTION(GetCurrentPlayerIndex) { return static_cast<int32_t>(Load32(base, kControlPlayerIndex)); }

TB_GUEST_SIGNED_FUNCTION(SetPlayerViewportSize, uint32_t width, uint32_t height) {
  auto& player = CurrentPlayerRecord(base);
  player.view_width = static_cast<uint16_t>(width);
  player.view_height = static_cast<uint16_t>(height);
}

TB_GUEST_SIGNED_FUNCTION(SetPlayerViewportOrigin, uint32_t left, uint32_t top) {
  auto& player = CurrentPlayerRecord(base);
  player.view_left = static_cast<uint16_t>(left);
  player.view_top = static_cast<uint16_t>(top);
}

TB_GUEST_SIGNED_FUNCTION(SetCurrentPlayerFactor, double factor) {
  StoreF32(base, CurrentPlayerAddress(base) + kPlayerFactorA, static_cast<float>(factor));
}

TB_GUEST_SIGNED_FUNCTION(SetCurrentPlayerFactorB, double factor) {
  StoreF32(base, CurrentPlayerAddress(base) + kPlayerFactorB, static_cast<float>(factor));
}

TB_GUEST_SIGNED_FUNCTION(PlayerOrdinal, int32_t p) {
  uint32_t count = 0;
  for (uint32_t k = 0; k < kMaxLocalPlayers; ++k) {
    const int32_t e = static_cast<int32_t>(Load32(base, kPlayerOrder + 4 * k));
    if (e == p) break;
    // Order entries are always 0..3; anything else counts as absent.
    if (static_cast<uint32_t>(e) < kMaxLocalPlayers && PlayerRecordWord(base, e) != 0) ++count;
  }
  return count;
}

TB_GUEST_SIGNED_FUNCTION(FindPlayerIndexByObject, uint32_t object) {
  const int32_t n = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(kMaxLocalPlayers); ++i) {
    const uint32_t player = PlayerRecordWord(base, i);
    if (player != 0 && View<PlayerRecord>(base, player).body_object.get() == object) {
      return i;
    }
  }
  return -1;
}

namespace {
// The audio's listeners are the players present.
const tb::UpperRoutineFill fill_count_players{tb::AudioCallsUp().count_players, tb::slots::CountPlayers};
}  // namespace
