#pragma once
// Routines of the player's folders that the AI commands and the folders
// above them call, declared here, in the lowest folder that calls them: the
// player flags, the view tint, the mission's end, the statistics and the aim
// ray of the player support (player_support/); the flag words, the view mode
// and the blink text of the player's control (player_control/).
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (bits, clear) on player flag word B.
TB_DECLARE_GUEST_SIGNED(ChangeCurrentPlayerFlagsB, 0x820A64C0, void(uint32_t, uint32_t))
// (c1, c2, c3, f1 opacity); (unused, c1, c2, c3, f1 duration, f2 opacity).
TB_DECLARE_GUEST(SetViewTint, 0x820B2028)  // also known as AiPlayerQueryA
// (f1 duration, f2 alpha): the tint fades from its colour to that alpha.
TB_DECLARE_GUEST(StartViewTintAlphaFade, 0)
TB_DECLARE_GUEST(EndMissionToFrontEnd, 0x820AE4D0)
// (): one kill by the current player in the statistics.
TB_DECLARE_GUEST_SIGNED(AnnouncePlayerEvent, 0x820A66B0, void())
// (vector A, vector B): A := zero, B := the view direction through the aim point.
TB_DECLARE_GUEST(AimRayFromScreenPoint, 0x820A4970)  // also known as ResetVectorAndPlayerMatrix

// The player's control.
// (bits, clear) on player flag word A.
TB_DECLARE_GUEST_SIGNED(ChangeCurrentPlayerFlagsA, 0x820A5560, void(uint32_t, uint32_t))
// (view mode): enters the mode and sets up the view for it.
TB_DECLARE_GUEST_SIGNED(PlayerViewUpdate, 0x820B5F70, void(int32_t))
// Flag word C of the current player and the global player flags: (bits).
TB_DECLARE_GUEST(SetCurrentPlayerFlagsC, 0)
TB_DECLARE_GUEST(ClearCurrentPlayerFlagsC, 0)
TB_DECLARE_GUEST(SetGlobalPlayerFlags, 0)
TB_DECLARE_GUEST(ClearGlobalPlayerFlags, 0)
// (text): queued as the next blink text.
TB_DECLARE_GUEST(AiPlayerHelper, 0)
