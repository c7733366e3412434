#pragma once
// The pad control of the current player: one frame of sticks and buttons
// becomes aim, rates, requests and the alternate control mode, in which the
// pads steer a stage object instead of the player.
#include "game_pads/player_calls.h"  // PadStepCall
#include "ai_commands/view_mission_globals.h"  // kAiViewVector, written by the AI
#include "image_constants.h"
#include "players/record_accessors.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Globals of the alternate control mode.
inline constexpr uint32_t kAltHeading = 0x82F1F8F0;    // f32, turn amount of the frame
inline constexpr uint32_t kAltViewLevel = 0x82F1F8F8;   // f32, object pitch at entry
inline constexpr uint32_t kAltAimAngle = 0x82F1F910;   // f32, object yaw, radians

// Words whose image addresses are not known yet: placeholders in a free
// data range, to be pointed at the image's words.
inline constexpr uint32_t kAltControlEnabled = kUnplacedBase + 0xF3F000;
inline constexpr uint32_t kAltControlSubMode = kUnplacedBase + 0xF3F004;  // 2 = pads steer
inline constexpr uint32_t kAltControlTurnRate = kUnplacedBase + 0xF3F008;
inline constexpr uint32_t kAltControlYaw = kUnplacedBase + 0xF3F00C;
inline constexpr uint32_t kAltControlYawScaled = kUnplacedBase + 0xF3F010;
inline constexpr uint32_t kAltControlPitchScaled = kUnplacedBase + 0xF3F014;
inline constexpr uint32_t kAltControlSpin = kUnplacedBase + 0xF3F018;
inline constexpr uint32_t kAltControlValue = kUnplacedBase + 0xF3F01C;
inline constexpr uint32_t kAltControlCountdown = kUnplacedBase + 0xF3F020;  // s32 ticks
inline constexpr uint32_t kAltSavedYaw = kUnplacedBase + 0xF3F024;
inline constexpr uint32_t kAltSavedPitch = kUnplacedBase + 0xF3F028;
inline constexpr uint32_t kAltSavedPosition = kUnplacedBase + 0xF3F02C;  // three floats
inline constexpr uint32_t kViewBlendWord = kUnplacedBase + 0xF3F038;
inline constexpr uint32_t kViewScaleWord = kUnplacedBase + 0xF3F03C;
inline constexpr uint32_t kControlWarmupCount = kUnplacedBase + 0xF3F040;  // s32
inline constexpr uint32_t kFrontEndLatch = kUnplacedBase + 0xF3F044;
inline constexpr uint32_t kPauseEntryWord = kUnplacedBase + 0xF3F048;
inline constexpr uint32_t kAltControlObject = kUnplacedBase + 0xF3F050;  // kind-45 object last touched
inline constexpr uint32_t kAltControlExtent = kUnplacedBase + 0xF3F054;  // f32
inline constexpr uint32_t kCollisionHitThing = kUnplacedBase + 0xF3F058;  // last collision test's thing
inline constexpr uint32_t kFloorTriangleBase = kUnplacedBase + 0xF3F05C;
inline constexpr uint32_t kProbeKindSwitch = kUnplacedBase + 0xF3F060;   // non-zero: line tests mask 31
// Non-zero keeps item 2 out of what the all-items word covers.


// Image constants. The image's zero, one and minus one are known (the
// negative unit bounds the backward walk and the left strafe, so a 0 there
// would stop both); the others sit at placeholder addresses until their
// image addresses are found.
inline constexpr uint32_t kPadZero = kConstA80;
inline constexpr uint32_t kPadUnit = kConstAD8;
inline constexpr uint32_t kPadNegativeUnit = kImageMinusOne;
inline constexpr uint32_t kLookDeadZoneHalf = kUnplacedBase + 0x5804;   // d
inline constexpr uint32_t kLookDeadZoneLow = kUnplacedBase + 0x5808;    // L
inline constexpr uint32_t kRadialLookThreshold = kUnplacedBase + 0x580C;  // R, also the lower pitch tolerance
inline constexpr uint32_t kLayoutMoveDeadZone = kUnplacedBase + 0x5810;   // s32 game word
inline constexpr uint32_t kLookFullScale = kUnplacedBase + 0x5814;        // s32 game word W
inline constexpr uint32_t kStickFullScale = kUnplacedBase + 0x5818;       // F
inline constexpr uint32_t kDigitalTurnAmount = kUnplacedBase + 0x581C;    // c
inline constexpr uint32_t kSlowDigitalTurn = kUnplacedBase + 0x5820;      // also the auto-centre step
inline constexpr uint32_t kAimInnerRadius = kUnplacedBase + 0x5824;       // T
inline constexpr uint32_t kAimOuterRadius = kUnplacedBase + 0x5828;       // O
inline constexpr uint32_t kAimMinimumGain = kUnplacedBase + 0x582C;       // C
inline constexpr uint32_t kDefaultViewField = kConst3688;  // also the cap of the zoom items' view field
inline constexpr uint32_t kLevelPitch = kUnplacedBase + 0x5834;
inline constexpr uint32_t kPitchUpperTolerance = kUnplacedBase + 0x5838;
inline constexpr uint32_t kLookAheadDistance = kUnplacedBase + 0x583C;
inline constexpr uint32_t kLookAheadHeightLow = kUnplacedBase + 0x5840;
inline constexpr uint32_t kLookAheadHeightHigh = kUnplacedBase + 0x5844;
inline constexpr uint32_t kLookAheadAngleScale = kUnplacedBase + 0x5848;
inline constexpr uint32_t kLookAheadAngleBase = kUnplacedBase + 0x584C;
inline constexpr uint32_t kLookAheadWrap = kUnplacedBase + 0x5850;
inline constexpr uint32_t kLookAheadFullTurn = kUnplacedBase + 0x5854;
inline constexpr uint32_t kLookAheadDamping = kUnplacedBase + 0x5858;
inline constexpr uint32_t kManualPitchStep = kUnplacedBase + 0x585C;
inline constexpr uint32_t kLookGain = kUnplacedBase + 0x5860;             // also the alternate mode's gap gain
inline constexpr uint32_t kLayoutPitchFactor = kUnplacedBase + 0x5864;
inline constexpr uint32_t kSwayScale = kUnplacedBase + 0x5868;
inline constexpr uint32_t kVerticalSwayScale = kUnplacedBase + 0x586C;
inline constexpr uint32_t kCrosshairStickScale = kUnplacedBase + 0x5870;
inline constexpr uint32_t kCrosshairOptionFactor2 = kUnplacedBase + 0x5874;  // option 13 = 2
inline constexpr uint32_t kCrosshairOptionFactor1 = kUnplacedBase + 0x5878;  // option 13 = 1
inline constexpr uint32_t kCrosshairSpeedLimit = kUnplacedBase + 0x587C;
inline constexpr uint32_t kLowerPitchLimit = kUnplacedBase + 0x5880;
inline constexpr uint32_t kWalkFactor = kUnplacedBase + 0x5884;
inline constexpr uint32_t kRunRampRate = kUnplacedBase + 0x5888;
inline constexpr uint32_t kRunMaximum = kUnplacedBase + 0x588C;
inline constexpr uint32_t kAltPitchScale = kUnplacedBase + 0x5890;
inline constexpr uint32_t kAltYawScale = kUnplacedBase + 0x5894;
inline constexpr uint32_t kAltRightTurnGain = kUnplacedBase + 0x5898;
inline constexpr uint32_t kAltLeftTurnGain = kUnplacedBase + 0x589C;
inline constexpr uint32_t kAltAccelerationBase = kUnplacedBase + 0x58A0;
inline constexpr uint32_t kAltCountdownFactor = kUnplacedBase + 0x58A4;
inline constexpr uint32_t kAltRiseRate = kUnplacedBase + 0x58A8;
inline constexpr uint32_t kAltFallRate = kUnplacedBase + 0x58AC;
inline constexpr uint32_t kAltTurnTransfer = kUnplacedBase + 0x58B0;
inline constexpr uint32_t kAltRelaxFactor = kUnplacedBase + 0x58B4;
inline constexpr uint32_t kAltOutputFactor = kUnplacedBase + 0x58B8;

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

// The pad step of the current player on the pad values of the frame.
TB_DECLARE_GUEST_SIGNED(PadControl, 0x820B99E8, tb::PadStepCall)
// (force, back): starts or reverses the in-game menu sequence.
TB_DECLARE_GUEST_SIGNED(MenuStateStep, 0x820B9120, void(uint32_t, uint32_t))
