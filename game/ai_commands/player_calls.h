#pragma once
// Routines of the player support (player_support/) that the AI commands and
// the folders above them call, declared here, in the lowest folder that calls
// them: the player flags, the view tint, the mission's end, the statistics
// and the aim ray.
#include "tb_pch.h"

// (bits, clear) on player flag word B.
TB_DECLARE_GUEST(ChangeCurrentPlayerFlagsB, 0x820A64C0)
// (c1, c2, c3, f1 opacity); (unused, c1, c2, c3, f1 duration, f2 opacity).
TB_DECLARE_GUEST(SetViewTint, 0x820B2028)  // also known as AiPlayerQueryA
TB_DECLARE_GUEST(StartViewTintFade, 0x820B2050)  // also known as PlayerParamBlendStart
// (f1 duration, f2 alpha): the tint fades from its colour to that alpha.
TB_DECLARE_GUEST(StartViewTintAlphaFade, 0)
TB_DECLARE_GUEST(EndMissionToFrontEnd, 0x820AE4D0)
// (): one kill by the current player in the statistics.
TB_DECLARE_GUEST(AnnouncePlayerEvent, 0x820A66B0)
// (): the second statistics counter.
TB_DECLARE_GUEST(BumpStatisticCounter27, 0x820A6688)  // also known as ItemInfoFlagTest
// (ammo type) -> the pool plus the rounds loaded in hands that use it.
TB_DECLARE_GUEST(AiHandItemQuery, 0x820AAA28)
// () -> the statistics counter +108 of the current player.
TB_DECLARE_GUEST(GetStatisticsWord108, 0x820A66A0)
// (vector A, vector B): A := zero, B := the view direction through the aim point.
TB_DECLARE_GUEST(AimRayFromScreenPoint, 0x820A4970)  // also known as ResetVectorAndPlayerMatrix
