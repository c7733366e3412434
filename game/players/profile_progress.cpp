// Each profile's single-player progress (best stage times, the Q88 flag, the
// modifier unlocks) and the profile slot routines of the menus. A saved
// profile is outside input: every stage, difficulty and modifier number is
// checked before a bit is touched.
#include <cmath>

#include "game_setup/game_setup.h"
#include "players/profile_progress.h"
#include "players/modifier_records.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/local_players.h"
#include "players/player_record.h"
#include "game_audio/game_audio.h"
#include "players/player_slots.h"
#include "players/player_options.h"
#include "image_constants.h"

using namespace tb;

namespace {

// Written for a finish time of 0, because an entry of 0 reads as a stage without a time.
constexpr uint32_t kNoTimeStored = 79;
// The largest value ten bits can hold. It is also the answer for each stage at difficulty 3 once
// that is open.
constexpr uint32_t kLongestTime = 1023;
// Larger than any stored entry, so it fills only an empty one, where it is cut to 1023.
constexpr int32_t kLowerDifficultyTime = 99999999;
// One past the three difficulties that have table entries. Its answers come from
// IsQ88ModeUnlocked.
constexpr uint32_t kQ88Difficulty = 3;
constexpr int32_t kOptionPrimaryProfile = 2;

void mark_changed(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  slots::MarkPlayerSettingsChanged.Call(ctx, base, slot);
}
uint32_t save(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  return slots::SavePlayerSettingsIfChanged.Call(ctx, base, slot);
}
uint32_t find_slot(PPCContext& ctx, uint8_t* base, uint32_t user) {
  return slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(user));
}

// Out of range numbers and slot 0 count as no time, since StageRecordFor answers 0 for them. At
// difficulty 3 this is true for every stage or for none.
bool time_at(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t stage, uint32_t difficulty) {
  return slots::StageRecordFor.Call(ctx, base, slot, stage, difficulty) != 0;
}

// The stage numbered `count` is itself left out, and a count of 0 gives true.
bool all_stages_before(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t count, uint32_t difficulty) {
  for (uint32_t s = 0; s < count; ++s)
    if (!time_at(ctx, base, slot, s, difficulty)) return false;
  return true;
}

// Asks about the current player, not about the slot a caller is working on.
bool all_modifiers_open(PPCContext& ctx, uint8_t* base) {
  return slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kAllModifiersOpen) != 0;
}

// A user without a slot is tested as slot 0, which has no times and so fails the stage tests
// passed in here.
uint32_t any_user(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<GuestFn<uint32_t(uint32_t)>>& test) {
  for (uint32_t u = 0; u < 4; ++u)
    if (test.Call(ctx, base, find_slot(ctx, base, u)) == 1) return 1;
  return 0;
}

// Difficulty 3 is left out, so the Q88 flag alone finishes no stage; a time at difficulty 0 to 2
// is needed.
uint32_t finished(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t stage, uint32_t from_difficulty) {
  for (uint32_t d = from_difficulty; d < kProgressDifficulties; ++d)
    if (slots::StageCompletionState.Call(ctx, base, slot, stage, d) == 3) return 1;
  return 0;
}

}  // namespace

// Open through the stored flag, or through a time on all 20 stages at difficulty 2. The second way
// is worked out on each call and not written back to the flag.
TB_GUEST_SIGNED_FUNCTION(IsQ88ModeUnlocked, uint32_t slot) {
  if (slot == 0) {
    return 0;
  }
  bool open = (SlotProgress(base, slot).q88_flag & 1) != 0;
  for (uint32_t s = 0; !open && s < kProgressStages; ++s) {
    // Difficulty 2 starts at entry 40, so stage 0 is entry 40 and stage 19 is entry 59. The first
    // empty one ends the search.
    if (ReadStageTimeEntry(base, slot + kSlotStageTimes, 2 * kProgressStages + s) == 0) break;
    if (s + 1 == kProgressStages) open = true;
  }
  return open ? 1 : 0;
}

// 0 means no time, and also a missing slot or a number out of range, so callers can test the
// result without checking first.
TB_GUEST_SIGNED_FUNCTION(StageRecordFor, uint32_t slot, uint32_t stage, uint32_t difficulty) {
  if (slot == 0 || stage >= kProgressStages || difficulty > kQ88Difficulty) {
    return 0;
  }
  // This has to come before the table read: difficulty 3 would give entries 60 to 79, past the end
  // of the 60 stored ones.
  if (difficulty == kQ88Difficulty) {
    return slots::IsQ88ModeUnlocked.Call(ctx, base, slot) ? kLongestTime : 0;
  }
  // Stage 5 at difficulty 1 is entry 25. It starts at bit 250, which is bit 2 of byte 31, and the
  // reader shifts the byte pair right by 4.
  return ReadStageTimeEntry(base, slot + kSlotStageTimes, difficulty * kProgressStages + stage);
}

TB_GUEST_SIGNED_FUNCTION(StoreStageTime, uint32_t slot, uint32_t stage, uint32_t difficulty, int32_t time) {
  if (slot == 0) return;
  if (stage < kProgressStages && difficulty < kProgressDifficulties) {
    uint32_t value = static_cast<uint32_t>(time);
    // A time of 0 goes in as 79 and one of 1500 as 1023; without the upper limit the ten-bit mask
    // would turn 1500 into 476.
    if (time == 0) value = kNoTimeStored;
    else if (time >= 1024) value = kLongestTime;
    WriteStageTimeEntry(base, slot + kSlotStageTimes, difficulty * kProgressStages + stage, value);
  }
  // Reached for difficulty 3 as well, which has no entry to write, so the slot is marked although
  // no time was stored.
  mark_changed(ctx, base, slot);
}

TB_GUEST_SIGNED_FUNCTION(HasStageTime, uint32_t slot, uint32_t stage, uint32_t difficulty) {
  return stage < kProgressStages && difficulty <= kQ88Difficulty && time_at(ctx, base, slot, stage, difficulty);
}

// An empty entry takes any time; otherwise the new one must be strictly smaller. Over a stored
// 300, 250 is written and 300 is not.
TB_GUEST_SIGNED_FUNCTION(StoreStageTimeIfBetter, uint32_t slot, uint32_t stage, uint32_t difficulty, int32_t time) {
  if (stage >= kProgressStages || difficulty > kQ88Difficulty) return;
  const int32_t old = static_cast<int32_t>(slots::StageRecordFor.Call(ctx, base, slot, stage, difficulty));
  if (old == 0 || time < old) slots::StoreStageTime.Call(ctx, base, slot, stage, difficulty, time);
}

// Finishing at difficulty 2 in 140 offers 140 there, then fills difficulties 1 and 0 with 1023
// where they are still empty. Better times already held at those difficulties stay.
TB_GUEST_SIGNED_FUNCTION(RecordStageCompletion, uint32_t slot, uint32_t stage, uint32_t difficulty, uint32_t time) {
  if (slot == 0 || stage >= kProgressStages || difficulty > kQ88Difficulty) return;
  // The counter is signed so that the loop can end below 0; an unsigned one would wrap round.
  for (int32_t d = static_cast<int32_t>(difficulty); d >= 0; --d)
    slots::StoreStageTimeIfBetter.Call(ctx, base, slot, stage, static_cast<uint32_t>(d),
                                       d == static_cast<int32_t>(difficulty) ? static_cast<int32_t>(time)
                                                                             : kLowerDifficultyTime);
  // Marks the slot even when no entry improved, and must come before the save, which depends on
  // that mark.
  mark_changed(ctx, base, slot);
  save(ctx, base, slot);
}

TB_GUEST_SIGNED_FUNCTION(ReadStagesOpenAtDifficulty0) { return Load32(base, kStagesOpenAtDifficulty0); }
TB_GUEST_SIGNED_FUNCTION(ReadStagesOpenAtAllDifficulties) { return Load32(base, kStagesOpenAtAllDifficulties); }

// The tests run from strongest to weakest: a stored time wins, then the limits of stages 18 and
// 19, then the ways to open a stage. Slot 0 has no times but can still get 1 for stage 0 or
// through the two override words.
TB_GUEST_SIGNED_FUNCTION(StageCompletionState, uint32_t slot, uint32_t stage, uint32_t difficulty) {
  if (stage >= kProgressStages || difficulty > kQ88Difficulty) return 0;
  if (slots::HasStageTime.Call(ctx, base, slot, stage, difficulty)) return 3;
  // Stage 18 starts at difficulty 1 and stage 19 at difficulty 2. Standing before the override
  // words, this keeps them from opening the stages any lower; standing after the time test, it
  // leaves a stored time as completed.
  if ((stage == 18 && difficulty < 1) || (stage == 19 && difficulty < 2)) return 0;
  if (stage == 0) return 1;
  // A full run at a higher difficulty counts too: stage 18 at difficulty 1 opens with stages 0 to
  // 17 timed at 1 or at 2. At 3 the test is simply whether Q88 mode is open.
  for (uint32_t d = difficulty; d <= kQ88Difficulty; ++d)
    if (all_stages_before(ctx, base, slot, stage, d)) return 1;
  if (difficulty < kProgressDifficulties) {
    // Here the previous stage alone is enough: stage 5 at difficulty 1 opens with a time on stage
    // 4 at 1 or higher. Stage 0 has already returned, so stage - 1 cannot wrap.
    if (stage <= 17)
      for (uint32_t d2 = difficulty; d2 <= kQ88Difficulty; ++d2)
        if (slots::HasStageTime.Call(ctx, base, slot, stage - 1, d2)) return 1;
    // With stages 0 to 17 all timed at difficulty 0, a stage no longer needs its predecessor, only
    // its own times at each lower difficulty. Stage 9 at difficulty 2 then needs stage 9 at 0 and
    // 1.
    if (all_stages_before(ctx, base, slot, 18, 0)) {
      if (difficulty == 0) return 1;
      bool lower = true;
      for (uint32_t d3 = 0; d3 < difficulty && lower; ++d3) lower = time_at(ctx, base, slot, stage, d3);
      if (lower) return 1;
    }
  }
  if (difficulty == 0 && slots::ReadStagesOpenAtDifficulty0.Call(ctx, base) != 0) return 1;
  if (slots::ReadStagesOpenAtAllDifficulties.Call(ctx, base) != 0) return 1;
  return 0;
}

// The states rank by value, so one user with 3 outweighs others with 1.
TB_GUEST_SIGNED_FUNCTION(StageCompletionAnyPlayer, uint32_t stage, uint32_t difficulty) {
  uint32_t best = 0;
  for (uint32_t u = 0; u < 4; ++u) {
    const uint32_t state = slots::StageCompletionState.Call(ctx, base, find_slot(ctx, base, u), stage, difficulty);
    if (static_cast<int32_t>(state) > static_cast<int32_t>(best)) best = state;
  }
  return best;
}

TB_GUEST_SIGNED_FUNCTION(FinishedStage17, uint32_t slot) { return finished(ctx, base, slot, 17, 0); }
// The starting difficulties 1 here and 2 for stage 19 match the lowest ones StageCompletionState
// lets open.
TB_GUEST_SIGNED_FUNCTION(FinishedStage18, uint32_t slot) { return finished(ctx, base, slot, 18, 1); }
TB_GUEST_SIGNED_FUNCTION(FinishedStage19, uint32_t slot) { return finished(ctx, base, slot, 19, 2); }
TB_GUEST_SIGNED_FUNCTION(AnyUserFinishedStage17) { return any_user(ctx, base, slots::FinishedStage17); }
TB_GUEST_SIGNED_FUNCTION(AnyUserFinishedStage18) { return any_user(ctx, base, slots::FinishedStage18); }
TB_GUEST_SIGNED_FUNCTION(AnyUserFinishedStage19) { return any_user(ctx, base, slots::FinishedStage19); }

// While the modifier that opens the others is active, the answer is 1 for any slot and number,
// even slot 0.
TB_GUEST_SIGNED_FUNCTION(IsModifierAvailable, uint32_t slot, uint32_t n) {
  if (all_modifiers_open(ctx, base)) {
    return 1;
  }
  // Modifier 10 is bit 2 of the second mask byte, +799.
  return slot != 0 && n < kUnlockableModifiers ? (Load8(base, slot + kSlotModifierMask + (n >> 3)) >> (n & 7)) & 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(UnlockModifier, uint32_t slot, uint32_t n) {
  if (slot == 0 || n >= kUnlockableModifiers) return;
  // Also returns while all modifiers are open through modifier 80, so no bit is written during
  // that time.
  if (slots::IsModifierAvailable.Call(ctx, base, slot, n) == 1) return;
  const uint32_t at = slot + kSlotModifierMask + (n >> 3);
  Store8(base, at, static_cast<uint8_t>(Load8(base, at) | (1u << (n & 7))));
  mark_changed(ctx, base, slot);
  save(ctx, base, slot);
}

// Counts up to 83 points: 60 stage and difficulty pairs, 20 modifiers and 3 for finishing stages
// 17, 18 and 19. The count is then scaled by two constants of the image.
TB_GUEST_SIGNED_FUNCTION(ProfileCompletionScore, uint32_t slot) {
  int32_t count = 0;
  for (uint32_t s = 0; s < kProgressStages; ++s)
    for (uint32_t d = 0; d < kProgressDifficulties; ++d) count += slots::StageCompletionState.Call(ctx, base, slot, s,
                                                                                                   d) == 3;
  for (uint32_t n = 0; n < kUnlockableModifiers; ++n)
    count += all_modifiers_open(ctx, base) ||
             (slot != 0 && ((Load8(base, slot + kSlotModifierMask + (n >> 3)) >> (n & 7)) & 1) != 0);
  count += slots::FinishedStage17.Call(ctx, base, slot) == 1;
  count += slots::FinishedStage18.Call(ctx, base, slot) == 1;
  count += slots::FinishedStage19.Call(ctx, base, slot) == 1;
  const float scaled = static_cast<float>(count) * ImageFloat(base, kScoreFactorA);
  const float score = scaled * ImageFloat(base, kConstB80);
  // Converting a NaN or a float outside the int32 range is undefined in C++, so those give 0.
  return std::isfinite(score) && std::fabs(score) < 2147483648.0f ? static_cast<int32_t>(score) : 0;
}

// --- profile slot routines ---

TB_GUEST_SIGNED_FUNCTION(ActiveProfileSlot) { return slots::PrimaryPlayerSlot.Call(ctx, base); }

// Takes the slot of the pad in the menu word, unless that slot's option bit 2 sends it to the
// primary profile. Only the low byte of the option answer counts.
TB_GUEST_SIGNED_FUNCTION(MenuPlayerSlot) {
  const uint32_t slot = find_slot(ctx, base, Load32(base, kMenuPadWord));
  if (slot != 0 && (slots::TestPlayerOptionBit.Call(ctx, base, slot, kOptionPrimaryProfile) & 0xFF) != 0) {
    return slots::PrimaryPlayerSlot.Call(ctx, base);
  }
  return slot;
}

TB_GUEST_SIGNED_FUNCTION(SlotControlLayout, uint32_t slot) {
  return slot == 0 ? 0 : SlotProgress(base, slot).control_layout & 7;
}

// The layout is compared before it is masked: 9 on layout 1 stores 1 and
// still marks the settings changed.
TB_GUEST_SIGNED_FUNCTION(SetSlotControlLayout, uint32_t slot, int32_t layout) {
  if (slot == 0) return;
  auto& progress = SlotProgress(base, slot);
  const uint8_t byte = progress.control_layout;
  // An unchanged layout leaves the slot unmarked.
  if (layout == static_cast<int32_t>(byte & 7)) return;
  // The upper five bits of the byte are kept: layout 2 over 0x4D gives 0x4A.
  progress.control_layout = static_cast<uint8_t>((byte & ~7u) | (static_cast<uint32_t>(layout) & 7));
  mark_changed(ctx, base, slot);
}

TB_GUEST_SIGNED_FUNCTION(GetPlayerControlLayout, uint32_t player) {
  const uint32_t slot = slots::PlayerSlotByPlayer.Call(ctx, base, player);
  return slot == 0 ? 0 : slots::SlotControlLayout.Call(ctx, base, slot);
}

// A player without a slot is ignored, and reads back as layout 0 in GetPlayerControlLayout.
TB_GUEST_SIGNED_FUNCTION(SetPlayerControlLayout, uint32_t player, uint32_t layout) {
  const uint32_t slot = slots::PlayerSlotByPlayer.Call(ctx, base, player);
  if (slot != 0) slots::SetSlotControlLayout.Call(ctx, base, slot, static_cast<int32_t>(layout));
}

// The primary profile's settings: callers pass a slot, which is not read.
TB_GUEST_SIGNED_FUNCTION(ApplyProfileSettings) {
  // The letters run crosswise: volume B is the music and volume A the sound effects.
  slots::SetMusicVolume.Call(ctx, base, slots::GetPrimaryVolumeB.Call(ctx, base));
  slots::SetSoundEffectsVolume.Call(ctx, base, slots::GetPrimaryVolumeA.Call(ctx, base));
  // With more than one player present, the current player's layout is left alone.
  if (slots::CountPlayers.Call(ctx, base) == 1)
    slots::SetCurrentPlayerControlLayout.Call(ctx, base, slots::GetCurrentPlayerControlLayout.Call(ctx, base));
}

TB_GUEST_SIGNED_FUNCTION(StoreProfileSlot, uint32_t slot) { return save(ctx, base, slot); }

TB_GUEST_SIGNED_FUNCTION(SaveAllPlayerProfiles) {
  for (uint32_t u = 0; u < 4; ++u) {
    const uint32_t slot = find_slot(ctx, base, u);
    // Slots with option bit 2 set use the primary profile, so they are passed over here and the
    // primary slot is saved after the loop.
    if (slot != 0 && (slots::TestPlayerOptionBit.Call(ctx, base, slot, kOptionPrimaryProfile) & 0xFF) == 0) save(ctx, base, slot);
  }
  if (const uint32_t primary = slots::PrimaryPlayerSlot.Call(ctx, base)) save(ctx, base, primary);
}

// Writes all four records, whether or not a player is present. Each byte becomes 0 or 1, and
// set-up flag 4 or 8 forces the matching one to 0.
TB_GUEST_SIGNED_FUNCTION(ApplyPlayerOptionsAtStageStart) {
  const uint8_t flags = Load8(base, kSetupFlagsByte);
  for (uint32_t p = 0; p < kMaxLocalPlayers; ++p) {
    auto& stats = View<PlayerStatsRecord>(base, PlayerStatsRecordAt(p));
    stats.byte_106 = slots::GetPlayerOptionBit4.Call(ctx, base, p) != 0 && (flags & 4) == 0;
    stats.byte_107 = slots::GetPlayerOptionBit6.Call(ctx, base, p) != 0 && (flags & 8) == 0;
  }
}
