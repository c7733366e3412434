#pragma once
// Globals of the player view and the mission flow that AI commands write and
// test, and the image constants they scale by.
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kMissionEndState = 0x82F1F92C;  // s32: 0 none, 1 over, 2 fading out
inline constexpr uint32_t kTextPanelState = 0x82F1F8C8;     // s32: text panel, 1 rolling, 2 finished
inline constexpr uint32_t kAiViewVector = 0x82F1F434;     // three floats: drift of the player's motion
inline constexpr uint32_t kPlayerControlActive = 0x824240BC;  // s32: play mode takes the pad

// Placeholders until the image addresses of these words are known.
inline constexpr uint32_t kScriptCameraPad = 0x82F3F600;     // pad record
inline constexpr uint32_t kScriptCameraSetup = 0x82F3F604;   // camera spot record
inline constexpr uint32_t kScriptCameraParamA = 0x82F3F608;  // 1: look at the player's reference point
inline constexpr uint32_t kScriptCameraParamB = 0x82F3F60C;
inline constexpr uint32_t kScriptCameraValueA = 0x82F3F610;  // float radius of the circle
inline constexpr uint32_t kScriptCameraValueB = 0x82F3F614;  // float eye height above the target
inline constexpr uint32_t kScriptCameraValueC = 0x82F3F618;  // float angular speed
inline constexpr uint32_t kScriptCameraValueD = 0x82F3F61C;  // float target height above the pad
inline constexpr uint32_t kScriptCameraValueE = 0x82F3F620;  // float start angle
inline constexpr uint32_t kScriptCameraWord = 0x82F3F624;    // pad number circled
inline constexpr uint32_t kMissionEndHold = 0x82F3F628;      // s32: non-zero defers the mission end
inline constexpr uint32_t kMissionEndRequest = 0x82F3F62C;   // s32: a deferred mission end asked for
inline constexpr uint32_t kAiLatchWordC = 0x82F3F630;        // s32

// Image constants (placeholder addresses).
inline constexpr uint32_t kUnitLevel = 0x82004F00;       // full alpha of a fade
inline constexpr uint32_t kViewAngleScale = 0x82004F04;  // camera angle operands
inline constexpr uint32_t kLinkValueA = 0x82004F08;      // a reset link's values
inline constexpr uint32_t kLinkValueB = 0x82004F0C;

}  // namespace tb
