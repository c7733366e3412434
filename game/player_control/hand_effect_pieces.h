#pragma once
// The routines built in hand_effect_pieces.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (record): one piece moved, or drawn.
TB_DECLARE_GUEST_SIGNED(HandEffectPieceStep, 0x820A5260, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(HandEffectPieceDraw, 0x820A53F0, void(uint32_t))

// (hand; f1 floor height): starts the piece the hand's held item ejects on a
// fired frame, in games of one player.
TB_DECLARE_GUEST_SIGNED(HandEffectDraw, 0x820A4C80, void(uint32_t, double))
