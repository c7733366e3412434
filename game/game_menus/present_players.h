#pragma once
// The present players and the current player: the player order, player
// indexes, users and the network state of each player.
#include "tb_pch.h"

TB_DECLARE_GUEST(ShufflePlayerOrder, 0x820C9FC8)

TB_DECLARE_GUEST(PlayerLocalNumberStep, 0)

// -> present players
TB_DECLARE_GUEST(CountPlayers, 0x820C9AF0)

// (n) -> index of the n-th present player in the player order
TB_DECLARE_GUEST(NthPresentPlayer, 0x820CA0B0)

// (player index): that player becomes current
TB_DECLARE_GUEST(SelectCurrentPlayer, 0x820C9B40)

// (players): the player order table
TB_DECLARE_GUEST(BuildPlayerOrder, 0x820CB848)

TB_DECLARE_GUEST(PlayerNetFlagStep, 0)

// -> index of the current player
TB_DECLARE_GUEST(GetCurrentPlayerIndex, 0x820C9B80)

// (player index) -> 1 when the player has no player-state object or its
// owner is this console, else 0.
TB_DECLARE_GUEST(PlayerNetValue, 0x820CA560)

// (player index) -> the user index that player's pad belongs to
TB_DECLARE_GUEST(UserIndexForPlayer, 0x820CA110)

// -> the network player state of the current player, 0 for none
TB_DECLARE_GUEST(FindNetPlayerStateForCurrentPlayer, 0x820CA338)

// -> 0 while several players are present and this one's input is held
TB_DECLARE_GUEST(PlayerInputAllowed, 0)

TB_DECLARE_GUEST(CurrentPlayerNetValue, 0x820CA520)

// (player index) -> its place among the present players (0 the first).
TB_DECLARE_GUEST(PlayerOrdinal, 0x820CA060)

// (body position) -> the index of the player whose body it is, -1 none.
TB_DECLARE_GUEST(FindPlayerIndexByObject, 0x820C9B90)

// (player index) -> that player's replicated player-state object, 0 when none.
TB_DECLARE_GUEST(FindNetPlayerStateForPlayer, 0x820CA3E8)
