#pragma once
// The AI's tables that the character code reads, and the body loading the
// AI's commands share with it. The AI's routines that the characters call
// go through the characters' interface (upper_calls.h).
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Animations that AI lists name by number: one AnimationData word per number
// (1 marks a number without an animation).
inline constexpr uint32_t kAiAnimationTable = 0x82B0DAC0;
// Entries of that table (the image's table length).
inline constexpr uint32_t kAiAnimationTableEntries = 1024;
inline constexpr uint32_t kWalkCycleTravel = 0x83062BD0;  // g_WalkCycleTravel: nine floats
// The step table of the animation-sequence action (72-byte attack entries).
inline constexpr uint32_t kAnimStepTable = 0x82C89FC8;
inline constexpr uint32_t kFirstActionStarted = 0x00000001;  // flags20
inline constexpr uint32_t kAiFactors = 0x82C86D40;           // four floats
inline constexpr uint32_t kWalkB = 0x82C7BE2C;
inline constexpr uint32_t kWalkA = 0x82C8004C;

}  // namespace tb

// (body entry, loader argument) -> 1 when the body was loaded now.
TB_DECLARE_GUEST_SIGNED(EnsureBodyModelLoaded, 0x82135EA8, uint32_t(int32_t, uint32_t))
