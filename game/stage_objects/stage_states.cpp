// The stage's scripted states: state A counts a fixed number of ticks while
// its sound loops; state B's level rises to a limit, tints the environment
// and may hurt the player; the stage timer counts down and is drawn while no
// bit of the hide word is set. Flagged characters set off armed proximity
// items every tick, and both states' sounds stop at unload.
#include <cmath>

#include "world_records/world_records.h"
#include "world_records/character_record.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/object_motion.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

constexpr uint32_t kBLimit = 0x82F3161C;          // f32
constexpr uint32_t kBHurtEnabled = 0x82F330D8;    // s32



// StartStageStateA sets the counter to 1 and StageStateTick stops the state once the counter is
// above this value. With a frame step of 1, the 1799th tick reaches 1800 and is still active; the
// next makes 1801 and ends it.
constexpr int32_t kStateATicks = 1800;
constexpr int32_t kHurtInterval = 225;
constexpr int32_t kQuietStage = 32;  // state B there neither hurts nor stops at the usual limit

// This address is read as a float through ImageFloat, while kTimerSeparator below is handed on as
// an address to the text routine.
constexpr uint32_t kHurtLevel = 0x820045D4;
constexpr uint32_t kTimerSeparator = 0x820045D8;
constexpr uint16_t kCharacterTriggersProximity = 0x0200;

float zero(const uint8_t* base) { return ImageFloat(base, kConstA80); }

// `handle` is either 0 or the address of a word that the callers later read back as the sound,
// such as kStateASound.
uint32_t play(PPCContext& ctx, uint8_t* base, uint32_t id, uint32_t handle, uint32_t line) {
  return slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), id, handle,
                                     Load32(base, kEffectsBankWord), kConst4570, line);
}

// Takes the address of the word holding the sound, not the sound itself. A zero word or a sound
// whose state reads 0 is left alone.
void stop_if_playing(PPCContext& ctx, uint8_t* base, uint32_t handle_word) {
  const uint32_t sound = Load32(base, handle_word);
  if (sound != 0 && slots::GetSoundState.Call(ctx, base, sound) != 0)
    slots::StopSound.Call(ctx, base, sound);
}

bool paused(PPCContext& ctx, uint8_t* base) { return slots::PauseWord.Call(ctx, base) != 0; }

// Saturates, because casting a NaN or an out-of-range float to int32_t is undefined in C++. NaN
// gives INT32_MIN. The upper test uses 2147483648.0f since INT32_MAX has no exact float value.
int32_t to_int(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

int32_t floor_scaled(const uint8_t* base, float t, uint32_t scale) {
  return to_int(std::floor(t * ImageFloat(base, scale)));
}

}  // namespace
}  // namespace tb

// A positive counter means the state is running, so a second start leaves the count where it is
// instead of prolonging it.
TB_GUEST_SIGNED_FUNCTION(StartStageStateA) {
  if (static_cast<int32_t>(Load32(base, kStageStateA)) <= 0) Store32(base, kStageStateA, 1);
}

TB_GUEST_SIGNED_FUNCTION(StageStateAActive) { return static_cast<int32_t>(Load32(base, kStageStateA)) > 0 ? 1u : 0u; }

TB_GUEST_SIGNED_FUNCTION(StopStageStateASound) { stop_if_playing(ctx, base, kStateASound); }

TB_GUEST_SIGNED_FUNCTION(StopStageStateA) {
  Store32(base, kStageStateA, 0);
  stop_if_playing(ctx, base, kStateASound);
}

// Copies the three position floats and restarts the sound time, but leaves kBLevel as it stands,
// so the rise goes on from the present level.
TB_GUEST_SIGNED_FUNCTION(StartStageStateB, uint32_t position) {
  Store32(base, kStateB, 1);
  StoreF32(base, kBSoundTime, zero(base));
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, kStageStateBPosition + 4 * i, LoadF32(base, position + 4 * i));
  const bool quiet = static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) == kQuietStage;
  StoreF32(base, kBLimit, ImageFloat(base, quiet ? kConst30B0 : kConstA90));
  Store32(base, kBHurtEnabled, quiet ? 0 : 1);
}

// Stays true after the rise has ended, because StageStateBTick holds the level at the limit.
TB_GUEST_SIGNED_FUNCTION(StageFloat35CTest) { return LoadF32(base, kBLevel) > zero(base) ? 1u : 0u; }

TB_GUEST_SIGNED_FUNCTION(SetStageFloat380, double float1) { StoreF32(base, kTimer, static_cast<float>(float1)); }
TB_GUEST_SIGNED_FUNCTION(GetStageFloat380) { return LoadF32(base, kTimer); }
TB_GUEST_SIGNED_FUNCTION(SetStageWord37C, uint32_t arg1) { Store32(base, kTimerRunning, arg1); }
TB_GUEST_SIGNED_FUNCTION(GetStageWord37C) { return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(Load32(base, kTimerRunning)))); }

// An `arg2` of 0 sets the bits and anything else clears them: with the word at 5 and bits 1, an
// `arg2` of 1 leaves 4. Any bit left set hides the timer in StageTimerDisplay.
TB_GUEST_SIGNED_FUNCTION(ChangeGameFlagBits, uint32_t arg1, uint32_t arg2) {
  const uint32_t bits = arg1, word = Load32(base, kGameFlagWord);
  Store32(base, kGameFlagWord, arg2 == 0 ? word | bits : word & ~bits);
}

TB_GUEST_SIGNED_FUNCTION(GameFlagsAllClear) { return Load32(base, kGameFlagWord) == 0 ? 1 : 0; }

TB_GUEST_SIGNED_FUNCTION(SetPlayerBitAndPlaySound) {
  const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
  // The mask keeps the shift below 32, so index 33 would set bit 1. The bits last until the end of
  // the next StageStateTick.
  Store32(base, kDetonatePlayerBits, Load32(base, kDetonatePlayerBits) | (1u << (index & 31)));
  play(ctx, base, 229, 0, 11241);
}

TB_GUEST_FUNCTION(StageStateBTick) {
  const float step = LoadF32(base, kFrameStepFloat);
  const float limit = LoadF32(base, kBLimit);
  if (Load32(base, kStateB) != 0) {
    const float level = LoadF32(base, kBLevel) + step;
    StoreF32(base, kBLevel, level);
    // Written as a negated less-than so that a NaN level also counts as having reached the limit.
    // Clearing kStateB ends only the rise; tint, hurt and sound go on from the held level.
    if (!(level < limit)) {
      StoreF32(base, kBLevel, limit);
      Store32(base, kStateB, 0);
    }
  }
  // Read again because the block above may have clamped it. A set latch word skips everything
  // below, though the level has already risen.
  const float level = LoadF32(base, kBLevel);
  if (!(level > zero(base)) || Load32(base, kAiLatchWordA) != 0) return;
  // The callee gets the level as a fraction of the limit in f1, so 1 means the rise is complete.
  ctx.f1.f64 = level / limit;
  TB_CALL(BlendViewRange);
  // This return skips the sound part below as well as the hurt.
  if (Load32(base, kBHurtEnabled) == 0) return;

  const int32_t now = static_cast<int32_t>(Load32(base, kGameTime));
  // The gap must exceed the interval: after a hurt time of 1000, the next falls at 1226 or later.
  // The time is stored even if the level is under both thresholds, so a threshold crossed in
  // between waits for the next round.
  if (static_cast<int32_t>(Load32(base, kBLastHurt)) < now - kHurtInterval) {
    Store32(base, kBLastHurt, static_cast<uint32_t>(now));
    if (!(level < ImageFloat(base, kConst3B30))) play(ctx, base, 98, 0, 13301);
    if (!(level < ImageFloat(base, kHurtLevel))) {
      StageObjectsCallsUp().player_take_hit.Call(ctx, base, ImageFloat(base, kConst45D0), zero(base), zero(base), -1,
                                                 0u);
    }
  }
  // Sound time runs apart from the level and goes back to zero only in StartStageStateB. Once it
  // reaches the limit, the sound is stopped.
  const float played = LoadF32(base, kBSoundTime);
  if (played < limit) {
    StoreF32(base, kBSoundTime, played + step);
    if (Load32(base, kBSound) == 0 && !paused(ctx, base)) play(ctx, base, 102, kBSound, 13314);
    // Loaded again since the play call above was given this word's address. The position is sent
    // every tick while there is a sound.
    const uint32_t sound = Load32(base, kBSound);
    if (sound != 0) slots::SetSoundPosition.Call(ctx, base, sound, kStageStateBPosition);
  } else {
    stop_if_playing(ctx, base, kBSound);
  }
}

TB_GUEST_SIGNED_FUNCTION(StageStateTick) {
  if (static_cast<int32_t>(Load32(base, kStageStateA)) > 0) {
    if (Load32(base, kStateASound) == 0 && !paused(ctx, base)) play(ctx, base, 163, kStateASound, 13420);
    const int32_t counter = static_cast<int32_t>(Load32(base, kStageStateA) + Load32(base, kFrameStep));
    Store32(base, kStageStateA, static_cast<uint32_t>(counter));
    if (counter > kStateATicks) TB_CALL(StopStageStateA);
  }
  TB_CALL(StageStateBTick);
  // The timer is not held at zero; it runs on into negative values, which StageTimerDisplay shows
  // by magnitude.
  if (Load32(base, kTimerRunning) != 0)
    StoreF32(base, kTimer, LoadF32(base, kTimer) - LoadF32(base, kFrameStepFloat));
  TB_CALL(CharacterProximityTriggers);
  // Cleared last, so bits set before this tick are still there while the calls above run.
  Store32(base, kDetonatePlayerBits, 0);
}

TB_GUEST_SIGNED_FUNCTION(StageTimerDisplay) {
  if (Load32(base, kGameFlagWord) != 0) return;
  float t = LoadF32(base, kTimer);
  if (t < zero(base)) t = -t;
  // Each unit is a floor of the whole time, less what the larger units cover. Floors of 2, 125 and
  // 12534 give 2 minutes, 5 seconds and 12534 - 100 * 125 = 34 hundredths.
  const int32_t minutes = floor_scaled(base, t, kConst3784);
  const int32_t seconds = floor_scaled(base, t, kConst19B0) - 60 * minutes;
  const int32_t hundredths = floor_scaled(base, t, kDropSpeed2) - 100 * (seconds + 60 * minutes);
  const int32_t y = ViewportHalfWord(ctx, base, slots::ViewportExtentHeight) +
                    ViewportHalfWord(ctx, base, slots::ViewportOriginY) - 23;
  const auto digit = [&](int32_t value, int32_t x) {
    StageObjectsCallsUp().hud_number_text.Call(ctx, base, static_cast<uint32_t>(value), static_cast<uint32_t>(x), 2u,
                                               static_cast<uint32_t>(y), 2u, 1u);
  };
  const auto separator = [&](int32_t x) {
    StageObjectsCallsUp().hud_text_line.Call(ctx, base, kTimerSeparator, static_cast<uint32_t>(x), 2u,
                                             static_cast<uint32_t>(y), 2u, 1u);
  };
  // Only two digits are drawn, so 123 minutes would show as 23.
  digit(minutes % 100 / 10, 130);
  digit(minutes % 10, 138);
  separator(147);
  digit(seconds % 60 / 10, 156);
  digit(seconds % 10, 164);
  separator(173);
  digit(hundredths % 100 / 10, 182);
  digit(hundredths % 10, 190);
}

TB_GUEST_SIGNED_FUNCTION(CharacterProximityTriggers) {
  const int32_t count = static_cast<int32_t>(StageObjectsCallsUp().character_slot_count.Call(ctx, base));
  GuestFrame frame(ctx, 16);
  // One scratch point in the guest stack frame serves all characters; it is filled anew for each
  // before ObjectFloatStep gets it.
  const uint32_t point = frame.locals();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t chr = CharacterSlotAddress(base, i);
    auto& c = View<CharacterRecord>(base, chr);
    if (c.model == 0 || (c.flags18 & kCharacterTriggersProximity) == 0) continue;
    StageObjectsCallsUp().character_reference_point.Call(ctx, base, chr, point);
    slots::ObjectFloatStep.Call(ctx, base, point);
  }
}

TB_GUEST_SIGNED_FUNCTION(StopStageStateB) { stop_if_playing(ctx, base, kBSound); }

TB_GUEST_SIGNED_FUNCTION(StopStageStates) {
  TB_CALL(StopStageStateA);
  TB_CALL(StopStageStateB);
}
