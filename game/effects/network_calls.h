#pragma once
// The character's tracer record that an effect line names (the line reaches
// the network through effects/upper_calls.h).
#include "tb_pch.h"

namespace tb {

// A character's tracer record of a hand.
inline constexpr uint32_t kCharacterTracers = 384, kTracerRecordBytes = 44;

}  // namespace tb

