#pragma once
// The routines built in hand_firing.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
// The melee strike's reach (image floats whose places are not known).
inline constexpr uint32_t kMeleeDepthLimit = kUnplacedBase + 0xE018;
inline constexpr uint32_t kMeleeReach = kUnplacedBase + 0xE01C;
inline constexpr uint32_t kMeleeLongReach = kUnplacedBase + 0xE020;
}  // namespace tb

// (): the aim assistance target among the drawn things.
TB_DECLARE_GUEST_SIGNED(HandFireSteps, 0x820CDDE0, void())

// (point) -> a sound's volume there by the nearest player's distance.
TB_DECLARE_GUEST(ObjectStepWithConstantsB, 0x820DD8C0)
