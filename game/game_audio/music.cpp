// Music: three music slots with one cue each, the state machine that starts
// and stops them, and the stage's tracks from the stage music table.
#include "audio_engine/engine.h"
#include "consolelib/crt.h"
#include "core_random/core_random.h"
#include "game_audio/audio_calls.h"
#include "game_audio/game_audio.h"
#include "game_audio/upper_calls.h"

namespace {

using namespace tb;

// Keeps the stage's music as a state number, a stage key and three slots that hold one track each.
// SetMusicState looks up the old and new state in a table and runs the action found there, while
// ResetStageMusic clears everything and picks the opening state itself. Both end in PlayMusicCue,
// which replaces what a slot plays. Slot 0 carries the stage's first track, slot 2 its second, and
// slot 1 the third track or one of two fixed ones.
constexpr uint32_t kRecordSize = 8;

// A record of the stage music table: the stage's key and three tracks, -1 none.
struct StageMusicRecord {
  be<int16_t> key;
  be<int16_t> track_a;  // +2
  be<int16_t> track_b;  // +4
  be<int16_t> track_c;  // +6
};
static_assert(offsetof(StageMusicRecord, track_a) == 2 && sizeof(StageMusicRecord) == kRecordSize);
// Serves both as "no track" in the stage table and as "idle" in a slot's number word, so one sign
// test covers both.
constexpr int32_t kNone = -1;
constexpr uint32_t kStateCount = 7;

enum class Action : uint8_t { kStop, kStartA, kStartAB, kSlot1C, kSlot1Music24, kSlot1Music58, kNothing, kUndefined };

// Rows: the old state; columns: the new one.
constexpr Action S = Action::kStop, A = Action::kStartA, AB = Action::kStartAB, C = Action::kSlot1C,
                 M24 = Action::kSlot1Music24, M58 = Action::kSlot1Music58, N = Action::kNothing,
                 U = Action::kUndefined;
// Slots 0 and 2 are started only from state 0; moves between other states touch slot 1 at most.
// Example: 4 to 5 reads row 4, column 5, which is C, so slot 1 gets the third track while slots 0
// and 2 play on. Column 6 starts its track again even from state 6.
constexpr Action kTransitions[kStateCount][kStateCount] = {
    {S, A, C, M24, AB, C, M58}, {S, N, C, M24, N, C, M58}, {S, N, N, M24, N, C, M58},
    {S, N, C, M24, N, C, M58},  {S, N, U, M24, N, C, M58}, {S, N, U, M24, N, U, M58},
    {S, N, U, U, U, U, M58},
};

int32_t slot_number(uint8_t* base, uint32_t n) { return static_cast<int32_t>(Load32(base, kMusicSlotNumbers + 4 * n)); }

// The stage's record in the music table, or 0.
uint32_t find_record(uint8_t* base, int32_t key) {
  // The scan has no count and relies on a record with key 0 at the end. That test comes first, so
  // key 0 itself is never found.
  for (uint32_t r = kStageMusicTable;; r += kRecordSize) {
    const auto k = static_cast<int16_t>(Load16(base, r));
    if (k == 0) return 0;
    if (k == key) return r;
  }
}

int32_t track_at(uint8_t* base, int32_t key, uint32_t field) {
  const uint32_t r = find_record(base, key);
  // The field is a byte offset into the record. The 16-bit value is sign-extended, so 0xFFFF comes
  // back as -1.
  return r == 0 ? kNone : static_cast<int16_t>(Load16(base, r + field));
}

void play_in(PPCContext& ctx, uint8_t* base, uint32_t n, int32_t music) {
  Store32(base, kMusicSlotWords + 4 * n, 0);
  slots::PlayMusicCue.Call(ctx, base, n, static_cast<int32_t>(music));
}

void start_a(PPCContext& ctx, uint8_t* base, int32_t key) {
  play_in(ctx, base, 0, static_cast<int32_t>(static_cast<uint32_t>(slots::PickStageMusicTrack.Call(ctx, base,
                                                                                                   static_cast<int32_t>(key)))));
}

void start_b(PPCContext& ctx, uint8_t* base, int32_t key) {
  play_in(ctx, base, 2, static_cast<int32_t>(static_cast<uint32_t>(slots::StageMusicTrackB.Call(ctx, base,
                                                                                                static_cast<int32_t>(key)))));
}

void run(PPCContext& ctx, uint8_t* base, Action action) {
  const auto key = static_cast<int32_t>(Load32(base, kStageMusicKey));
  switch (action) {
    case Action::kStop:
      // The stage key stays stored, so a later move from 0 to 1 or 4 can start the stage's tracks
      // again.
      for (uint32_t n = 0; n < kMusicSlotCountGame; ++n) slots::StopMusicSlot.Call(ctx, base, n);
      break;
    case Action::kStartA:
      start_a(ctx, base, key);
      break;
    case Action::kStartAB:
      start_a(ctx, base, key);
      start_b(ctx, base, key);
      break;
    case Action::kSlot1C:
      // A stage without a third track passes -1 here, which stops slot 1's current track and
      // leaves the slot idle.
      play_in(ctx, base, 1, static_cast<int32_t>(static_cast<uint32_t>(slots::StageMusicTrackC.Call(ctx, base,
                                                                                                    static_cast<int32_t>(key)))));
      break;
    case Action::kSlot1Music24:
      play_in(ctx, base, 1, kMusicTrack24);
      break;
    case Action::kSlot1Music58:
      play_in(ctx, base, 1, kMusicTrack58);
      break;
    case Action::kNothing:
      break;
    case Action::kUndefined:
      // The slots stay as they are.
      CallGuest(ctx, base, slots::CrtDebugPrint, {kMusicStateText});
      break;
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(GetMusicState) { return Load32(base, kMusicState); }

TB_GUEST_SIGNED_FUNCTION(SetMusicState, uint32_t next) {
  const uint32_t old = Load32(base, kMusicState);
  // The state is stored before the action runs, and also when the pair is undefined and the slots
  // stay untouched.
  Store32(base, kMusicState, next);
  run(ctx, base, old < kStateCount && next < kStateCount ? kTransitions[old][next] : Action::kUndefined);
}

TB_GUEST_SIGNED_FUNCTION(ResetStageMusic, int32_t key) {
  for (uint32_t n = 0; n < kMusicSlotCountGame; ++n) slots::StopMusicSlot.Call(ctx, base, n);
  Store32(base, kMusicState, 0);
  // Later state changes take the key from this word, not from an argument, so it must be set here.
  Store32(base, kStageMusicKey, static_cast<uint32_t>(key));
  // A second track decides the opening state. With tracks 12 and 13 the state is 4, slot 0 gets 12
  // and slot 2 gets 13; with 12 and -1 the state is 1 and only slot 0 starts.
  if (static_cast<int32_t>(static_cast<uint32_t>(slots::StageMusicTrackB.Call(ctx, base,
                                                                              static_cast<int32_t>(key)))) >= 0) {
    Store32(base, kMusicState, 4);
    start_a(ctx, base, key);
    start_b(ctx, base, key);
  } else {
    Store32(base, kMusicState, 1);
    start_a(ctx, base, key);
  }
}

TB_GUEST_SIGNED_FUNCTION(StageMusicTrackB, int32_t arg1) { return track_at(base, arg1, 4); }

TB_GUEST_SIGNED_FUNCTION(StageMusicTrackC, int32_t arg1) { return track_at(base, arg1, 6); }

// A tail call: the level stays in r3 as the profile's getter leaves it.
TB_GUEST_FUNCTION(MusicOptionLevel) { AudioCallsUp().primary_volume_b.slot().Call(ctx, base); }

TB_GUEST_SIGNED_FUNCTION(PickStageMusicTrack, int32_t key) {
  const uint32_t r = find_record(base, key);
  if (r != 0 && View<StageMusicRecord>(base, r).track_a != -1) {
    return View<StageMusicRecord>(base, r).track_a;
  }
  uint32_t count = 0;
  while (Load16(base, kRandomMusicList + 2 * count) != 0) ++count;
  // An empty list has nothing to choose from: no music.
  if (count == 0) {
    return kNone;
  }
  // The hook's music number comes back in r4, so it must be read before another call can overwrite
  // the register. No random draw is made on this path.
  if (AudioCallsUp().match_music.Call(ctx, base, kRandomMusicList, count) != 0) {
    return ctx.r4.s32;
  }
  const uint32_t r1 = slots::RandomInt.Call(ctx, base);
  const uint32_t r2 = slots::RandomInt.Call(ctx, base);
  // Draws of 7 and 10 with 8 entries give (1 + 20) % 8 = 5, the entry at byte 10 of the list.
  const uint32_t i = ((r1 & 1) + 2 * r2) % count;
  return static_cast<int16_t>(Load16(base, kRandomMusicList + 2 * i));
}

TB_GUEST_SIGNED_FUNCTION(StopMusicSlot, uint32_t n) {
  if (slot_number(base, n) >= 0) Store32(base, kMusicSlotNumbers + 4 * n, static_cast<uint32_t>(kNone));
  // The sound is stopped even when the slot's number is already -1, unlike in PlayMusicCue.
  const uint32_t sound = Load32(base, kMusicSlotSounds + 4 * n);
  if (sound != 0) slots::StopSound.Call(ctx, base, sound);
}

TB_GUEST_SIGNED_FUNCTION(PlayMusicCue, uint32_t n, int32_t music) {
  if (slot_number(base, n) >= 0) {
    Store32(base, kMusicSlotNumbers + 4 * n, static_cast<uint32_t>(kNone));
    const uint32_t sound = Load32(base, kMusicSlotSounds + 4 * n);
    if (sound != 0) slots::StopSound.Call(ctx, base, sound);
  }
  // A track of -1 (none in the table) starts nothing in the slot.
  const int32_t id = music + static_cast<int32_t>(Load32(base, kMusicCueBase));
  // Both values are tested because the base can hide a missing track: -1 with a base of 10 would
  // give the valid cue number 9.
  if (music >= 0 && id >= 0) {
    // A cue that finds no free sound slot has no owner, so it is destroyed at once instead of
    // being left in the engine.
    const uint32_t cue = CallGuest(ctx, base, slots::PlayBankCue, {Load32(base, kMusicBankWord), static_cast<uint32_t>(id)});
    if (cue != 0 &&
        slots::AllocSoundSlot.Call(ctx, base, cue, kMusicSlotSounds + 4 * n, kMusicSourceFile,
                                   static_cast<int32_t>(kMusicSourceLine)) == 0)
      CallInterface(ctx, base, cue, audio::slot::kCueDestroy, {});
  }
  // Written whether or not a cue started, so the word records the track asked for and is no proof
  // that it plays.
  Store32(base, kMusicSlotNumbers + 4 * n, static_cast<uint32_t>(music));
}
