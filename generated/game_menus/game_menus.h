#pragma once
// In-game menus and options.
#include "tb_pch.h"

// () -> f1 the display aspect factor that the primary player's screen-ratio
// option chooses.
TB_DECLARE_GUEST(DisplayAspectFactor, 0x820C32B8)

TB_DECLARE_GUEST(LoadAllTextBanks, 0)
TB_DECLARE_GUEST(PlayerStatFactorsInit, 0)
TB_DECLARE_GUEST(FrameTimingInit, 0)
// (step): the frame's ticks for the game clock
TB_DECLARE_GUEST(FrameTimingStep, 0)
TB_DECLARE_GUEST(ShufflePlayerOrder, 0)
TB_DECLARE_GUEST(PlayerLocalNumberStep, 0)
// -> present players
TB_DECLARE_GUEST(CountPlayers, 0x820C9AF0)
// (n) -> index of the n-th present player in the player order
TB_DECLARE_GUEST(NthPresentPlayer, 0x820CA0B0)
// (player index): that player becomes current
TB_DECLARE_GUEST(SelectCurrentPlayer, 0x820C9B40)
// (players): the player order table
TB_DECLARE_GUEST(BuildPlayerOrder, 0)
TB_DECLARE_GUEST(PlayerNetFlagStep, 0)
TB_DECLARE_GUEST(MenuStageSetupA, 0)
TB_DECLARE_GUEST(MenuStageSetupB, 0)
// (modifier)
TB_DECLARE_GUEST(RevertModifier, 0x82137968)
TB_DECLARE_GUEST(ApplyModifiersForAllPlayers, 0x82138080)
TB_DECLARE_GUEST(RevertModifiersForAllPlayers, 0)
TB_DECLARE_GUEST(ApplyPlayerSettingsAtStageStart, 0)
TB_DECLARE_GUEST(RouteNetworkSetup, 0)
TB_DECLARE_GUEST(ResetPlayerItemSlots, 0)
TB_DECLARE_GUEST(UnloadPlayersStep, 0)
