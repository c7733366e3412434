#pragma once
// The current player's moves against the stage geometry: the vertical step
// with its landing dip, the collision extent and edge push, the move probe,
// the wall resolvers and the move with collision.
#include "tb_pch.h"

namespace tb {

// Image constants at placeholder addresses until their image addresses are
// found.
inline constexpr uint32_t kRiseSmoothPre = 0x82005900;
inline constexpr uint32_t kRiseSmoothDecay = 0x82005904;
inline constexpr uint32_t kRiseSmoothPost = 0x82005908;
inline constexpr uint32_t kPlayerGravity = 0x8200590C;
inline constexpr uint32_t kGravityModified = 0x82005910;
inline constexpr uint32_t kMovesUnitSpeed = 0x82005914;
inline constexpr uint32_t kImpactFactor = 0x82005918;
inline constexpr uint32_t kHardLandingSpeed = 0x8200591C;
inline constexpr uint32_t kLandingSpeed = 0x82005920;
inline constexpr uint32_t kLandingDipFactor = 0x82005924;
inline constexpr uint32_t kMovesMpStartValueA = 0x82005928;
inline constexpr uint32_t kDipRecover = 0x8200592C;
inline constexpr uint32_t kDipDecay = 0x82005930;
inline constexpr uint32_t kDipViewScale = 0x82005934;
inline constexpr uint32_t kCylinderTop = 0x82005938;
inline constexpr uint32_t kMovesPathFadeLead = 0x8200593C;
inline constexpr uint32_t kEdgeRadiusScale = 0x82005940;
inline constexpr uint32_t kEdgePushScale = 0x82005944;
inline constexpr uint32_t kImageUpVector = 0x82005948;  // three floats
inline constexpr uint32_t kRampStartValue = 0x82005954;
inline constexpr uint32_t kHeightLead = 0x82005958;
inline constexpr uint32_t kTestSpan = 0x8200595C;
inline constexpr uint32_t kHeightMarker = 0x82005960;
inline constexpr uint32_t kProbeLift = 0x82005964;
inline constexpr uint32_t kApproachFactor = 0x82005968;
inline constexpr uint32_t kExtentStepFactor = 0x8200596C;
inline constexpr uint32_t kExtentMargin = 0x82005970;

inline constexpr int32_t kLandingDipHoldTicks = 15;
inline constexpr uint32_t kEdgeSweepKind = 2;

}  // namespace tb

// (step-up flag, f1 step height): height, fall, landing dip, floor switch.
TB_DECLARE_GUEST(PlayerVerticalStep, 0x820B94C8)
// (body object, radius out, top out, bottom out): the extent of the player
// owning the body; nothing is written for a body no player owns.
TB_DECLARE_GUEST(PlayerCollisionExtent, 0)
// (): the push away from a touched edge, in network games.
TB_DECLARE_GUEST(PlayerEdgePushStep, 0x820B5838)
// (target point, floor-triangle word out) -> 1 when the player may stand
// at the target.
TB_DECLARE_GUEST(PlayerMoveProbe, 0x820B7AF0)
// (target, wall start out, wall end out) -> 1 when the straight move was
// committed, else 0 with the blocking wall's ends.
TB_DECLARE_GUEST(PlayerTryMoveTo, 0)
// (target, wall start, wall end, next wall start out, next wall end out) ->
// 1 moved up to the wall, 0 another wall blocks, -1 the same wall.
TB_DECLARE_GUEST(PlayerMoveToWall, 0)
// (target, wall start, wall end) -> 1 moved, 0 blocked, -1 a wall with no
// length.
TB_DECLARE_GUEST(PlayerSlideAlongWall, 0)
// (target, wall start, wall end) -> 1 moved around a wall end, else 0.
TB_DECLARE_GUEST(PlayerSlideAroundCorner, 0)
// (move: x at +0, z at +8; slide) the horizontal move of the step.
TB_DECLARE_GUEST(PlayerMoveWithCollision, 0)
