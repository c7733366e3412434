#pragma once
// The kind steps of the machines among active objects: alarm cameras (set-up
// kind 6), automatic guns (kind 13), AI-driven vehicles (kind 39) and
// AI-driven rotor objects (kind 40). They run inside the object
// frame step through SetObjectKindSteps; registering happens at start-up.
#include "active_objects/object_update.h"

namespace tb {

// Image constants of the machines (placeholders until their addresses are known).
inline constexpr uint32_t kImageCameraSightTime = 0x8200D400;   // ticks, scaled by the first difficulty factor
inline constexpr uint32_t kImageCameraViewLow = 0x8200D404;     // field of view, relative angle
inline constexpr uint32_t kImageCameraViewHigh = 0x8200D408;
inline constexpr uint32_t kImageCameraSweepAccel = 0x8200D40C;
inline constexpr uint32_t kImageCameraBrake = 0x8200D410;
inline constexpr uint32_t kImageRotorSpecialSpeed = 0x8200D414;
inline constexpr uint32_t kImageRotorNormalSpeed = 0x8200D418;
inline constexpr uint32_t kImageRotorTurnStage22 = 0x8200D41C;
inline constexpr uint32_t kImageRotorTurnStage26 = 0x8200D420;
inline constexpr uint32_t kImageRotorSoundNear = 0x8200D424;
inline constexpr uint32_t kImageRotorSoundFar = 0x8200D428;
inline constexpr uint32_t kImageMachineSource = 0x8200D480;  // source-file text of the sound calls

// Shared constants of the object update the machines read (placeholders).
inline constexpr uint32_t kImageObjectAngleFactor = 0x8200F400;  // random fraction -> angle
inline constexpr uint32_t kImageObjectRange = 0x8200F404;        // vehicle sound far, tracer width cap
// Automatic guns.
inline constexpr uint32_t kImageGunLookYawAccel = 0x8200F410;
inline constexpr uint32_t kImageGunLookYawTop = 0x8200F414;
inline constexpr uint32_t kImageGunLookPitchAccel = 0x8200F418;
inline constexpr uint32_t kImageGunLookPitchTop = 0x8200F41C;
inline constexpr uint32_t kImageGunPitchRange = 0x8200F420;
inline constexpr uint32_t kImageGunWindowLow = 0x8200F424;   // facing window, relative to the yaw
inline constexpr uint32_t kImageGunWindowHigh = 0x8200F428;
inline constexpr uint32_t kImageGunTrackAccel = 0x8200F42C;
inline constexpr uint32_t kImageGunSwayRate = 0x8200F430;
inline constexpr uint32_t kImageGunSwaySize = 0x8200F434;
inline constexpr uint32_t kImageGunSpinUp = 0x8200F438;
inline constexpr uint32_t kImageGunSpinTop = 0x8200F43C;
inline constexpr uint32_t kImageGunSpinDecay = 0x8200F440;
inline constexpr uint32_t kImageGunSpinFloor = 0x8200F444;
inline constexpr uint32_t kImageGunHeadYaw = 0x8200F448;
inline constexpr uint32_t kImageGunShotRange = 0x8200F44C;
inline constexpr uint32_t kImageGunPullBack = 0x8200F450;
inline constexpr uint32_t kImageGunHitDistance = 0x8200F454;
inline constexpr uint32_t kImageGunHitRate = 0x8200F458;
inline constexpr uint32_t kImageGunDamage = 0x8200F45C;
inline constexpr uint32_t kImageGunTracerLongest = 0x8200F460;
inline constexpr uint32_t kImageGunTracerLeast = 0x8200F464;
inline constexpr uint32_t kImageGunTracerWidth = 0x8200F468;
inline constexpr uint32_t kImageGunAimHeight = 0x8200F46C;
// AI-driven vehicles.
inline constexpr uint32_t kImageVehicleSoundNear = 0x8200F480;
inline constexpr uint32_t kImageVehicleTurnAccel = 0x8200F484;
inline constexpr uint32_t kImageVehicleTurnBrake = 0x8200F488;
inline constexpr uint32_t kImageVehicleTurnTop = 0x8200F48C;
inline constexpr uint32_t kImageVehicleTurnStopLow = 0x8200F490;  // turn speeds inside (low, high) stop at the heading
inline constexpr uint32_t kImageVehicleTurnStopHigh = 0x8200F494;
inline constexpr uint32_t kImageVehicleLookAhead = 0x8200F498;
inline constexpr uint32_t kImageVehicleRestart = 0x8200F49C;      // ramp time after a block
inline constexpr uint32_t kImageVehicleSpreadFront = 0x8200F4A0;  // f64, wheels 1 and 2
inline constexpr uint32_t kImageVehicleSpreadRear = 0x8200F4A8;   // f64, wheels 3 and 4
inline constexpr uint32_t kImageVehicleSpinFactor = 0x8200F4B0;

// Game words of the machines (placeholders).
inline constexpr uint32_t kSpecialObjectAnimation = 0x82F3EE00;  // the animation played with the half-turn root
inline constexpr uint32_t kWheelScratch = 0x82F3EE80;  // g_WheelScratch: four 28-byte wheel node copies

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
void MachineTurnedPart(ObjectFrame& frame, uint32_t at, uint32_t node, const rex::GuestFunctionSlot& turn,
                       float angle, uint32_t carrier);

}  // namespace tb
