#pragma once
// Words and image constants of the per-frame update of the current player:
// its pane and fades, the interactive control step and the ground motion.
#include "players/record_accessors.h"
#include "tb_pch.h"

namespace tb::frame {

// Game words.
inline constexpr uint32_t kViewModeAdvance = 0x82F1F924;   // s32, non-zero: a change is pending
inline constexpr uint32_t kMessageHead = 0x82F1F958;       // s32, slot 0..4
inline constexpr uint32_t kMessageCount = 0x82F1F95C;      // s32
inline constexpr uint32_t kMessageTexts = 0x82F1F480;      // 5 slots of 100 units and a 0 unit
inline constexpr uint32_t kMessageSlotBytes = 202;
inline constexpr uint32_t kMessageSlots = 5;
inline constexpr uint32_t kMessageFonts = 0x82F1F448;      // font word of each slot
inline constexpr uint32_t kHandReselectCountdown = 0x82F1F8B4;  // s32
inline constexpr uint32_t kAltControlState = 0x82F1F8A0;   // s32, 2 driving
inline constexpr uint32_t kAltSoundIdle = 0x82F1F8E4;      // sound handle
inline constexpr uint32_t kAltSoundMove = 0x82F1F8E8;      // sound handle
inline constexpr uint32_t kAltSoundLevel = 0x82F1F894;     // s32
inline constexpr uint32_t kFloatClockStep = 0x82C8AAB0;    // f32

// The ground motion.
inline constexpr uint32_t kHeadingRateScale = 0x82003C4C;
inline constexpr uint32_t kDriftScale = 0x82424580;     // k

// Buttons that start the closing fade once the mission is over.
inline constexpr uint32_t kMissionEndButtons = 0xF030;
inline constexpr int32_t kFrontEndStage = 54;  // the stage with the larger screen
inline constexpr int32_t kLargeScreenStage = 54;

}  // namespace tb::frame
