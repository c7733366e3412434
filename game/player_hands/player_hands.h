#pragma once
// The hands of the current player: which hand fires, the held-item state
// machine with its shooting, change, reload, strike, throw and use states,
// and the fire accumulator.
#include "game_items/hand_block.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (fire request): the per-frame hand logic of the current player.
TB_DECLARE_GUEST_SIGNED(HandsUpdate, 0x820AD538, void(int32_t))
// (hand, item)
TB_DECLARE_GUEST_SIGNED(ChangeHandItem, 0x820A7508, void(uint32_t, int32_t))

// (hand, fire flag): one update of the hand's held item.
TB_DECLARE_GUEST(HeldItemUpdate, 0x820AAE00)
// (): the fire accumulator +536 of both hands.
TB_DECLARE_GUEST_SIGNED(HandFireAccumulatorStep, 0x820A4390, void())
// (hand) -> 1 when the item takes no ammunition or has a round loaded.
TB_DECLARE_GUEST_SIGNED(HandHasRoundsLoaded, 0x820AA880, uint32_t(uint32_t))
// (hand) -> the pool of the hand's ammunition type, less what the other hand
// set aside when both hold item 15 or 16.
TB_DECLARE_GUEST(HandAvailableRounds, 0x820AAB28)  // also known as HandAmmoAvailable
// () -> the current player's aim word +556.
TB_DECLARE_GUEST(CurrentPlayerAimWord, 0x820B0878)
// (hand): rounds from the pool into the magazine.
TB_DECLARE_GUEST(HandReload, 0x820AABE8)  // also known as LoadHandRounds
