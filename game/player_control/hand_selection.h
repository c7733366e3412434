#pragma once
// The routines built in hand_selection.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Item selection from the pad; D replaces an item that has gone.
TB_DECLARE_GUEST(PadItemCycleA, 0x820A7058)
TB_DECLARE_GUEST(PadItemCycleB, 0x820A7150)
TB_DECLARE_GUEST(PadItemCycleC, 0x820A7230)
TB_DECLARE_GUEST_SIGNED(PadItemCycleD, 0x820A7340, void())

// Hand item selection: (hand, item, tag) records a change request.
TB_DECLARE_GUEST_SIGNED(RequestHandItem, 0x820A6F70, void(uint32_t, int32_t, int32_t))  // also known as HandRequestItem
