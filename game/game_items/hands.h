#pragma once
// Hand model slots and hand state of the current player.
#include "tb_pch.h"

// (hand) -> current item code of the hand
TB_DECLARE_GUEST(PlayerHandWord, 0x820A0D30)
// (hand, value): hand state 5 with the value as its argument
TB_DECLARE_GUEST(HandStartAction, 0x820A0CF8)
// (hand) -> the hand's model buffer word; clears a hand's state words.
TB_DECLARE_GUEST(HandWord2328, 0)
TB_DECLARE_GUEST(HandResetState, 0)
