#pragma once
// The game data's player motion and placement constants as one consistent
// set: angles in radians (a full turn is what the state message's 9-bit yaw
// wraps at), positions to an eighth of a unit, every dequantisation the
// inverse of its quantisation. The motion tests and the synthetic game
// both use it.
#include <cstdint>
#include <utility>
#include <vector>

#include "matchmaking/remote_placement.h"
#include "net_replication/player_motion.h"

namespace tb::test {

inline constexpr float kMotionTurn = 6.28318530718f;

inline std::vector<std::pair<uint32_t, float>> MotionConstantValues() {
  constexpr float kTurn = kMotionTurn;
  return {
      {kBaselineQuantScale, 8.0f},        {kBaselineDequantScale, 0.125f},  {kBaselineRounding, 0.5f},
      {kPlaybackCatchUpRate, 120.0f},     {kPlaybackRounding, 0.5f},        {kStateAngleScale, 512.0f / kTurn},
      {kStateRoundOffset, 0.5f},          {kStateFineScale, 256.0f},        {kStateFineStep, 1.0f / 256.0f},
      {kStatePitchOffset, kTurn / 4},     {kStatePitchSpan, kTurn / 2},     {kStateYawStep, kTurn / 512.0f},
      {kStatePitchStep, kTurn / 512.0f},  {kDegreesToMotionAngle, kTurn / 360.0f}, {kMotionFullTurn, kTurn},
      {kMotionHalfTurn, kTurn / 2},       {kMotionNegHalfTurn, -kTurn / 2}, {kMotionPitchLower, -kTurn / 4},
      {kFineRadius, 16.0f},               {kPlacementAngleUnit, 360.0f / kTurn}, {kCatchUpLower, 400.0f},
      {kCatchUpUpper, 4000.0f},           {kCatchUpFast, 1.25f},            {kCatchUpSlow, 0.8f},
      {kPlacementStepCap, 0.1f},          {kPlacementUnit, 1.0f},           {kPlacementInputFloor, -1.0f},
      {kPlacementSpeedBack, 2000.0f},     {kPlacementSpeedForward, 2000.0f}, {kPlacementFullTurn, kTurn},
  };
}

}  // namespace tb::test
