// The port's hooks in the game's audio: a longer reach for positional
// sounds, hit sounds of bodies heard without a position, and the match
// music the lobby host chose.
#include <atomic>

#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "image_constants.h"
#include "rex/logging.h"

namespace {

using namespace tb;

constexpr uint32_t kHitSoundLine = 4601;

std::atomic<int32_t> g_match_music{-1};

}  // namespace

namespace tb {
void SetMatchMusicChoice(int32_t index) { g_match_music.store(index); }
int32_t MatchMusicChoice() { return g_match_music.load(); }
}  // namespace tb

TB_GUEST_FUNCTION(SetAudioDistanceScale) {
  StoreF32(base, ctx.r3.u32 + kEmitterScalerOffset, kAudioDistanceScale);
}

TB_GUEST_FUNCTION(HitSoundUnpositionedHook) {
  const uint32_t id = ctx.r3.u32, handle = ctx.r4.u32;
  CallGuest(ctx, base, slots::PlaySoundEffect,
            {Load32(base, kAudioEngineRecordWord), id, handle, Load32(base, kEffectsBankWord), kConst36A8, kHitSoundLine});
  TB_CALL(PlaySecondarySoundAt);
}

TB_GUEST_FUNCTION(tb_match_music) {
  const uint32_t list = ctx.r3.u32, count = ctx.r4.u32;
  const int32_t chosen = g_match_music.load();
  if (chosen < 0 || static_cast<uint32_t>(chosen) >= count) {
    ctx.r3.u64 = 0;
    return;
  }
  const auto music = static_cast<int16_t>(Load16(base, list + 2 * static_cast<uint32_t>(chosen)));
  rex::GetLogger("audio")->info("TBMUSIC match music {} (entry {} of {})", music, chosen, count);
  ctx.r4.s64 = music;
  ctx.r3.u64 = 1;
}
