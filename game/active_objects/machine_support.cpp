// Small routines the machines' kind steps share.
#include <cmath>

#include "active_objects/machines.h"
#include "character_models/animated_model.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_audio/game_audio.h"
#include "tb_pch.h"
#include "active_objects/active_objects.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_words/game_state_words.h"

namespace tb {

float WrapMachineTurn(float x, float full) {
  if (!std::isfinite(x) || !(full > 0.0f)) return x;
  // std::fmod keeps the sign, so a large negative angle still needs the loops: with a full turn of
  // 360, -30000 is past the limit of 23040, becomes -120 here and ends at 240.
  if (std::fabs(x) > 64.0f * full) x = std::fmod(x, full);
  while (x < 0.0f) x += full;
  while (x >= full) x -= full;
  // The order of the loops matters: a tiny negative angle can round to exactly full when full is
  // added, and the second loop then takes it to 0.
  return x;
}

void MachineEngineSound(PPCContext& ctx, uint8_t* base, uint32_t o, uint32_t handle, bool on, float near,
                        float far, uint32_t sound, uint32_t line) {
  if (on) {
    on = static_cast<int32_t>(slots::ObjectProximityStep.Call(ctx, base, o + kObjPlace, near, far)) >= 1;
  }
  const uint32_t slot = Load32(base, handle);
  const bool playing = slot != 0 && slots::GetSoundState.Call(ctx, base, slot) != 0;
  if (!on) {
    if (playing) slots::StopSound.Call(ctx, base, slot);
    return;
  }
  // The pause word holds back only the start; a loop that already plays is neither stopped nor
  // left behind by it.
  if (!playing && slots::ReadWord3063EC.Call(ctx, base) == 0) {
    slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), sound, handle,
                                Load32(base, kEffectsBankWord),
               kImageMachineSource, line);
  }
  // The word is read again because the start above was given its address, so the slot loaded
  // earlier may be out of date.
  const uint32_t now = Load32(base, handle);
  if (now != 0 && slots::GetSoundState.Call(ctx, base, now) != 0)
    slots::SetSoundPosition.Call(ctx, base, now, o + kObjPlace);
}

void MachineTurnedPart(ObjectFrame& f, uint32_t at, uint32_t node, const SignedGuestSlot<MatrixRotationArgs>& turn,
                       float angle, uint32_t carrier) {
  // The builder comes first, then the node's offset, and the carrier last, so that it moves the
  // turned part as a whole.
  turn.Call(f.ctx, f.base, angle, at);
  slots::MatrixSetTranslation.Call(f.ctx, f.base, static_cast<uint32_t>(View<ModelNode>(f.base, node).data), at);
  slots::MatrixMultiplyInPlace.Call(f.ctx, f.base, carrier, at);
}

}  // namespace tb
