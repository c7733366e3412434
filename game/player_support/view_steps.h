#pragma once
// Words of the current player's view steps.
#include "tb_pch.h"

namespace tb::view_steps {

inline constexpr uint32_t kMotionModel = 1728;               // player record offset
inline constexpr uint32_t kAltHeightOffset = 0x82F1F8E0;     // f32

}  // namespace tb::view_steps
