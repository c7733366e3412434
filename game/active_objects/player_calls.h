#pragma once
// Routines of the player support (player_support/) that the objects and the
// folders above them call, declared here, in the lowest folder that calls
// them: the shots' spread and firing effect, the item statistics and the aim
// help.
#include "tb_pch.h"

// (origin out, direction out, hand): zero origin and the unit view-space
// direction of a shot, spread around the screen aim point.
TB_DECLARE_GUEST(ShotEffectTransform, 0x820A49A0)
// (hand): the firing effect of item 32.
TB_DECLARE_GUEST(HandFireEffectStep, 0x820A8B20)
// (item, counter): one hit of the item in the mission statistics.
TB_DECLARE_GUEST(BumpItemStatistic, 0x820A6610)
// (target position or 0, f1 value): the aim help's vertical and horizontal
// targets, a new one taken only once the last was held 30 ticks.
TB_DECLARE_GUEST(AimTargetVertical, 0)
TB_DECLARE_GUEST(AimTargetHorizontal, 0)
// () -> f1 the pitch in radians.
TB_DECLARE_GUEST(CurrentPlayerPitchRadians, 0x820B3D08)
// () -> the current player's word +4376.
TB_DECLARE_GUEST(GetCurrentPlayerWord4376, 0x820A4238)
