#pragma once
// The current player's moves against the stage geometry: the vertical step
// with its landing dip, the collision extent and edge push, the move probe,
// the wall resolvers and the move with collision.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Image constants at placeholder addresses until their image addresses are
// found.
inline constexpr uint32_t kRiseSmoothPre = kUnplacedBase + 0x5900;
inline constexpr uint32_t kRiseSmoothDecay = kUnplacedBase + 0x5904;
inline constexpr uint32_t kRiseSmoothPost = kUnplacedBase + 0x5908;
inline constexpr uint32_t kPlayerGravity = kUnplacedBase + 0x590C;
inline constexpr uint32_t kGravityModified = kUnplacedBase + 0x5910;
inline constexpr uint32_t kMovesUnitSpeed = kUnplacedBase + 0x5914;
inline constexpr uint32_t kImpactFactor = kUnplacedBase + 0x5918;
inline constexpr uint32_t kHardLandingSpeed = kUnplacedBase + 0x591C;
inline constexpr uint32_t kLandingSpeed = kUnplacedBase + 0x5920;
inline constexpr uint32_t kLandingDipFactor = kUnplacedBase + 0x5924;
inline constexpr uint32_t kMovesMpStartValueA = kUnplacedBase + 0x5928;
inline constexpr uint32_t kDipRecover = kUnplacedBase + 0x592C;
inline constexpr uint32_t kDipDecay = kUnplacedBase + 0x5930;
inline constexpr uint32_t kDipViewScale = kUnplacedBase + 0x5934;
inline constexpr uint32_t kCylinderTop = kUnplacedBase + 0x5938;
inline constexpr uint32_t kMovesPathFadeLead = kUnplacedBase + 0x593C;
inline constexpr uint32_t kEdgeRadiusScale = kUnplacedBase + 0x5940;
inline constexpr uint32_t kEdgePushScale = kUnplacedBase + 0x5944;
inline constexpr uint32_t kImageUpVector = kUnplacedBase + 0x5948;  // three floats
inline constexpr uint32_t kRampStartValue = kConstA80;  // the line tests' 0.0
inline constexpr uint32_t kHeightLead = kUnplacedBase + 0x5958;
inline constexpr uint32_t kTestSpan = kUnplacedBase + 0x595C;
inline constexpr uint32_t kHeightMarker = kUnplacedBase + 0x5960;
inline constexpr uint32_t kProbeLift = kUnplacedBase + 0x5964;
inline constexpr uint32_t kApproachFactor = kUnplacedBase + 0x5968;
inline constexpr uint32_t kExtentStepFactor = kUnplacedBase + 0x596C;
inline constexpr uint32_t kExtentMargin = kUnplacedBase + 0x5970;

inline constexpr int32_t kLandingDipHoldTicks = 15;
inline constexpr uint32_t kEdgeSweepKind = 2;

}  // namespace tb

// (step-up flag, f1 step height): height, fall, landing dip, floor switch.
TB_DECLARE_GUEST_SIGNED(PlayerVerticalStep, 0x820B94C8, void(uint32_t, float))  // also known as PlayerCollisionStep
// (body object, radius out, top out, bottom out): the extent of the player
// owning the body; nothing is written for a body no player owns.
TB_DECLARE_GUEST_SIGNED(PlayerCollisionExtent, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (): the push away from a touched edge, in network games.
TB_DECLARE_GUEST_SIGNED(PlayerEdgePushStep, 0x820B5838, void())  // also known as PlayerPushStep
// (target point, floor-triangle word out) -> 1 when the player may stand
// at the target.
TB_DECLARE_GUEST(PlayerMoveProbe, 0x820B7AF0)  // also known as PlayerMoveTest
// (target, wall start, wall end, next wall start out, next wall end out) ->
// 1 moved up to the wall, 0 another wall blocks, -1 the same wall.
TB_DECLARE_GUEST_SIGNED(PlayerMoveToWall, 0, uint64_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (target, wall start, wall end) -> 1 moved, 0 blocked, -1 a wall with no
// length.
TB_DECLARE_GUEST_SIGNED(PlayerSlideAlongWall, 0, uint64_t(uint32_t, uint32_t, uint32_t))
// (target, wall start, wall end) -> 1 moved around a wall end, else 0.
TB_DECLARE_GUEST_SIGNED(PlayerSlideAroundCorner, 0, uint32_t(uint32_t, uint32_t, uint32_t))
// (move: x at +0, z at +8; slide) the horizontal move of the step; its
// callers in the update steps know it as PlayerMoveWithCollision.
TB_DECLARE_GUEST_SIGNED(PlayerMoveWithCollision, 0x820B82A0, void(uint32_t, uint32_t))  // also known as ApplyPlayerMotion
