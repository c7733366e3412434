// HUD messages of a player's view, the blink-text phases, the stage clock,
// and the hold-flag words that the menu, the hit tint and the stage lists
// set while they hold the player.
#include "core_view/view.h"
#include "player_control/menu_text_draws.h"
#include "game_setup/game_setup.h"
#include "game_items/hands.h"
#include "player_control/player_control.h"
#include "players/present_players.h"
#include "player_control/pad_control.h"
#include "player_control/player_frame.h"
#include "players/player_record.h"
#include "players/item_tables.h"
#include "player_control/player_view.h"
#include "player_control/player_support_calls.h"
#include "player_control/hud_messages.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "active_objects/upper_calls.h"
#include "ai_commands/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;
namespace {

// Signed reading matters for the countdowns, where a value below 0 means expired.
int32_t S32(const uint8_t* base, uint32_t address) { return static_cast<int32_t>(Load32(base, address)); }

constexpr uint32_t kMessageColour = 0x646464FF;

}  // namespace

// Draws nothing while any bit of flag_word_c is set, while the message ticks are negative or
// during a pause. Otherwise it picks a text slot, measures the text, places it within the player's
// viewport and draws it.
TB_GUEST_SIGNED_FUNCTION(PlayerMessageDraw) {
  const PlayerRecord& p = CurrentPlayerRecord(base);
  if (p.flag_word_c != 0 || p.hud_message_ticks < 0 || p.pause_word != 0) return;
  uint32_t slot;
  if (slots::CountPlayers.Call(ctx, base) == 1) {
    // With one player the head word selects the slot, and an empty text ends the routine. With
    // several, the slot is the player's own index, which also replaces the head word.
    slot = Load32(base, frame::kMessageHead);
    if (Load16(base, frame::kMessageTexts + frame::kMessageSlotBytes * slot) == 0) return;
  } else {
    slot = slots::GetCurrentPlayerIndex.Call(ctx, base);
    Store32(base, frame::kMessageHead, slot);
  }
  const uint32_t text = frame::kMessageTexts + frame::kMessageSlotBytes * slot;
  const uint32_t style = Load32(base, frame::kMessageFonts + 4 * slot);

  // The measuring and drawing routines take guest addresses, so their words live on the guest
  // stack: two measured results at +0 and +4, then x and y at +8 and +12.
  GuestFrame frame(ctx, 16, 12);
  const uint32_t measures = frame.locals(), x_word = measures + 8, y_word = measures + 12;
  Store32(base, measures, 0);
  Store32(base, measures + 4, 0);
  if (Load32(base, kUnsetValue) == 0)
    NoteUnplacedZero(kUnsetValue, "kUnsetValue", "the HUD's messages are measured at their font's own size");
  slots::MeasureText.Call(ctx, base, measures, measures + 4, text, style, 0u, 0u, ImageFloat(base, kUnsetValue));
  const int32_t height = S32(base, measures);

  const uint32_t layout = slots::ReadFrontEndWord424.Call(ctx, base);
  const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const bool full_width = layout == 3 || layout == 1;
  const int32_t left = ViewportHalfWord(ctx, base, slots::ViewportOriginX);
  // Outside the full-width layouts an odd player index gets the smaller margin: with a left edge
  // of 320, player 1 starts at 330.
  const int32_t x = left + (full_width || index % 2 == 0 ? 30 : 10);
  int32_t y;
  if (full_width) {
    // Full-width views place the text up from the bottom edge. With origin 0, extent 480 and text
    // height 20, y is 480 - 40 - 20 = 420 when raised and 442 when not.
    const uint32_t item = slots::PlayerHandWord.Call(ctx, base, 1u);
    const bool raised = static_cast<uint32_t>(slots::ItemAmmoType.Call(ctx, base, static_cast<int32_t>(item))) != 0 ||
                        slots::GameFlagsAllClear.Call(ctx, base) != 0;
    y = ViewportHalfWord(ctx, base, slots::ViewportOriginY) + ViewportHalfWord(ctx, base, slots::ViewportExtentHeight) +
        (raised ? -40 : -18) - height;
  } else {
    // Other layouts place it near the top, and the inset applies to players 0 and 1 only. With
    // origin 0 and height 12, y is 4, or 12 with the inset.
    const int32_t inset = Load32(base, kMessageInsetWord) != 0 && index < 2 ? 8 : 0;
    y = ViewportHalfWord(ctx, base, slots::ViewportOriginY) + 16 + inset - height;
  }
  Store32(base, x_word, static_cast<uint32_t>(x));
  Store32(base, y_word, static_cast<uint32_t>(y));
  const uint32_t width = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t view_height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  slots::DrawMenuTextLines.Call(ctx, base, x_word, y_word, text, style, 0u, 0xFFFFFFFFu, kMessageColour, width,
                                view_height, 0u, 0u, 0xFFFFFFFFu);
}

// Clears the whole hold word, so a hold set by the hit tint or the menu goes too. The ticks must
// be -1 rather than 0, because PlayerMessageDraw still draws at 0. The texts themselves stay in
// their slots.
TB_GUEST_SIGNED_FUNCTION(ResetPlayerMessages) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  p.flag_word_c = 0;
  p.hud_message_ticks = -1;
  Store32(base, frame::kMessageCount, 0);
  Store32(base, frame::kMessageHead, 0);
}

// Runs a queue of at most two texts: phases counts those queued, index names the buffer in front,
// and ticks is the time that one has left. It stands still while a global hold bit or the pause
// word is set.
TB_GUEST_SIGNED_FUNCTION(BlinkTextTimerStep) {
  if (Load32(base, kGlobalPlayerFlags) != 0 || CurrentPlayerRecord(base).pause_word != 0) return;
  int32_t ticks = S32(base, kBlinkTextTicks);
  int32_t phases = S32(base, kBlinkTextPhases);
  if (ticks >= 0) {
    ticks -= S32(base, kFrameStep);
    if (ticks >= 0) {
      // A waiting second text shortens the present one: with 200 ticks left, the count drops to
      // 60.
      if (phases >= 2 && ticks > 60) ticks = 60;
      Store32(base, kBlinkTextTicks, static_cast<uint32_t>(ticks));
      return;
    }
    // The front text has run out: it leaves the queue and the other buffer takes its place.
    // Control then falls through, so a remaining text gets its time in the same step.
    Store32(base, kBlinkTextTicks, static_cast<uint32_t>(ticks));
    Store32(base, kBlinkTextPhases, static_cast<uint32_t>(--phases));
    Store32(base, kBlinkTextIndex, static_cast<uint32_t>((S32(base, kBlinkTextIndex) + 1) % 2));
  }
  // With an empty queue the ticks stay negative, and the timer idles until AiPlayerHelper adds a
  // text.
  if (phases <= 0) return;
  // The last text in the queue gets 240 ticks, one with another behind it only 60.
  Store32(base, kBlinkTextTicks, phases == 1 ? 240u : 60u);
}

TB_GUEST_SIGNED_FUNCTION(GetFrameStamp) { return Load32(base, kFrameStamp); }

TB_GUEST_FUNCTION(SetCurrentPlayerFlagsC) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  p.flag_word_c |= ctx.r3.u32;
  // Returns the whole word after the change, not just the bits passed in.
  ctx.r3.u64 = p.flag_word_c;
}

TB_GUEST_SIGNED_FUNCTION(ClearCurrentPlayerFlagsC, uint32_t flags) { CurrentPlayerRecord(base).flag_word_c &= ~flags; }

// This word is shared by all players, unlike flag_word_c, which belongs to one record.
TB_GUEST_SIGNED_FUNCTION(SetGlobalPlayerFlags, uint32_t flags) {
  const uint32_t word = Load32(base, kGlobalPlayerFlags) | flags;
  Store32(base, kGlobalPlayerFlags, word);
  return word;
}

TB_GUEST_SIGNED_FUNCTION(ClearGlobalPlayerFlags, uint32_t flags) {
  Store32(base, kGlobalPlayerFlags, Load32(base, kGlobalPlayerFlags) & ~flags);
}

// The argument is a delay from the present game time. Calling this again while the effect runs
// moves the next time and restarts the step count.
TB_GUEST_SIGNED_FUNCTION(StartTimedPlayerEffect, uint32_t arg1) {
  Store32(base, kTimedExplosionsOn, 1);
  Store32(base, kNextExplosionTime, Load32(base, kGameTime) + arg1);
  Store32(base, kExplosionStepCount, 0);
}

// Queues a text for BlinkTextTimerStep. When two are already queued, the new one is dropped
// without notice.
TB_GUEST_FUNCTION(AiPlayerHelper) {
  const uint32_t text = ctx.r3.u32;
  const int32_t phases = S32(base, kBlinkTextPhases);
  if (phases >= 2) return;
  // Picks the buffer behind the front one, so a text on show is not overwritten: index 1 with one
  // phase gives (1 + 1) % 2 = 0.
  const uint32_t slot = static_cast<uint32_t>((S32(base, kBlinkTextIndex) + phases) % 2);
  const uint32_t buffer = kBlinkTexts + kBlinkTextBytes * slot;
  uint32_t n = 0;
  // Copies at most 150 two-byte characters; a longer text is cut, and its terminator then lands at
  // byte 300.
  for (; n < 150; ++n) {
    const uint16_t c = Load16(base, text + 2 * n);
    if (c == 0) break;
    Store16(base, buffer + 2 * n, c);
  }
  Store16(base, buffer + 2 * n, 0);
  Store32(base, kBlinkTextPhases, static_cast<uint32_t>(phases + 1));
  Store16(base, buffer + 300, 0);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_ai_player_helper{tb::AiCommandsCallsUp().ai_player_helper, tb::slots::AiPlayerHelper};
// Nothing refers to these objects by name; constructing them at static initialisation is their
// whole use.
const tb::UpperRoutineFill fill_clear_current_player_flags_c{tb::AiCommandsCallsUp().clear_current_player_flags_c,
                                                             tb::slots::ClearCurrentPlayerFlagsC};
const tb::UpperRoutineFill fill_clear_global_player_flags{tb::AiCommandsCallsUp().clear_global_player_flags,
                                                          tb::slots::ClearGlobalPlayerFlags};
const tb::UpperRoutineFill fill_set_current_player_flags_c{tb::AiCommandsCallsUp().set_current_player_flags_c,
                                                           tb::slots::SetCurrentPlayerFlagsC};
const tb::UpperRoutineFill fill_set_global_player_flags{tb::AiCommandsCallsUp().set_global_player_flags,
                                                        tb::slots::SetGlobalPlayerFlags};
const tb::UpperRoutineFill fill_start_timed_player_effect{tb::ActiveObjectsCallsUp().start_timed_player_effect,
                                                          tb::slots::StartTimedPlayerEffect};
}  // namespace
