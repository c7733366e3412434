#pragma once
// The routines built in footprint.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (position, room word, segment out a, segment out b, f1 heading) -> non-zero
// when the steered object's footprint is free there.
TB_DECLARE_GUEST_SIGNED(AltFootprintClear, 0x820B0CC8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float))  // also known as PlayerBodyPoseStep

// (corners out, position, f1 heading): the steered object's four corners.
TB_DECLARE_GUEST_SIGNED(AltFootprintCorners, 0x820B0AE0, void(uint32_t, uint32_t, float))

TB_DECLARE_GUEST_SIGNED(PlayerLoopSoundStep, 0x820B19A0, void())

// (f1 phase, f2 speed, f3 sway blend, f4 turn rate)
TB_DECLARE_GUEST_SIGNED(PlayerFootprintUpdate, 0x820B3F80, void())

// (room word address, -, -, -, -, kind mask, out a, out b, f1..f4 the
// segment) -> non-zero when the segment is clear; a blocked one goes to the
// outputs when out a is given.
TB_DECLARE_GUEST(FootprintEdgeClear, 0x820B0C28)
