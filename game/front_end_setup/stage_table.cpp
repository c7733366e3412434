// The stage table as the stage screens read it, and which difficulties the
// menu player may start on a stage.
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "game_menus/game_menus.h"
#include "render_text/text_bank.h"
#include "stage_words/game_state_words.h"

using namespace tb;

namespace {

constexpr uint32_t kDifficultyNames = 39955;
constexpr uint32_t kCompleted = 3;

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StageAvailableState, uint32_t progress) {
  const int32_t row = slots::StageRowForProgressIndex.Call(ctx, base, static_cast<int32_t>(progress));
  if (row < 0 || StageRowAt(base, static_cast<uint32_t>(row)).stage < 0) {
    return -1;
  }
  const uint32_t slot = slots::MenuPlayerSlot.Call(ctx, base);
  const bool q88 = slots::IsQ88ModeUnlocked.Call(ctx, base, slot) == 1 ||
                   slots::ReadQ88ModeOpen.Call(ctx, base) != 0;
  const bool modifiers = Load32(base, kModifierSwitch) != 0;
  for (int32_t d = q88 ? 3 : 2; d >= 0; --d) {
    const uint32_t menu_slot = slots::MenuPlayerSlot.Call(ctx, base);
    const uint32_t s =
        slots::StageCompletionState.Call(ctx, base, menu_slot, progress, static_cast<uint32_t>(d));
    // With modifiers only difficulties already completed may be played.
    if (modifiers ? s == kCompleted : s != 0) {
      return d;
    }
  }
  return -1;
}

TB_GUEST_SIGNED_FUNCTION(DifficultyNameText, uint32_t n) {
  return n <= 3 ? slots::TextById.Call(ctx, base, kDifficultyNames + n) : 0;
}
