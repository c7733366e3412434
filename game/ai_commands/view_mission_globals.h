#pragma once
// Globals of the player view and the mission flow that AI commands write and
// test, and the image constants they scale by.
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kMissionEndState = 0x82F1F92C;  // s32: 0 none, 1 over, 2 fading out
inline constexpr uint32_t kAiViewVector = 0x82F1F434;     // three floats: drift of the player's motion
inline constexpr uint32_t kPlayerControlActive = 0x824240BC;  // s32: play mode takes the pad

// Placeholders until the image addresses of these words are known.
inline constexpr uint32_t kScriptCameraPad = kUnplacedBase + 0xF3F600;     // pad record
inline constexpr uint32_t kScriptCameraSetup = kUnplacedBase + 0xF3F604;   // camera spot record
inline constexpr uint32_t kScriptCameraParamA = kUnplacedBase + 0xF3F608;  // 1: look at the player's reference point
inline constexpr uint32_t kScriptCameraParamB = kUnplacedBase + 0xF3F60C;
inline constexpr uint32_t kScriptCameraValueA = kUnplacedBase + 0xF3F610;  // float radius of the circle
inline constexpr uint32_t kScriptCameraValueB = kUnplacedBase + 0xF3F614;  // float eye height above the target
inline constexpr uint32_t kScriptCameraValueC = kUnplacedBase + 0xF3F618;  // float angular speed
inline constexpr uint32_t kScriptCameraValueD = kUnplacedBase + 0xF3F61C;  // float target height above the pad
inline constexpr uint32_t kScriptCameraValueE = kUnplacedBase + 0xF3F620;  // float start angle
inline constexpr uint32_t kScriptCameraWord = kUnplacedBase + 0xF3F624;    // pad number circled
inline constexpr uint32_t kMissionEndHold = kUnplacedBase + 0xF3F628;      // s32: non-zero defers the mission end
inline constexpr uint32_t kMissionEndRequest = kUnplacedBase + 0xF3F62C;   // s32: a deferred mission end asked for
inline constexpr uint32_t kAiLatchWordC = kUnplacedBase + 0xF3F630;        // s32

// Image constants (placeholder addresses).
inline constexpr uint32_t kUnitLevel = kConstAD8;  // full alpha of a fade, the view code's full level
inline constexpr uint32_t kViewAngleScale = kUnplacedBase + 0x4F04;  // camera angle operands
inline constexpr uint32_t kLinkValueA = kUnplacedBase + 0x4F08;      // a reset link's values
inline constexpr uint32_t kLinkValueB = kUnplacedBase + 0x4F0C;

}  // namespace tb
