// Short sounds at points of the world: a main sound chosen by the kind of
// hit (and of the thing hit), a second one from a numbered sound set, each in
// one of four shared handle words, so at most four play at once.
#include "game_audio/upper_calls.h"
#include "consolelib/crt.h"
#include "core_random/core_random.h"
#include "game_audio/game_audio.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_words/game_state_words.h"

namespace {

using namespace tb;

constexpr uint32_t kSoundSetCountOffset = 8;
constexpr uint8_t kThingCharacter = 3;
constexpr uint8_t kThingPlayer = 6;
constexpr uint32_t kPositionOffset = 12;
constexpr int32_t kLineSecondSound = 4629;
constexpr int32_t kLineObjectSound = 4650;
constexpr uint32_t kObjectSound = 70;

constexpr uint32_t kSilentKinds[] = {23, 27, 28, 29, 33, 34, 47, 48, 60};
constexpr uint16_t kThingSounds[20] = {27, 28, 29, 30, 27, 28, 29, 30, 27, 28, 29, 30, 35, 36, 37, 38, 39, 40, 41, 42};
constexpr uint16_t kPointSounds[36] = {19, 20, 21, 22, 23, 24, 25, 26, 23, 24, 25, 26, 23, 24, 25, 26, 31, 32,
                                       32, 33, 31, 32, 32, 33, 31, 32, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42};

// A 32-bit random value from two draws: twice the second plus the low bit
// of the first.
uint32_t random_word(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = slots::RandomInt.Call(ctx, base);
  const uint32_t second = slots::RandomInt.Call(ctx, base);
  return 2 * second + (first & 1);
}

bool frame_has_step(const uint8_t* base) { return static_cast<int32_t>(Load32(base, kFrameStep)) > 0; }

uint32_t play(PPCContext& ctx, uint8_t* base, uint32_t id, uint32_t handle, int32_t line) {
  return slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), id, handle, Load32(base, kEffectsBankWord), kConst36A8,
                    static_cast<uint32_t>(line));
}

// The second sound: an id of sound set `set` drawn with `draw`, placed at
// the point. A negative set, an empty entry or a count of 0 gives none.
void play_from_set(PPCContext& ctx, uint8_t* base, int32_t set, uint32_t draw, uint32_t point, int32_t line) {
  const uint32_t handle = slots::FindFreeSoundHandle.Call(ctx, base);
  if (handle == 0 || set < 0) return;
  const uint32_t record = Load32(base, kSoundSetTable + 4 * static_cast<uint32_t>(set));
  if (record == 0) return;
  const auto count = static_cast<int16_t>(Load16(base, record + kSoundSetCountOffset));
  if (count <= 0) return;
  const auto id = static_cast<int16_t>(Load16(base, Load32(base, record) + 2 * (draw % static_cast<uint32_t>(count))));
  play(ctx, base, static_cast<uint32_t>(static_cast<int32_t>(id)), handle, line);
  if (const uint32_t slot = Load32(base, handle); slot != 0)
    slots::SetSoundPositionForward.Call(ctx, base, slot, point);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FindFreeSoundHandle) {
  for (uint32_t i = 0; i < kPointSoundHandleCount; ++i) {
    const uint32_t word = kPointSoundHandles + 4 * i;
    if (Load32(base, word) == 0) {
      return word;
    }
  }
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(PlaySecondarySoundAt) {
  play_from_set(ctx, base, ctx.r24.s32, ctx.r23.u32, ctx.r22.u32, kLineSecondSound);
}

TB_GUEST_SIGNED_FUNCTION(PlayRandomSoundAtObject, int32_t kind, uint32_t thing, int32_t set) {
  const uint32_t point = thing + kPositionOffset;
  // The second half reads r22..r29 as this routine left them; they are the
  // caller's to keep.
  const uint64_t saved[4] = {ctx.r22.u64, ctx.r23.u64, ctx.r24.u64, ctx.r29.u64};
  AudioCallsUp().point_volume.Call(ctx, base, point);
  const uint32_t r = random_word(ctx, base);
  const uint32_t s = random_word(ctx, base);
  Store32(base, kLastSoundSet, static_cast<uint32_t>(set));
  if (slots::ReadSoundDiagnosticWord.Call(ctx, base) != 0 || slots::ReadWord0633A4.Call(ctx, base) != 0)
    CallGuest(ctx, base, slots::CrtDebugPrint, {kSoundSetText, static_cast<uint32_t>(set)});
  const bool silent = std::find(std::begin(kSilentKinds), std::end(kSilentKinds), static_cast<uint32_t>(kind)) != std::end(kSilentKinds);
  if (!silent && frame_has_step(base)) {
    ctx.r22.u64 = point;
    ctx.r23.u64 = s;
    ctx.r24.s64 = set;
    ctx.r29.u64 = kConst36A8;
    const uint32_t handle = slots::FindFreeSoundHandle.Call(ctx, base);
    const uint8_t type = Load8(base, thing);
    const bool body = type == kThingCharacter || type == kThingPlayer;
    if (handle != 0 && body && kind == 1) {
      // The port's hook plays it without a position and goes on with the
      // second sound itself.
      AudioCallsUp().hit_sound_unpositioned.Call(ctx, base, 47 + r % 3, handle);
    } else {
      if (handle != 0) {
        uint32_t id;
        int32_t line;
        if (body) {
          id = kind == 2 ? 74 : 69;
          line = kind == 2 ? 4593 : 4609;
        } else {
          id = kind == 22 ? 91 : kThingSounds[r % 20];
          line = kind == 22 ? 4568 : 4580;
        }
        play(ctx, base, id, handle, line);
        if (const uint32_t slot = Load32(base, handle); slot != 0)
          slots::SetSoundPosition.Call(ctx, base, slot, point);
      }
      TB_CALL(PlaySecondarySoundAt);
    }
  }
  ctx.r22.u64 = saved[0];
  ctx.r23.u64 = saved[1];
  ctx.r24.u64 = saved[2];
  ctx.r29.u64 = saved[3];
}

TB_GUEST_SIGNED_FUNCTION(PlayObjectSound, uint32_t point) {
  if (!frame_has_step(base)) return;
  const uint32_t handle = slots::FindFreeSoundHandle.Call(ctx, base);
  if (handle == 0) return;
  play(ctx, base, kObjectSound, handle, kLineObjectSound);
  if (const uint32_t slot = Load32(base, handle); slot != 0)
    slots::SetSoundPositionForward.Call(ctx, base, slot, point);
}

TB_GUEST_SIGNED_FUNCTION(PlayRandomSoundAtPoint, int32_t kind, uint32_t point, int32_t set) {
  const uint32_t a = random_word(ctx, base);
  const uint32_t b = random_word(ctx, base);
  Store32(base, kLastSoundSet, static_cast<uint32_t>(set));
  if (!frame_has_step(base)) return;
  const uint32_t handle = slots::FindFreeSoundHandle.Call(ctx, base);
  if (handle != 0) {
    if (kind != 23) {
      const uint32_t id = kind == 22 ? 92 + (a & 1) : kPointSounds[a % 36];
      play(ctx, base, id, handle, kind == 22 ? 4683 : 4700);
    }
    if (const uint32_t slot = Load32(base, handle); slot != 0)
      slots::SetSoundPositionForward.Call(ctx, base, slot, point);
  }
  play_from_set(ctx, base, set, b, point, 4716);
}
