#pragma once
// The pool of loose models that held items release (ejected pieces): each
// record falls, spins and is freed when it lands.
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kHandEffectPool = 0x82F1E8C8;
inline constexpr uint32_t kHandEffectCount = 20;

struct HandEffectRecord {
  be<float> floor;        // +0 the piece ends below this height
  be<float> position[3];  // +4
  be<float> velocity[3];  // +16 per tick
  be<float> orientation[9];  // +28 three rows of three
  be<float> spin[9];         // +64 applied once per tick
  be<uint32_t> model;        // +100 model header, 0 = free
};
static_assert(sizeof(HandEffectRecord) == 104);
static_assert(offsetof(HandEffectRecord, orientation) == 28 && offsetof(HandEffectRecord, model) == 100);

inline constexpr uint32_t kPieceGravity = 0x82003744;
inline constexpr uint32_t kLandSoundWord = 0x82F1E8C0;

inline constexpr uint32_t kHandEffectPoolEnd = kHandEffectPool + sizeof(HandEffectRecord) * kHandEffectCount;

}  // namespace tb

