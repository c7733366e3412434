#pragma once
// The kind steps of the machines among active objects: alarm cameras (set-up
// kind 6) and AI-driven rotor objects (kind 40). They run inside the object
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

// Game words of the machines (placeholders).
inline constexpr uint32_t kSpecialObjectAnimation = 0x82F3EE00;  // the animation played with the half-turn root

// Camera flag word (+8) bits.
inline constexpr uint32_t kCameraSwitchedOff = 0x10000000;
inline constexpr uint32_t kCameraBlind = 0x20000000;
// Rotor flag bits: +8 turns the rotor about Z and silences it; +12 silences it.
inline constexpr uint32_t kRotorAboutZ = 0x20000000;
inline constexpr uint32_t kRotorSilent = 0x00080000;

void AlarmCameraStep(ObjectFrame& frame);
void AlarmCameraParts(ObjectFrame& frame);
void RotorObjectStep(ObjectFrame& frame);
void RotorObjectParts(ObjectFrame& frame);

}  // namespace tb
