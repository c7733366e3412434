#pragma once
// The routines built in pad_response.cpp, declared beside their bodies.
#include "players/item_tables.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Rate ramps of the current player: A (f1 direction) the pitch rate +620,
// B (f1 amount) +8512, D (f1 amount, f2 scale) +8516; C (f1 direction) -> f1.
TB_DECLARE_GUEST_SIGNED(PadResponseCurveA, 0x820B1AD8, void(double))
TB_DECLARE_GUEST_SIGNED(PadResponseCurveB, 0x820B1C48, void(double))
TB_DECLARE_GUEST_SIGNED(PadResponseCurveC, 0x820B1DB8, double(double))
TB_DECLARE_GUEST_SIGNED(PadResponseCurveD, 0x820B1E28, void(double, float))

// (f1 view field): starts a view-field ramp toward it.
TB_DECLARE_GUEST_SIGNED(StartZoomRamp, 0x820B14D0, void(float))  // also known as PadOptionLeaf

// (): the zoom ramp toward the current zoom step.
TB_DECLARE_GUEST_SIGNED(PlayerActionHelperC, 0x820B1548, void())

// (value) -> +4252 of the current player.
TB_DECLARE_GUEST_SIGNED(SetCurrentPlayerWord4252, 0x820A4530, void(uint32_t))

// (bits, clear) on player flag word B.
TB_DECLARE_GUEST_SIGNED(ChangeCurrentPlayerFlagsB, 0x820A64C0, void(uint32_t, uint32_t))
