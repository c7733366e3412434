#pragma once
// The kind steps of the machines among active objects: alarm cameras (set-up
// kind 6), automatic guns (kind 13), AI-driven vehicles (kind 39) and
// AI-driven rotor objects (kind 40). They run inside the object
// frame step through SetObjectKindSteps; registering happens at start-up.
#include "active_objects/object_update.h"
#include "core_matrix/matrix.h"

namespace tb {

// Image constants of the machines (placeholders until their addresses are known).
inline constexpr uint32_t kImageCameraSightTime = kUnplacedBase + 0xD400;   // ticks, scaled by the first difficulty factor
inline constexpr uint32_t kImageCameraViewLow = kUnplacedBase + 0xD404;     // field of view, relative angle
inline constexpr uint32_t kImageCameraViewHigh = kUnplacedBase + 0xD408;
inline constexpr uint32_t kImageCameraSweepAccel = kUnplacedBase + 0xD40C;
inline constexpr uint32_t kImageCameraBrake = kUnplacedBase + 0xD410;
inline constexpr uint32_t kImageRotorSpecialSpeed = kUnplacedBase + 0xD414;
inline constexpr uint32_t kImageRotorNormalSpeed = kUnplacedBase + 0xD418;
inline constexpr uint32_t kImageRotorTurnStage22 = kUnplacedBase + 0xD41C;
inline constexpr uint32_t kImageRotorTurnStage26 = kUnplacedBase + 0xD420;
inline constexpr uint32_t kImageRotorSoundNear = kUnplacedBase + 0xD424;
inline constexpr uint32_t kImageRotorSoundFar = kUnplacedBase + 0xD428;
inline constexpr uint32_t kImageMachineSource = kUnplacedBase + 0xD480;  // source-file text of the sound calls

// Shared constants of the object update the machines read (placeholders).
inline constexpr uint32_t kImageObjectAngleFactor = kUnplacedBase + 0xF400;  // random fraction -> angle
inline constexpr uint32_t kImageObjectRange = kUnplacedBase + 0xF404;        // vehicle sound far, tracer width cap
// Automatic guns.
inline constexpr uint32_t kImageGunLookYawAccel = kUnplacedBase + 0xF410;
inline constexpr uint32_t kImageGunLookYawTop = kUnplacedBase + 0xF414;
inline constexpr uint32_t kImageGunLookPitchAccel = kUnplacedBase + 0xF418;
inline constexpr uint32_t kImageGunLookPitchTop = kUnplacedBase + 0xF41C;
inline constexpr uint32_t kImageGunPitchRange = kUnplacedBase + 0xF420;
inline constexpr uint32_t kImageGunWindowLow = kUnplacedBase + 0xF424;   // facing window, relative to the yaw
inline constexpr uint32_t kImageGunWindowHigh = kUnplacedBase + 0xF428;
inline constexpr uint32_t kImageGunTrackAccel = kUnplacedBase + 0xF42C;
inline constexpr uint32_t kImageGunSwayRate = kUnplacedBase + 0xF430;
inline constexpr uint32_t kImageGunSwaySize = kUnplacedBase + 0xF434;
inline constexpr uint32_t kImageGunSpinUp = kUnplacedBase + 0xF438;
inline constexpr uint32_t kImageGunSpinTop = kUnplacedBase + 0xF43C;
inline constexpr uint32_t kImageGunSpinDecay = kUnplacedBase + 0xF440;
inline constexpr uint32_t kImageGunSpinFloor = kUnplacedBase + 0xF444;
inline constexpr uint32_t kImageGunHeadYaw = kUnplacedBase + 0xF448;
inline constexpr uint32_t kImageGunShotRange = kUnplacedBase + 0xF44C;
inline constexpr uint32_t kImageGunPullBack = kUnplacedBase + 0xF450;
inline constexpr uint32_t kImageGunHitDistance = kUnplacedBase + 0xF454;
inline constexpr uint32_t kImageGunHitRate = kUnplacedBase + 0xF458;
inline constexpr uint32_t kImageGunDamage = kUnplacedBase + 0xF45C;
inline constexpr uint32_t kImageGunTracerLongest = kUnplacedBase + 0xF460;
inline constexpr uint32_t kImageGunTracerLeast = kUnplacedBase + 0xF464;
inline constexpr uint32_t kImageGunTracerWidth = kUnplacedBase + 0xF468;
inline constexpr uint32_t kImageGunAimHeight = kUnplacedBase + 0xF46C;
// AI-driven vehicles.
inline constexpr uint32_t kImageVehicleSoundNear = kUnplacedBase + 0xF480;
inline constexpr uint32_t kImageVehicleTurnAccel = kUnplacedBase + 0xF484;
inline constexpr uint32_t kImageVehicleTurnBrake = kUnplacedBase + 0xF488;
inline constexpr uint32_t kImageVehicleTurnTop = kUnplacedBase + 0xF48C;
inline constexpr uint32_t kImageVehicleTurnStopLow = kUnplacedBase + 0xF490;  // turn speeds inside (low, high) stop at the heading
inline constexpr uint32_t kImageVehicleTurnStopHigh = kUnplacedBase + 0xF494;
inline constexpr uint32_t kImageVehicleLookAhead = kUnplacedBase + 0xF498;
inline constexpr uint32_t kImageVehicleRestart = kUnplacedBase + 0xF49C;      // ramp time after a block
inline constexpr uint32_t kImageVehicleSpreadFront = kUnplacedBase + 0xF4A0;  // f64, wheels 1 and 2
inline constexpr uint32_t kImageVehicleSpreadRear = kUnplacedBase + 0xF4A8;   // f64, wheels 3 and 4
inline constexpr uint32_t kImageVehicleSpinFactor = kUnplacedBase + 0xF4B0;

// Game words of the machines (placeholders).
inline constexpr uint32_t kSpecialObjectAnimation = kUnplacedBase + 0xF3EE00;  // the animation played with the half-turn root
inline constexpr uint32_t kWheelScratch = kUnplacedBase + 0xF3EE80;  // g_WheelScratch: four 28-byte wheel node copies

// Camera flag word (+8) bits.
inline constexpr uint32_t kCameraSwitchedOff = 0x10000000;
inline constexpr uint32_t kCameraBlind = 0x20000000;
// Rotor flag bits: +8 turns the rotor about Z and silences it; +12 silences it.
inline constexpr uint32_t kRotorAboutZ = 0x20000000;
inline constexpr uint32_t kRotorSilent = 0x00080000;

void AlarmCameraStep(ObjectFrame& frame);
void AlarmCameraParts(ObjectFrame& frame);
// Automatic gun flag word (+8) and set-up word (+12) bits.
inline constexpr uint32_t kGunSwitchedOff = 0x10000000;
inline constexpr uint32_t kGunAlerted = 0x60000000;
inline constexpr uint32_t kGunRangeWhileAlerted = 0x80000000;
inline constexpr uint32_t kGunTolerance3d = 0x08000000;
inline constexpr uint32_t kGunLookAround = 0x80000000;
inline constexpr uint32_t kGunHoldStill = 0x40000000;
// Vehicle flag bits: +8 takes the heading from the orientation; +12 silences it.
inline constexpr uint32_t kVehicleHeadingFromOrientation = 0x20000000;
inline constexpr uint32_t kVehicleSilent = 0x00080000;

void AutomaticGunStep(ObjectFrame& frame);
void AutomaticGunParts(ObjectFrame& frame);
void AutomaticGunFire(ObjectFrame& frame);
void VehicleStep(ObjectFrame& frame);
void VehicleParts(ObjectFrame& frame);
void RotorObjectStep(ObjectFrame& frame);
void RotorObjectParts(ObjectFrame& frame);

// Shared by the machines' steps (machine_support.cpp).
// An angle brought into [0, full). A non-finite angle (or a period that is not
// positive) is left alone, and one too large for a turn to change it is first
// reduced by division, so the wrap always ends.
float WrapMachineTurn(float angle, float full);
// The engine loop of a machine: started when it should run (and the game is
// not paused), kept at the object's place while it plays, stopped when it
// should not run or the player is out of reach (near / far distances).
void MachineEngineSound(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t handle, bool runs,
                        float near, float far, uint32_t sound, uint32_t line);
// The part matrix at `at` turned by `turn` (a matrix builder taking the angle
// in f1), moved to the offset of `node` and carried by `carrier`.
void MachineTurnedPart(ObjectFrame& frame, uint32_t at, uint32_t node, const SignedGuestSlot<MatrixRotationArgs>& turn,
                       float angle, uint32_t carrier);

}  // namespace tb
