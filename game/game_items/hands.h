#pragma once
// Hand model slots and hand state of the current player.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (hand) -> current item code of the hand
TB_DECLARE_GUEST_SIGNED(PlayerHandWord, 0x820A0D30, uint32_t(uint32_t))
// (hand, value): hand state 5 with the value as its argument
TB_DECLARE_GUEST_SIGNED(HandStartAction, 0x820A0CF8, void(uint32_t, uint32_t))
// (hand) -> the hand's model buffer word; clears a hand's state words.
TB_DECLARE_GUEST_SIGNED(HandWord2328, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(HandResetState, 0, void(uint32_t))
