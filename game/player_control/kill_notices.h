#pragma once
// The routines built in kill_notices.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (text): the text queued in the second font; (text, font): queued as the
// next on-screen message, or as the current player's own with several players.
TB_DECLARE_GUEST_SIGNED(QueueOnScreenMessage, 0x820B4150, void(uint32_t, uint32_t))

// Kill notices: () each, with the player concerned current.
TB_DECLARE_GUEST_SIGNED(DeathCountNotice, 0x820A6940, void())
TB_DECLARE_GUEST_SIGNED(SelfKillNotice, 0x820A6A38, void())
TB_DECLARE_GUEST_SIGNED(CarrierKillCount, 0x820A6898, void())

// (): one kill by the current player in the statistics.
TB_DECLARE_GUEST_SIGNED(AnnouncePlayerEvent, 0x820A66B0, void())

// (text): the text queued in the second font; (text, font): queued as the
// next on-screen message, or as the current player's own with several players.
TB_DECLARE_GUEST_SIGNED(ShowOnScreenMessage, 0x820B4260,
                        void(uint32_t))  // also known as ControllerBindingWord, ShowHudMessage, ShowPlayerMessage
