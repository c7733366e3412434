// The Activate operations of the items that are not value items: flags,
// switches, links, modifiers, body and model overrides, the sound and stage
// steps, and the single actions.
#include "debug_menu/debug_menu.h"
#include "front_end_setup/front_end_setup.h"
#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "game_menus/modifiers.h"
#include "players/option_bits.h"
#include "image_constants.h"
#include "rex/logging.h"
#include "stage_objects/setup_records.h"
#include "world_geometry/world_geometry.h"
#include "game_pads/pads.h"
#include "stage_words/game_state_words.h"

namespace tb {
namespace {

constexpr uint32_t kSoundLine = 199;
constexpr uint32_t kCompletionStages = 20;
constexpr uint32_t kNoTime = 99999999;
constexpr uint32_t kStatusNameMax = kDebugMenuStatusUnits - 1;

// Choosing the row already held in the word stores 0xFFFFFFFF (-1, no override); choosing another
// row replaces it. With 5 stored, row 5 gives -1 and row 7 gives 7, so one word can hold only one
// override at a time.
void flip_row(uint8_t* base, uint32_t word, int32_t row) {
  Store32(base, word, static_cast<int32_t>(Load32(base, word)) == row ? 0xFFFFFFFFu : static_cast<uint32_t>(row));
}

// The signed comparison matters: an id of -1 fails the first test instead of passing as a huge
// index. With a count of 0, no id is in range.
bool sound_in_range(const uint8_t* base, int32_t id) {
  return id >= 0 && id < static_cast<int32_t>(Load32(base, kEffectSoundCount));
}

// Walks stages 0 to 19 and passes over those whose state is already 3 at tested_difficulty. That
// argument only selects stages; the record is made with 3 either way. With first_only the walk
// ends after one record, and if every stage is passed over nothing is written.
void complete_stages(PPCContext& ctx, uint8_t* base, uint32_t tested_difficulty, bool first_only) {
  for (uint32_t stage = 0; stage < kCompletionStages; ++stage) {
    const uint32_t slot = slots::MenuPlayerSlot.Call(ctx, base);
    if (slots::StageCompletionState.Call(ctx, base, slot, stage, tested_difficulty) == 3) continue;
    slots::RecordStageCompletion.Call(ctx, base, slots::MenuPlayerSlot.Call(ctx, base), stage, 3u, kNoTime);
    if (first_only) return;
  }
}

}  // namespace
}  // namespace tb

// Does nothing, but gives an operations table, whose entries are called by address, a real routine
// to hold.
TB_GUEST_SIGNED_FUNCTION(DebugMenuItemNoUpdate) {}

TB_GUEST_SIGNED_FUNCTION(DebugMenuToggleItemActivate, uint32_t item) {
  const uint32_t flag = View<DebugMenuToggleItem>(base, item).flag;
  // Any nonzero byte counts as on and becomes 0, so the flag holds just 0 or 1 afterwards.
  Store8(base, flag, Load8(base, flag) == 0 ? 1 : 0);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuCallbackItemActivate, uint32_t item) {
  auto& c = View<DebugMenuCallbackItem>(base, item);
  c.state = c.state == 0 ? 1 : 0;
  // The state is flipped before the call, so a routine that reads the item sees the new state.
  CallRoutine(ctx, base, c.state == 1 ? uint32_t(c.on) : uint32_t(c.off), {item});
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuLinkItemActivate, uint32_t item) {
  const uint32_t target = View<DebugMenuLinkItem>(base, item).target;
  // The back link must be stored before the current page changes; in the other order the target
  // would name itself as its own back page. Entering the page from elsewhere overwrites the link.
  View<DebugMenuPage>(base, target).back = Load32(base, kDebugMenuCurrentPage);
  Store32(base, kDebugMenuCurrentPage, target);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuModifierItemActivate, uint32_t item) {
  const uint32_t code = View<DebugMenuModifierItem>(base, item).code;
  // The game is asked on each activation, since the item keeps no state of its own, so a modifier
  // changed elsewhere is still switched the right way.
  const bool active = slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, code) != 0;
  if (active) slots::RevertModifier.Call(ctx, base, code);
  else slots::ApplyModifier.Call(ctx, base, code);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuBodyItemActivate, uint32_t item) {
  flip_row(base, kBodyOverrideRow, View<DebugMenuRowItem>(base, item).row);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuModelItemActivate, uint32_t item) {
  flip_row(base, kCarriedModelOverride, View<DebugMenuRowItem>(base, item).row);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuSoundStep, uint32_t item) {
  const int32_t count = static_cast<int32_t>(Load32(base, kEffectSoundCount));
  int32_t id = static_cast<int32_t>(Load32(base, kDebugMenuSoundId)) + View<DebugMenuStepItem>(base, item).step;
  // Passing either end lands on the opposite end and drops the remainder. With 10 sounds, id 8 and
  // step 5 give 13, which becomes 0, not 3; id 2 and step -5 give -3, which becomes 9.
  if (id > count - 1) {
    id = 0;
  } else if (id < 0) {
    id = count - 1;
  }
  Store32(base, kDebugMenuSoundId, static_cast<uint32_t>(id));
  slots::DebugMenuShowSoundName.Call(ctx, base, id);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuPlaySelectedSound) {
  const int32_t id = static_cast<int32_t>(Load32(base, kDebugMenuSoundId));
  // The bank's cue table holds the ids 0 .. count - 1 only.
  if (sound_in_range(base, id)) {
    slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), static_cast<uint32_t>(id),
                                static_cast<uint32_t>(0), Load32(base, kEffectsBankWord),
               kDebugMenuSoundSource, kSoundLine);
  } else {
    rex::GetLogger("game")->warn("Debug menu: sound {} is outside the {} sound ids; not played", id,
                                 static_cast<int32_t>(Load32(base, kEffectSoundCount)));
  }
  // The status text is refreshed even when the sound was refused, so the user still sees the
  // selected number.
  slots::DebugMenuShowSoundName.Call(ctx, base, id);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuShowSoundName, int32_t id) {
  // An id out of range never reaches the table of 4-byte name addresses. It yields 0, as an empty
  // entry does, and both fall back to the number.
  const uint32_t name = sound_in_range(base, id) ? Load32(base, kEffectCueNames + 4 * static_cast<uint32_t>(id)) : 0;
  if (name != 0) {
    // The buffer holds 49 characters and the terminator; a longer name is cut.
    uint32_t n = 0;
    for (; n < kStatusNameMax; ++n) {
      const uint8_t c = Load8(base, name + n);
      if (c == 0) break;
      // Each 8-bit character is widened to one 16-bit unit, hence the doubled offset.
      Store16(base, kDebugMenuStatusBuffer + 2 * n, c);
    }
    Store16(base, kDebugMenuStatusBuffer + 2 * n, 0);
  } else {
    CallGuest(ctx, base, slots::FormatText,
              {kDebugMenuStatusBuffer, kDebugMenuStatusUnits, kDebugMenuSoundNumberFormat, static_cast<uint32_t>(id)});
  }
  StoreF32(base, kDebugMenuStatusTime, ImageFloat(base, kImageTwo));
  Store32(base, kDebugMenuStatusText, kDebugMenuStatusBuffer);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuStageStep, uint32_t item) {
  slots::DebugStepStage.Call(ctx, base, static_cast<int32_t>(View<DebugMenuStepItem>(base, item).step));
  Store8(base, kDebugMenuOpenByte, 0);
  // Clearing the open byte is not enough on its own: the input step that called this item is still
  // running and consults this flag when it finishes.
  g_debug_menu_closed_by_item = true;
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuCompleteAllStages) { complete_stages(ctx, base, 3, false); }

TB_GUEST_SIGNED_FUNCTION(DebugMenuCompleteNextStage) { complete_stages(ctx, base, 2, true); }

TB_GUEST_SIGNED_FUNCTION(DebugMenuToggleFreeCamera) {
  // The direction comes from the game's own word at each press, so no copy here can fall out of
  // step.
  if (slots::ReadWordDEDBC4.Call(ctx, base) != 0) {
    slots::DebugModeWordsOff.Call(ctx, base);
  } else {
    TB_CALL(DebugModeWordsOn);
  }
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuRestartAudio) { TB_CALL(AudioRestart); }

// These switch routines store fixed values instead of flipping, so a repeated call changes
// nothing; the callback item's state decides which of a pair runs.
TB_GUEST_SIGNED_FUNCTION(NetDebugSwitchAOn) { Store8(base, kNetDebugSwitchA, 1); }
TB_GUEST_SIGNED_FUNCTION(NetDebugSwitchAOff) { Store8(base, kNetDebugSwitchA, 0); }
TB_GUEST_SIGNED_FUNCTION(NetDebugSwitchCOn) { Store8(base, kNetDebugSwitchC, 1); }
TB_GUEST_SIGNED_FUNCTION(NetDebugSwitchCOff) { Store8(base, kNetDebugSwitchC, 0); }
TB_GUEST_SIGNED_FUNCTION(NetDebugSwitchBOn) { Store8(base, kNetDebugSwitchB, 1); }
TB_GUEST_SIGNED_FUNCTION(NetDebugSwitchBOff) { Store8(base, kNetDebugSwitchB, 0); }
