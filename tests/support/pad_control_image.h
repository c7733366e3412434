#pragma once
// The image values the pad control step reads, as the pad control tests set
// them: plain numbers that make its arithmetic easy to follow.
#include <cstdint>

#include "game_state.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_moves.h"
#include "rex/memory.h"

namespace tb::test {

inline constexpr float kPadFullScale = 80.0f;     // stick full scale
inline constexpr float kPadDeadZoneHalf = 10.0f;  // look dead zone half width d
inline constexpr float kPadLayoutDeadZone = 25.0f;  // move dead zone of layouts 1 and 3

inline void WritePadControlImage(uint8_t* base) {
  using rex::StoreF32;
  StoreF32(base, kPadZero, 0.0f);
  StoreF32(base, kPadUnit, 1.0f);
  StoreF32(base, kPadNegativeUnit, -1.0f);
  StoreF32(base, kLookDeadZoneHalf, kPadDeadZoneHalf);
  StoreF32(base, kLookDeadZoneLow, -kPadDeadZoneHalf);
  StoreF32(base, kRadialLookThreshold, 5.0f);
  rex::Store32(base, kLayoutMoveDeadZone, static_cast<uint32_t>(kPadLayoutDeadZone));
  rex::Store32(base, kLookFullScale, 80);
  StoreF32(base, kStickFullScale, kPadFullScale);
  StoreF32(base, kDigitalTurnAmount, 0.5f);
  StoreF32(base, kSlowDigitalTurn, 0.25f);
  StoreF32(base, kAimInnerRadius, 10.0f);
  StoreF32(base, kAimOuterRadius, 70.0f);
  StoreF32(base, kAimMinimumGain, 0.2f);
  StoreF32(base, kDefaultViewField, 60.0f);
  StoreF32(base, kPitchUpperTolerance, 5.0f);
  StoreF32(base, kManualPitchStep, 1.0f);
  StoreF32(base, kLookGain, 1.0f);
  StoreF32(base, kLayoutPitchFactor, 2.0f);
  StoreF32(base, kSwayScale, 1.0f);
  StoreF32(base, kVerticalSwayScale, 1.0f);
  StoreF32(base, kCrosshairStickScale, 1.0f);
  StoreF32(base, kCrosshairSpeedLimit, 3.0f);
  StoreF32(base, kWalkFactor, 1.0f);
  StoreF32(base, kRunRampRate, 0.1f);
  StoreF32(base, kRunMaximum, 1.5f);
  StoreF32(base, kAltPitchScale, 2.0f);
  StoreF32(base, kAltYawScale, 3.0f);
  rex::Store32(base, kFrameStep, 1);
  StoreF32(base, kFrameStepFloat, 1.0f);
}

}  // namespace tb::test
