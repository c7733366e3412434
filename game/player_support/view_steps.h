#pragma once
// Words of the current player's view steps.
#include "tb_pch.h"

namespace tb::view_steps {

inline constexpr uint32_t kMotionModel = 1728;               // player record offset
inline constexpr uint32_t kAnimStepSwitch = 0x82C86818;      // word the motion step must see as 0
inline constexpr uint32_t kViewAnimCount = 0x82F1F948;       // entries of the one-off table
inline constexpr uint32_t kViewAnimTable = 0x824240D4;       // words: animation identifiers
inline constexpr uint32_t kAltHeightOffset = 0x82F1F8E0;     // f32
inline constexpr uint32_t kCollisionDebugSwitch = 0x82F6532C;

}  // namespace tb::view_steps
