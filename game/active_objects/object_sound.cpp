// The whirl of a spinning thrown object: short sounds picked from three,
// started one after the other on two alternating slots at the object.
#include "active_objects/active_objects.h"
#include "active_objects/object_update.h"
#include "world_records/world_records.h"
#include "core_random/core_random.h"
#include "game_audio/game_audio.h"
#include "tb_pch.h"
#include "game_state.h"
#include "stage_objects/object_records.h"
#include "stage_words/game_state_words.h"

using namespace tb;

namespace tb {
namespace {

constexpr uint32_t kWhirlSounds[] = {95, 96, 97};
constexpr int32_t kWhirlGap = 6;
constexpr uint32_t kWhirlSourceLine = 2982;

void stop_if_playing(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  if (slot != 0 && slots::GetSoundState.Call(ctx, base, slot) != 0)
    slots::StopSound.Call(ctx, base, slot);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(ObjectSoundUpdate, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t state = obj.state;
  if ((state & kObjectLoose) == 0) return;
  const uint32_t motion = obj.linked;
  auto& m = View<ReleaseRecord>(base, motion);
  const bool spinning = (m.flags.get() & 1u) != 0;
  if (!spinning || static_cast<int32_t>(m.word144.get()) > 1 || (state & kObjectMayHurt) == 0) {
    obj.state = state & ~kObjectMayHurt;
    stop_if_playing(ctx, base, m.sounds[0].get());
    stop_if_playing(ctx, base, m.sounds[1].get());
    return;
  }
  // The slot index flips only when a sound starts, so a new one waits for the
  // audio code to free the other slot.
  const uint32_t k = m.word164.get() & 1u;
  const uint32_t sound = kWhirlSounds[Random32(ctx, base, slots::RandomInt) % 3];
  const int32_t now = static_cast<int32_t>(Load32(base, kGameTime));
  const uint32_t slot_word = motion + 152 + 4 * k;
  if (m.word160.get() < now - kWhirlGap) stop_if_playing(ctx, base, Load32(base, slot_word));
  if (Load32(base, slot_word) == 0 && slots::ReadWord3063EC.Call(ctx, base) == 0) {
    slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), sound, slot_word,
                                Load32(base, kEffectsBankWord),
               kImageObjectSource, kWhirlSourceLine);
    slots::SetSoundPosition.Call(ctx, base, Load32(base, slot_word), obj.position + 12);
    View<ReleaseRecord>(base, motion).word160 = now;
    View<ReleaseRecord>(base, motion).word164 = 1 - k;
  }
}
