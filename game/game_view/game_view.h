#pragma once
// Numeric routines the game keeps beside its main loop: the look-to view
// matrix, the scalar sine and cosine, and the one-dimensional motion step of
// the network players' placement.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Range reduction and the two polynomials of the scalar sine and cosine.
inline constexpr uint32_t kSinCosTurnsPerRadian = 0x8201B124;  // Kq
inline constexpr uint32_t kSinCosCosineTerms[] = {0x82000890, 0x820008A0, 0x820008B0};
inline constexpr uint32_t kSinCosSineTerms[] = {0x82000860, 0x82000870, 0x82000880};
// The half-turn added before the turns are counted: single-precision pi,
// with the sign of the angle.
inline constexpr uint32_t kSinCosHalfTurnBits = 0x40490FDB;
// The bounds of a world coordinate (a view's clamp, a quantised position).
inline constexpr uint32_t kClampHigh = 0x82003CBC;
inline constexpr uint32_t kClampLow = 0x82003CC0;

}  // namespace tb

// (position address, unused, velocity address; f1 target, f2 end speed,
// f3 acceleration, f4 deceleration, f5 top speed, f6 speed tolerance,
// f7 distance tolerance, f8 time step) -> position and velocity advanced in
// place; nothing written when the time step is not above zero.
TB_DECLARE_GUEST(MotionProfileStep, 0x82188540)

// (out matrix, 16-byte aligned; v1 eye, v2 back direction, v3 up, lanes x y z
// in elements 0..2) -> the view matrix.
TB_DECLARE_GUEST(MatrixLookTo, 0x821888F8)  // also known as LookAtCore

// (sine out, cosine out; f1 angle) -> two floats stored.
TB_DECLARE_GUEST_SIGNED(ScalarSinCos, 0x821889D8, void(uint32_t, uint32_t, double))  // also known as SinCosOfAngle
