#pragma once
// The engine layer's single-precision scalar routines: square root,
// absolute value, reciprocals, truncation, tangent, near-zero test, power of
// two rounding, and the sine, cosine, arctangent and power approximations.
// Float arguments come in f1.., the result in f1 (or r3 for the integer
// results).
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Image constants the scalar routines read.

// Sine kernel.
inline constexpr uint32_t kSineCoefficients[] = {     // D, highest first
    0x82062FE0, 0x82062FD8, 0x82062FD0, 0x82062FC8, 0x82062FC0, 0x82062FB8, 0x82062FB0, 0x82062FA8};

// Arctangent polynomial magnitudes, highest first (signs alternate).
inline constexpr uint32_t kArcTangentCoefficients[] = {
    0x82062F20, 0x82062F1C, 0x82062F18, 0x82062F14, 0x82062F10, 0x82062F0C, 0x82062F08};

// Power function.
// Logarithm polynomial magnitudes, highest first (signs in the routine).
inline constexpr uint32_t kPowerLogCoefficients[] = {0x82062F64, 0x82062F60, 0x82062F5C,
                                                     0x82062F58, 0x82062F54, 0x82062F50,
                                                     0x82062F4C, 0x82062F48, 0x82062F44};
inline constexpr uint32_t kPowerLogLower = 0x82062F40;
inline constexpr uint32_t kPowerLogUpper = 0x82003E94;
// Exponential polynomial, highest first.
inline constexpr uint32_t kPowerExpCoefficients[] = {0x82062F3C, 0x82062F38, 0x82062F34,
                                                     0x82062F30, 0x82062F2C, 0x82062F28};
inline constexpr uint32_t kPowerExpReplacement = 0x82062F24;

}  // namespace tb

// (x) -> sqrt(x); NaN below zero, -0.0 for -0.0.
TB_DECLARE_GUEST_SIGNED(FloatSqrt, 0x8238CA50, float(double))
// (x) -> x truncated toward zero through a 64-bit integer, as a float.
TB_DECLARE_GUEST_SIGNED(FloatToIntTruncate, 0x8238CA58, float(double))
// (x) -> x with its sign bit cleared.
TB_DECLARE_GUEST_SIGNED(FloatAbs, 0x8238CC58, double(double))
// (x) -> 1.0 / x.
TB_DECLARE_GUEST_SIGNED(FloatReciprocal, 0x8238D080, float(float))
// (x) -> 1.0 / sqrt(x), two roundings.
TB_DECLARE_GUEST_SIGNED(FloatReciprocalSqrt, 0x8238D050, float(double))
// (x) -> the run-time library's tangent, rounded.
TB_DECLARE_GUEST_SIGNED(FloatTangent, 0x8238C7F0, float(double))
// (x) -> r3 1 when |x| is below the image's threshold, else 0.
TB_DECLARE_GUEST_SIGNED(FloatIsNearlyZero, 0x8238D090, uint32_t(float))
// (r3 n) -> r3 the smallest power of two >= n; 1 for 0, 0 above 0x80000000.
TB_DECLARE_GUEST_SIGNED(NextPowerOfTwo, 0x8238D0C8, uint32_t(uint32_t))

// (x) -> cos(x), polynomial approximation.
TB_DECLARE_GUEST_SIGNED(FloatCosine, 0x8238CA68, float(double))
// (x) -> sin(x), polynomial approximation.
TB_DECLARE_GUEST_SIGNED(FloatSine, 0x8238CB58, double(double))
// (y, x) -> the angle of (x, y) from the positive x axis, -pi..pi.
TB_DECLARE_GUEST_SIGNED(ArcTangentApprox, 0x8238CC60, float(float, float))
// (x, y) -> x to the power y.
TB_DECLARE_GUEST_SIGNED(FloatPower, 0x8238C818, float(float, float))  // also known as FloatPow
