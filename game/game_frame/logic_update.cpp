// The game logic step of one frame: the clock, the modifiers of a stage's
// first frame, the match rules, the match timers and the per-frame steps of
// the front end or of the world.
#include "active_objects/active_objects.h"
#include "active_objects/pending_entries.h"
#include "effects/effects.h"
#include "effects/glass.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "game_menus/modifiers.h"
#include "game_menus/pause_menu.h"
#include "players/present_players.h"
#include "render_draw/render_draw.h"
#include "game_frame/game_frame.h"
#include "render_text/text_bank.h"
#include "net_transport/net_transport.h"
#include "player_support/player_support.h"
#include "players/player_record.h"
#include "render_text/render_text.h"
#include "game_state.h"
#include "image_constants.h"
#include "player_control/scene_steps.h"
#include "player_control/match_state_words.h"
#include "player_control/kill_notices.h"
#include "stage_words/game_state_words.h"

namespace {

using namespace tb;
// Moves the game on by one logic step. The clock goes first and stores its step in guest memory,
// where the match rules and the match timers read it back. The rules run only outside the front
// end and with at least two players, and they work on the match time from before this frame,
// because the match timers advance after them. The modifier start-up needs the same order, since
// it knows a stage's first advancing frame by a match time still at zero. The frame ends with
// either the front end's update or the world steps.
int32_t load_s32(uint8_t* base, uint32_t address) {
  return static_cast<int32_t>(Load32(base, address));
}

bool is_dead(uint8_t* base, uint32_t player) {
  return View<PlayerRecord>(base, player).death_state != 0;
}

// A death sequence has settled once both its stages have run and its float
// has come down below the game's zero.
bool death_settled(uint8_t* base, uint32_t player) {
  const auto& p = View<PlayerRecord>(base, player);
  // The comparison is strict, so a duration equal to the constant does not count as settled yet.
  return p.death_view_finished != 0 && p.death_fade_started != 0 && p.tint_fade_duration < ImageFloat(base, kConstA80);
}

// Wrapping tick sums, as the guest's 32-bit adds.
int32_t add_ticks(int32_t a, int32_t b) {
  // Adding as unsigned makes an overflow wrap, where a signed overflow would be undefined in C++:
  // 0x7FFFFFFF plus 1 gives the lowest negative value.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Returns the ticks this frame advances and stores them as an integer and as floats. On a held
// frame the step is zero, and that zero is stored too, so later readers do not see the step of an
// earlier frame.
int32_t advance_clock(PPCContext& ctx, uint8_t* base) {
  int32_t step = 0;
  if (Load32(base, kPauseWord) == 0 && slots::ReadWord3063EC.Call(ctx, base) == 0) {
    step = load_s32(base, kFrameTicks);
    // Counts frames that were not held, even if kFrameTicks itself was zero.
    Store32(base, kRunFrameCount, Load32(base, kRunFrameCount) + 1);
  }
  Store32(base, kFrameStep, static_cast<uint32_t>(step));
  Store32(base, kGameTime, static_cast<uint32_t>(add_ticks(load_s32(base, kGameTime), step)));
  StoreF32(base, kFrameStepFactor, static_cast<float>(step));
  StoreF32(base, kFrameStepFloat, static_cast<float>(step));
  return step;
}

// On a stage's first advancing frame every selected modifier is applied and
// every other one reverted; modifier 28 has its own turn at stage set-up.
void start_modifiers(PPCContext& ctx, uint8_t* base, int32_t step) {
  // A held frame leaves kMatchTime at zero, so the work waits for the first frame with a positive
  // step. That frame then makes kMatchTime nonzero at its end, which keeps this from running again
  // on the next one.
  if (load_s32(base, kGameStateBlock) == kFrontEndStage || Load32(base, kMatchTime) != 0 ||
      step <= 0 || Load32(base, kModifierSwitch) == 0)
    return;
  for (uint32_t m = 1; m <= kModifierCount; ++m) {
    if (slots::IsModifierCode28.Call(ctx, base, m) != 0) continue;
    // The selection bytes are indexed by the modifier number, which starts at 1, so byte 0 is not
    // read here.
    const bool selected = Load8(base, kModifierSelection + m) != 0;
    if (selected) slots::ApplyModifiersForAllPlayers.Call(ctx, base, m);
    else slots::RevertModifier.Call(ctx, base, m);
  }
}

// Empty slots among the counted entries are passed over: they have no
// record to read.
void music_after_deaths(PPCContext& ctx, uint8_t* base, uint32_t count) {
  if (slots::GetMusicState.Call(ctx, base) != kMusicStateDeaths) return;
  uint32_t dead = 0, done = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t p = PlayerRecordWord(base, i);
    if (!p || !is_dead(base, p)) continue;
    ++dead;
    if (View<PlayerRecord>(base, p).death_view_finished != 0) ++done;
  }
  // Without the first test, a frame with nobody dead would compare 0 with 0 and change the music.
  // With two dead and one view finished, 2 against 1 holds the change back.
  if (dead > 0 && dead == done) slots::SetMusicState.Call(ctx, base, kMusicStateAfterDeaths);
}

// The warning and the end of the match fire on the frame whose old and new times enclose their
// threshold, so ticks that step over the exact value do not miss it. A limit of zero or less means
// there is no time limit.
void time_limit(PPCContext& ctx, uint8_t* base, uint32_t count) {
  const int32_t limit = load_s32(base, kMatchTimeLimit);
  if (limit <= 0) return;
  const int32_t old_time = load_s32(base, kMatchTime);
  // The new time is worked out here because kMatchTime does not receive this frame's step until
  // the rules have run.
  const int32_t new_time = add_ticks(old_time, load_s32(base, kFrameStep));

  const int32_t warning = limit - kTimeWarningTicks;
  // With a warning at 1000, a frame from 998 to 1001 shows the text and the next one, starting at
  // 1001, does not. On a held frame both times are equal and nothing can fire.
  if (old_time < warning && warning <= new_time) {
    for (uint32_t i = 0; i < count; ++i) {
      // The text calls take no player argument, so the player is selected before them. The last
      // player stays selected after the loop.
      slots::SelectCurrentPlayer.Call(ctx, base, i);
      const uint32_t text = slots::TextById.Call(ctx, base, kTimeWarningText);
      slots::ShowOnScreenMessage.Call(ctx, base, text);
    }
  }
  // This holds on every frame of the countdown, not just at a crossing. The word at
  // kCountdownSound, whose address is handed to the sound call, keeps the sound from being started
  // again while it is nonzero.
  if (new_time >= limit - kCountdownTicks && Load32(base, kCountdownSound) == 0 &&
      Load32(base, kPauseWord) == 0) {
    slots::PlaySoundEffect.Call(ctx, base, static_cast<uint32_t>(0), kCountdownSoundNumber, kCountdownSound,
                                Load32(base, kEffectsBankWord),
               kImageCountdownSource, kCountdownSourceLine);
  }
  // A pause silences the countdown; it does not start again while the slot
  // is kept.
  if (Load32(base, kPauseWord) != 0) {
    const uint32_t sound = Load32(base, kCountdownSound);
    if (sound != 0 && slots::GetSoundState.Call(ctx, base, sound) != 0)
      slots::StopSound.Call(ctx, base, sound);
  }
  // Only net mode 0 ends the match here, while the warning and the countdown above run in every
  // net mode.
  if (static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == 0 && old_time < limit && limit <= new_time)
    slots::GameStateTransition.Call(ctx, base);
}

// The match is decided; it ends once no dead player's death sequence still
// runs, and is marked pending until then.
void decide_match(PPCContext& ctx, uint8_t* base, bool settled) {
  if (settled) {
    slots::GameStateTransition.Call(ctx, base);
  } else {
    slots::SetInputHoldWord.Call(ctx, base);
  }
}

// Goes through all players before deciding, because the end also waits for dead players who did
// not reach the limit. It counts those at the limit without singling one out, so a tie ends the
// match in the same way.
void score_limit(PPCContext& ctx, uint8_t* base, uint32_t count) {
  if (static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) != 0) return;
  const int32_t limit = load_s32(base, kMatchScoreLimit);
  if (limit <= 0 || Load32(base, kFrameStep) == 0) return;
  uint32_t unsettled = 0, reached = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t p = PlayerRecordWord(base, i);
    if (p && is_dead(base, p) && !death_settled(base, p)) ++unsettled;
    if (static_cast<int32_t>(slots::PlayerScore.Call(ctx, base, i)) >= limit) ++reached;
  }
  if (reached > 0) decide_match(ctx, base, unsettled == 0);
}

void elimination(PPCContext& ctx, uint8_t* base) {
  if (static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) != 0) return;
  if (static_cast<uint32_t>(slots::GetGameTypeIndex.Call(ctx, base)) != 1 || Load32(base, kFrameStep) == 0)
    return;
  const int32_t n = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  int32_t alive = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = PlayerRecordWord(base, static_cast<uint32_t>(i));
    if (p && !is_dead(base, p)) ++alive;
  }
  int32_t out = 0, settled_out = 0;
  for (int32_t j = 0; j < n; ++j) {
    int32_t deaths = 0;
    // Each player's stats record holds one count per opponent, so the deaths of player j are word
    // j summed over all records. Counts of 1, 0 and 1 make 2, which puts the player out.
    for (int32_t i = 0; i < n; ++i)
      deaths = add_ticks(deaths, load_s32(base, PlayerStatsRecordAt(uint32_t(i)) +
                                                    kStatsKillsOffset + 4 * uint32_t(j)));
    if (deaths < 2) continue;
    const uint32_t place = PlayerStatsRecordAt(uint32_t(j)) + kStatsPlaceOffset;
    // A place byte of zero means not placed yet, so the place is written once. With three players
    // alive the byte becomes 4, and two players who go out on the same frame share a place because
    // alive was counted beforehand.
    if (Load8(base, place) == 0) Store8(base, place, static_cast<uint8_t>(alive + 1));
    ++out;
    const uint32_t p = PlayerRecordWord(base, static_cast<uint32_t>(j));
    if (p && death_settled(base, p)) ++settled_out;
  }
  // The settled count cannot exceed the out count, so the stricter test has to come first, or the
  // transition would never be reached. The caller's two-player check matters too: with n at 1,
  // both tests would pass with nobody out.
  if (settled_out >= n - 1)
    slots::GameStateTransition.Call(ctx, base);
  else if (out >= n - 1)
    slots::SetInputHoldWord.Call(ctx, base);
}

// The seconds are worked out from the whole tick count each time instead of being summed up, so
// float rounding does not pile up over a match.
void advance_match_timers(uint8_t* base) {
  const int32_t step = load_s32(base, kFrameStep);
  const float tick_seconds = ImageFloat(base, kConst19B0);
  const int32_t match_time = add_ticks(load_s32(base, kMatchTime), step);
  const int32_t match_time_b = add_ticks(load_s32(base, kMatchTimeB), step);
  Store32(base, kMatchTime, static_cast<uint32_t>(match_time));
  Store32(base, kMatchTimeB, static_cast<uint32_t>(match_time_b));
  StoreF32(base, kMatchSeconds, static_cast<float>(match_time) * tick_seconds);
  StoreF32(base, kMatchSecondsB, static_cast<float>(match_time_b) * tick_seconds);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(GameLogicUpdate) {
  const int32_t step = advance_clock(ctx, base);
  start_modifiers(ctx, base, step);

  const uint32_t count = slots::CountPlayers.Call(ctx, base);
  if (static_cast<int32_t>(count) >= 2 && load_s32(base, kGameStateBlock) != kFrontEndStage) {
    music_after_deaths(ctx, base, count);
    time_limit(ctx, base, count);
    score_limit(ctx, base, count);
    elimination(ctx, base);
  }

  // Runs in the front end as well, so the match times also advance there.
  advance_match_timers(base);

  // The stage word is loaded again, so a change made by the calls in between counts.
  if (load_s32(base, kGameStateBlock) == kFrontEndStage) {
    TB_CALL(FrontEndUpdateDispatch);
    return;
  }
  // The world steps are called on held frames too, as nothing here tests the step.
  TB_CALL(ApplyDifficultySettings);
  slots::AdvanceEnvironmentScroll.Call(ctx, base);
  slots::TimedSpriteTickEntry.Call(ctx, base);
  TB_CALL(ModelPoolUpdateStep);
  TB_CALL(UpdateGlassShards);
  TB_CALL(UpdateParticles);
  slots::ActiveThingsRespawnStep.Call(ctx, base);
}
