// The front end's state words: their start values, the screen history, the
// network kind check, the current mode row and the names of the players' items.
#include "ai_commands/ai_commands.h"
#include "front_end_setup/front_end_setup.h"
#include "players/profile_progress.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "net_transport/net_transport.h"
#include "player_support/player_support.h"
#include "render_draw/render_draw.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"

using namespace tb;

namespace {

// Gives the front end's state words their start values and answers short queries about them. The
// screen history is a fixed-length array in which a zero word marks an empty slot:
// ClearScreenHistory zeroes it and three queries read it. InitFrontEndState does not touch the
// history, so the two resets are independent.
constexpr uint32_t kSetupRowBytes = 12;

}  // namespace

// The choice byte is read only when the multiplayer flag is 2; any non-zero byte then counts as
// yes.
TB_GUEST_SIGNED_FUNCTION(NetworkKindCheck) {
  const bool kind = slots::NetMultiplayerFlagGet.Call(ctx, base) == 2;
  return kind && Load8(base, kYesNoChoice) != 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(CurrentModeRowValue) {
  // Rows are 12 bytes and the value is the second word, so mode index 3 reads at offset 40. The
  // index is not range-checked.
  return LoadS32(base, kModeRows + kSetupRowBytes * Load32(base, kModeIndexWord) + 4);
}

TB_GUEST_SIGNED_FUNCTION(PlayerItemName, uint32_t player, uint32_t slot) {
  // Each player owns two adjacent words, so slot must be 0 or 1: player 2, slot 1 reads word 5, at
  // offset 20.
  const uint32_t code = Load32(base, kPlayerCarryPairs + 4 * (2 * player + slot));
  return slots::ItemNameText.Call(ctx, base, code);
}

TB_GUEST_SIGNED_FUNCTION(ClearScreenHistory) {
  for (uint32_t i = 0; i < kScreenHistoryLength; ++i) Store32(base, kScreenHistory + 4 * i, 0);
}

TB_GUEST_SIGNED_FUNCTION(ScreenHistoryContains, uint32_t screen) {
  uint32_t found = 0;
  // Empty slots are compared too, so asking for screen 0 answers 1 whenever a slot is empty.
  for (uint32_t i = 0; i < kScreenHistoryLength; ++i)
    if (Load32(base, kScreenHistory + 4 * i) == screen) found = 1;
  return found;
}

TB_GUEST_SIGNED_FUNCTION(ScreenHistoryDistance, uint32_t screen) {
  int32_t n = -1;
  for (uint32_t i = 0; i < kScreenHistoryLength; ++i) {
    const uint32_t word = Load32(base, kScreenHistory + 4 * i);
    if (word == 0) break;
    // Each match restarts the count, so the distance is from the last occurrence. With history 4,
    // 7, 4, 9, 0, screen 4 gives 1, screen 9 gives 0 and an absent screen gives -1.
    if (word == screen) n = 0;
    else if (n >= 0) ++n;
  }
  return n;
}

TB_GUEST_SIGNED_FUNCTION(ScreenHistoryDepth) {
  uint32_t n = 0;
  while (n < kScreenHistoryLength && Load32(base, kScreenHistory + 4 * n) != 0) ++n;
  // A history with no zero word answers 0, the same as an empty one.
  return n == kScreenHistoryLength ? 0 : n;
}

TB_GUEST_SIGNED_FUNCTION(InitFrontEndState) {
  Store32(base, kQ88Rate4, ImageWord(base, kConstA80));
  for (uint32_t rate : {kQ88Rate1, kQ88Rate2, kQ88Rate3}) Store32(base, rate, ImageWord(base, kConstAD8));
  Store32(base, draw::kCurrentScreen, static_cast<uint32_t>(-1));
  Store32(base, kJumpScreen, 1);
  Store32(base, kRequestedScreen, static_cast<uint32_t>(-1));
  Store32(base, kScreenTicks, 0);
  // -1 keeps these apart from index 0, which is a real index.
  for (uint32_t word : {kSelectedStage, kSelectedStageRow, kSelectedDifficulty})
    Store32(base, word, static_cast<uint32_t>(-1));
  for (uint32_t word : {kFrontEndWord102C, kScreen06Word, kScreen06CursorPoint, kQuitToFrontEnd, kScreen01Word})
    Store32(base, word, 0);
  Store32(base, kTitleScreensWord, 1);
  Store32(base, kFirstScreensWord, 0);
  Store32(base, kMenuMusicRestart, 1);
  for (uint32_t i = 0; i < 5; ++i) Store32(base, kShowcaseWords + 4 * i, 0);
  Store32(base, kShowcaseWords + 24, 0);
  // Body 5 and head 78 are a pair the showcase can pick; each is loaded with the same second
  // argument the showcase entry uses for bodies and heads.
  slots::EnsureBodyModelLoaded.Call(ctx, base, 5, kConst3680);
  slots::EnsureBodyModelLoaded.Call(ctx, base, 78, kConst3BD0);
  slots::AssetLoadOnce.Call(ctx, base, 277);
  slots::AssetLoadOnce.Call(ctx, base, 319);
}
