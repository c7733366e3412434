#pragma once
// The pad control of the current player: one frame of sticks and buttons
// becomes aim, rates, requests and the alternate control mode, in which the
// pads steer a stage object instead of the player.
#include "ai_commands/view_mission_globals.h"  // kAiViewVector, written by the AI
#include "tb_pch.h"

namespace tb {

// Globals of the alternate control mode.
inline constexpr uint32_t kAltControlMode = 0x82F1F8D4;    // 1 while in force
inline constexpr uint32_t kAltControlRecord = 0x82F1F8DC;  // position record offering an object
inline constexpr uint32_t kAltHeading = 0x82F1F8F0;    // f32, turn amount of the frame
inline constexpr uint32_t kAltViewLevel = 0x82F1F8F8;   // f32, object pitch at entry
inline constexpr uint32_t kAltAimAngle = 0x82F1F910;   // f32, object yaw, radians

// Words whose image addresses are not known yet: placeholders in a free
// data range, to be pointed at the image's words.
inline constexpr uint32_t kAltControlEnabled = 0x82F3F000;
inline constexpr uint32_t kAltControlSubMode = 0x82F3F004;  // 2 = pads steer
inline constexpr uint32_t kAltControlTurnRate = 0x82F3F008;
inline constexpr uint32_t kAltControlYaw = 0x82F3F00C;
inline constexpr uint32_t kAltControlYawScaled = 0x82F3F010;
inline constexpr uint32_t kAltControlPitchScaled = 0x82F3F014;
inline constexpr uint32_t kAltControlSpin = 0x82F3F018;
inline constexpr uint32_t kAltControlValue = 0x82F3F01C;
inline constexpr uint32_t kAltControlCountdown = 0x82F3F020;  // s32 ticks
inline constexpr uint32_t kAltSavedYaw = 0x82F3F024;
inline constexpr uint32_t kAltSavedPitch = 0x82F3F028;
inline constexpr uint32_t kAltSavedPosition = 0x82F3F02C;  // three floats
inline constexpr uint32_t kViewBlendWord = 0x82F3F038;
inline constexpr uint32_t kViewScaleWord = 0x82F3F03C;
inline constexpr uint32_t kControlWarmupCount = 0x82F3F040;  // s32
inline constexpr uint32_t kFrontEndLatch = 0x82F3F044;
inline constexpr uint32_t kPauseEntryWord = 0x82F3F048;
inline constexpr uint32_t kSharedGameWord = 0x82F3F04C;
inline constexpr uint32_t kAltControlObject = 0x82F3F050;  // kind-45 object last touched
inline constexpr uint32_t kAltControlExtent = 0x82F3F054;  // f32
inline constexpr uint32_t kCollisionHitThing = 0x82F3F058;  // last collision test's thing
inline constexpr uint32_t kFloorTriangleBase = 0x82F3F05C;
inline constexpr uint32_t kProbeKindSwitch = 0x82F3F060;   // non-zero: line tests mask 31
// Non-zero keeps item 2 out of what the all-items word covers.


// Image constants. The image's zero and one are known; the others sit at
// placeholder addresses until their image addresses are found.
inline constexpr uint32_t kPadZero = kConstA80;
inline constexpr uint32_t kPadUnit = kConstAD8;
inline constexpr uint32_t kPadNegativeUnit = 0x82005800;
inline constexpr uint32_t kLookDeadZoneHalf = 0x82005804;   // d
inline constexpr uint32_t kLookDeadZoneLow = 0x82005808;    // L
inline constexpr uint32_t kRadialLookThreshold = 0x8200580C;  // R, also the lower pitch tolerance
inline constexpr uint32_t kLayoutMoveDeadZone = 0x82005810;   // s32 game word
inline constexpr uint32_t kLookFullScale = 0x82005814;        // s32 game word W
inline constexpr uint32_t kStickFullScale = 0x82005818;       // F
inline constexpr uint32_t kDigitalTurnAmount = 0x8200581C;    // c
inline constexpr uint32_t kSlowDigitalTurn = 0x82005820;      // also the auto-centre step
inline constexpr uint32_t kAimInnerRadius = 0x82005824;       // T
inline constexpr uint32_t kAimOuterRadius = 0x82005828;       // O
inline constexpr uint32_t kAimMinimumGain = 0x8200582C;       // C
inline constexpr uint32_t kDefaultViewField = 0x82005830;
inline constexpr uint32_t kLevelPitch = 0x82005834;
inline constexpr uint32_t kPitchUpperTolerance = 0x82005838;
inline constexpr uint32_t kLookAheadDistance = 0x8200583C;
inline constexpr uint32_t kLookAheadHeightLow = 0x82005840;
inline constexpr uint32_t kLookAheadHeightHigh = 0x82005844;
inline constexpr uint32_t kLookAheadAngleScale = 0x82005848;
inline constexpr uint32_t kLookAheadAngleBase = 0x8200584C;
inline constexpr uint32_t kLookAheadWrap = 0x82005850;
inline constexpr uint32_t kLookAheadFullTurn = 0x82005854;
inline constexpr uint32_t kLookAheadDamping = 0x82005858;
inline constexpr uint32_t kManualPitchStep = 0x8200585C;
inline constexpr uint32_t kLookGain = 0x82005860;             // also the alternate mode's gap gain
inline constexpr uint32_t kLayoutPitchFactor = 0x82005864;
inline constexpr uint32_t kSwayScale = 0x82005868;
inline constexpr uint32_t kVerticalSwayScale = 0x8200586C;
inline constexpr uint32_t kCrosshairStickScale = 0x82005870;
inline constexpr uint32_t kCrosshairOptionFactor2 = 0x82005874;  // option 13 = 2
inline constexpr uint32_t kCrosshairOptionFactor1 = 0x82005878;  // option 13 = 1
inline constexpr uint32_t kCrosshairSpeedLimit = 0x8200587C;
inline constexpr uint32_t kLowerPitchLimit = 0x82005880;
inline constexpr uint32_t kWalkFactor = 0x82005884;
inline constexpr uint32_t kRunRampRate = 0x82005888;
inline constexpr uint32_t kRunMaximum = 0x8200588C;
inline constexpr uint32_t kAltPitchScale = 0x82005890;
inline constexpr uint32_t kAltYawScale = 0x82005894;
inline constexpr uint32_t kAltRightTurnGain = 0x82005898;
inline constexpr uint32_t kAltLeftTurnGain = 0x8200589C;
inline constexpr uint32_t kAltAccelerationBase = 0x820058A0;
inline constexpr uint32_t kAltCountdownFactor = 0x820058A4;
inline constexpr uint32_t kAltRiseRate = 0x820058A8;
inline constexpr uint32_t kAltFallRate = 0x820058AC;
inline constexpr uint32_t kAltTurnTransfer = 0x820058B0;
inline constexpr uint32_t kAltRelaxFactor = 0x820058B4;
inline constexpr uint32_t kAltOutputFactor = 0x820058B8;

// Buttons of the held word as the pad control tests them.
inline constexpr uint32_t kPadAimButtons = 0x0030;
inline constexpr uint32_t kPadRight = 0x0101, kPadLeft = 0x0202, kPadDown = 0x0404, kPadUp = 0x0808;
inline constexpr uint32_t kPadUpBoth = 0x0808;
inline constexpr uint32_t kPadMenu = 0x1000, kPadFire = 0x2000, kPadItemC = 0x4000, kPadUse = 0x8000;
inline constexpr uint32_t kPadX = 0x10000, kPadY = 0x20000, kPadStance = 0xC0000, kPadMenuBack = 0x100000;

// The item the alternate control mode gives, and the object type it drives.
inline constexpr uint32_t kAltControlItem = 32;
inline constexpr uint8_t kAltControlObjectType = 45;

// The part of the working state the look hook reads and writes.
struct PadLookBlock {
  be<float> look[2];  // +0 x, +4 y
  be<float> move[2];  // +8, +12
  be<float> look_copy[2];  // +16, +20: the copies the axial dead zone reads
};
static_assert(sizeof(PadLookBlock) == 24);

}  // namespace tb

// (f1 look x, f2 look y, f3 move x, f4 move y, r5 held buttons, r6 previous
// held buttons).
TB_DECLARE_GUEST(PadControl, 0x820B99E8)
// (force, back): starts or reverses the in-game menu sequence.
TB_DECLARE_GUEST(MenuStateStep, 0x820B9120)
