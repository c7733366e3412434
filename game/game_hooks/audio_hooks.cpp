// The port's hooks in the game's audio: a longer reach for positional
// sounds, hit sounds of bodies heard without a position, and the match
// music the lobby host chose.
#include <atomic>

#include "characters/characters.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "render_models/render_models.h"
#include "image_constants.h"
#include "rex/logging.h"
#include "players/player_record.h"
#include "active_objects/upper_calls.h"
#include "game_audio/upper_calls.h"
#include "player_control/upper_calls.h"

namespace {

using namespace tb;

constexpr uint32_t kHitSoundLine = 4601;
// Set while the last hit sound was the port's, cleared by a sound at the
// current player; the view frame asks it.
constexpr uint32_t kHitSoundFlagWord = 0x824203AC;
constexpr uint32_t kPositionedSoundMode = 3;  // the front end's split word: sounds are placed

// The hurt voices of a network hit: two sets taken in turn, each with the
// rotation counter the characters' cries share.
constexpr uint32_t kHeadVoiceEntrySize = 36;
constexpr uint32_t kHeadByte = 15;  // of the body record
struct HurtVoices {
  uint32_t counter, first_id, last_turn;
};
constexpr HurtVoices kHurtVoicesA{0x83062BF4, 13, 1}, kHurtVoicesB{0x83062BF8, 134, 23};

std::atomic<int32_t> g_match_music{-1};

// Sounds are placed at the current player's body in a split game with
// placed sounds whose current player has a view of its own; 0 otherwise.
uint32_t placed_sound_body(PPCContext& ctx, uint8_t* base) {
  PPCContext ask = ctx;
  if (static_cast<uint32_t>(slots::ReadFrontEndWord424.Call(ask, base)) != kPositionedSoundMode) return 0;
  const bool split = PlayerRecordWord(base, 1) != 0 ||
                     (PlayerRecordWord(base, 2) != 0 && PlayerRecordWord(base, 3) != 0);
  const uint32_t player = Load32(base, kCurrentPlayerWord);
  if (player == 0) return 0;
  const auto& p = View<PlayerRecord>(base, player);
  if (!split || (p.view_left == 0 && p.view_top == 0)) return 0;
  return p.body_object;
}

}  // namespace

namespace tb {
void SetMatchMusicChoice(int32_t index) { g_match_music.store(index); }
int32_t MatchMusicChoice() { return g_match_music.load(); }
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(PlaySoundAtCurrentPlayer, uint32_t engine, uint32_t id, uint32_t handle, uint32_t bank,
                         uint32_t file, uint32_t line) {
  Store32(base, kHitSoundFlagWord, 0);
  const uint32_t sound = slots::PlaySoundEffect.Call(ctx, base, engine, id, handle, bank, file, line);
  if (sound == 0) return 0;
  const uint32_t body = placed_sound_body(ctx, base);
  if (body == 0) return sound;
  slots::SetSoundPosition.Call(ctx, base, sound, body + 12);
  return sound;
}

// In a split game the hit is heard as the hurt voice of the player's head,
// at the body; otherwise the game's own sound plays unplaced.
TB_GUEST_SIGNED_FUNCTION(PlayNetworkHitSound, uint32_t engine, uint32_t id, uint32_t handle, uint32_t bank,
                         uint32_t file, uint32_t line) {
  const uint32_t body = placed_sound_body(ctx, base);
  if (body == 0) {
    Store32(base, kHitSoundFlagWord, 0);
    return slots::PlaySoundEffect.Call(ctx, base, engine, id, handle, bank, file, line);
  }
  Store32(base, kHitSoundFlagWord, 1);
  const uint32_t head = Load8(base, body + kHeadByte);
  const HurtVoices& set = Load8(base, kHeadVoiceTable + kHeadVoiceEntrySize * head) == 0 ? kHurtVoicesA : kHurtVoicesB;
  const uint32_t n = Load32(base, set.counter);
  const uint32_t turn = n <= set.last_turn ? n + 1 : 0;
  Store32(base, set.counter, turn);
  // The counter's new value picks the voice, so a counter out of its set
  // still gives a voice of the set.
  // The voice replaces the sound asked for, without a handle.
  const uint32_t sound = slots::PlaySoundEffect.Call(ctx, base, engine, set.first_id + turn, 0u, bank, file, line);
  if (sound == 0) return 0;
  const uint32_t now = placed_sound_body(ctx, base);
  if (now == 0) return sound;
  slots::SetSoundPosition.Call(ctx, base, sound, now + 12);
  return sound;
}

TB_GUEST_FUNCTION(HitSoundOverrideActive) { ctx.r3.u64 = Load32(base, kHitSoundFlagWord) != 0 ? 1 : 0; }

TB_GUEST_FUNCTION(SetAudioDistanceScale) {
  StoreF32(base, ctx.r3.u32 + kEmitterScalerOffset, kAudioDistanceScale);
}

TB_GUEST_FUNCTION(HitSoundUnpositionedHook) {
  const uint32_t id = ctx.r3.u32, handle = ctx.r4.u32;
  slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), id, handle, Load32(base, kEffectsBankWord), kConst36A8, kHitSoundLine);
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

// The places of the folders whose routines reach these hooks.
const tb::UpperRoutineFill fill_sound_at_current_player{tb::ActiveObjectsCallsUp().sound_at_current_player, tb::slots::PlaySoundAtCurrentPlayer};
const tb::UpperRoutineFill fill_network_hit_sound{tb::PlayerControlCallsUp().network_hit_sound, tb::slots::PlayNetworkHitSound};
const tb::UpperRoutineFill fill_hit_sound_override_active{tb::PlayerControlCallsUp().hit_sound_override_active, tb::slots::HitSoundOverrideActive};
const tb::UpperRoutineFill fill_audio_distance_scale{tb::AudioCallsUp().audio_distance_scale, tb::slots::SetAudioDistanceScale};
const tb::UpperRoutineFill fill_hit_sound_unpositioned{tb::AudioCallsUp().hit_sound_unpositioned, tb::slots::HitSoundUnpositionedHook};
const tb::UpperRoutineFill fill_match_music{tb::AudioCallsUp().match_music, tb::slots::tb_match_music};
