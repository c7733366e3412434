#pragma once
// The option levels and debug words that the audio code reads.
#include "tb_pch.h"

namespace tb {
inline constexpr uint32_t kSoundDebugWordA = 0x830633A0;
inline constexpr uint32_t kSoundDebugWordB = 0x830633A4;
// Bytes of the primary player slot holding the two volume options.
inline constexpr uint32_t kVolumeOptionA = 660;
inline constexpr uint32_t kVolumeOptionB = 661;
}  // namespace tb

// () -> the primary player's volume option byte shifted left by 8.
TB_DECLARE_GUEST(GetPrimaryVolumeA, 0x820C5800)
TB_DECLARE_GUEST(GetPrimaryVolumeB, 0x820C5868)
// () -> the sound-debug words.
TB_DECLARE_GUEST(SoundDebugFlagA, 0x82139350)
TB_DECLARE_GUEST(SoundDebugFlagB, 0x82139360)
