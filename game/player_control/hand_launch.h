#pragma once
// The words of the hand launches, and the routines built in hand_launch.cpp.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
inline constexpr uint32_t kHandThrowSpeed = 0x820037D0;  // also the timed object's
}  // namespace tb

// (hand): objects a firing hand throws or launches, by drawn item code.
TB_DECLARE_GUEST_SIGNED(HandThrowObject, 0x820A8248, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(HandLaunchObject, 0x820A8818, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(HandLaunchTimedObject, 0x820A7A90, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(HandLaunchSpinningObject, 0x820A7E50, void(uint32_t))

// () -> the address of the current player's position before the move (+1328).
TB_DECLARE_GUEST_SIGNED(CurrentPlayerSubRecord1328, 0x820B3E00, uint32_t())

// (hand): the firing effect of item 32.
TB_DECLARE_GUEST_SIGNED(HandFireEffectStep, 0x820A8B20, void(uint32_t))
