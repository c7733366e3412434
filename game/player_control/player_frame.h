#pragma once
// Words and image constants of the per-frame update of the current player:
// its pane and fades, the interactive control step and the ground motion.
#include "tb_pch.h"

namespace tb::frame {

// Game words.
inline constexpr uint32_t kViewMode = 0x82F1F920;          // s32
inline constexpr uint32_t kViewModeAdvance = 0x82F1F924;   // s32, non-zero: a change is pending
inline constexpr uint32_t kMissionEndState = 0x82F1F92C;   // s32, 2 once the closing fade started
inline constexpr uint32_t kViewCycleCount = 0x82F1F94C;    // s32
inline constexpr uint32_t kMessageHead = 0x82F1F958;       // s32, slot 0..4
inline constexpr uint32_t kMessageCount = 0x82F1F95C;      // s32
inline constexpr uint32_t kMessageTexts = 0x82F1F480;      // 5 slots of 100 units and a 0 unit
inline constexpr uint32_t kMessageSlotBytes = 202;
inline constexpr uint32_t kMessageSlots = 5;
inline constexpr uint32_t kMessageFonts = 0x82F1F448;      // font word of each slot
inline constexpr uint32_t kFrameStamp = 0x82F1F41C;        // s32 ticks
inline constexpr uint32_t kDriftVector = 0x82F1F434;       // f32 x; z at +8
inline constexpr uint32_t kFloatClock = 0x82F1F8A4;        // f32
inline constexpr uint32_t kFrameStep = 0x82F1E710;         // s32 ticks of this step
inline constexpr uint32_t kFrameStepFloat = 0x82F1E720;    // f32, the same
inline constexpr uint32_t kViewport = 0x8272D54C;          // word: the current viewport
inline constexpr uint32_t kHandReselectCountdown = 0x82F1F8B4;  // s32
inline constexpr uint32_t kAltControlState = 0x82F1F8A0;   // s32, 2 driving
inline constexpr uint32_t kAltSoundIdle = 0x82F1F8E4;      // sound handle
inline constexpr uint32_t kAltSoundMove = 0x82F1F8E8;      // sound handle
inline constexpr uint32_t kAltSoundLevel = 0x82F1F894;     // s32
inline constexpr uint32_t kInteractiveMode4 = 0x824240BC;  // s32, non-zero: mode 4 is interactive
inline constexpr uint32_t kFloatClockStep = 0x82C8AAB0;    // f32

// Image constants.
inline constexpr uint32_t kViewParameter = 0x82003688;  // also the closing fade's duration
inline constexpr uint32_t kAspectScale = 0x82003258;    // also the motion level threshold
inline constexpr uint32_t kFadeDone = 0x820019B4;       // duration of a finished fade; sway floor
inline constexpr uint32_t kByteToLevel = 0x820019C0;
inline constexpr uint32_t kLevelToByte = 0x820019C4;
// The control step.
inline constexpr uint32_t kStanceTarget0 = 0x82003B40;
inline constexpr uint32_t kStanceTarget1 = 0x82003714;
inline constexpr uint32_t kHalf = 0x82000A84;           // K0a84
inline constexpr uint32_t kStanceSpeedLimit = 0x82000ADC;
inline constexpr uint32_t kSwayStanceWeight = 0x8200325C;
inline constexpr uint32_t kSwayPitchWeight = 0x82003C70;
inline constexpr uint32_t kSwayPhaseScale1 = 0x82003C6C;
inline constexpr uint32_t kHandTiltScale = 0x8200369C;
// The ground motion.
inline constexpr uint32_t kHeadingRateScale = 0x82003C4C;
inline constexpr uint32_t kFullTurn = 0x820036C4;       // H
inline constexpr uint32_t kAltSoundFade = 0x8200371C;
inline constexpr uint32_t kTurnSpeedScale = 0x82003720; // G
inline constexpr uint32_t kDriftCorrection = 0x82003894;
inline constexpr uint32_t kLevelFall = 0x82003C7C;
inline constexpr uint32_t kLevelRise = 0x82003C80;
inline constexpr uint32_t kExtraSpeedScale = 0x82000B88;
inline constexpr uint32_t kProbeRadiusA = 0x82003C78;
inline constexpr uint32_t kProbeRadiusB = 0x82003CB4;
inline constexpr uint32_t kProbeRadiusD = 0x82003C74;
inline constexpr uint32_t kSlideScale = 0x82003264;
inline constexpr uint32_t kImpulseDecay = 0x82003CB8;
inline constexpr uint32_t kSlideShare = 0x820030B4;
inline constexpr uint32_t kDriftScale = 0x82424580;     // k
inline constexpr uint32_t kRootTravel = 0x82423E30;     // MotionAnimTable entry 1, +12

// Buttons that start the closing fade once the mission is over.
inline constexpr uint32_t kMissionEndButtons = 0xF030;
inline constexpr int32_t kFrontEndStage = 54;  // the stage with the larger screen
inline constexpr int32_t kLargeScreenStage = 54;

}  // namespace tb::frame
