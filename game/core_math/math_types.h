#pragma once
// The literal floats of the image that the maths routines read (the maths'
// records themselves are in tb_pch.h).
#include "tb_pch.h"

namespace tb {

// The image's literal floats.
inline constexpr uint32_t kImageZero = 0x82000A80;
inline constexpr uint32_t kImageHalf = 0x82000A84;
inline constexpr uint32_t kImageOne = 0x82000AD8;
inline constexpr uint32_t kImageTwo = 0x82000BF4;
inline constexpr uint32_t kImageThree = 0x82000F44;
inline constexpr uint32_t kImageMinusOne = 0x820019B4;
inline constexpr uint32_t kImageTwoPi = 0x820019BC;
inline constexpr uint32_t kImageHalfPi = 0x82002ECC;
inline constexpr uint32_t kImagePi = 0x820036D0;
inline constexpr uint32_t kImageThreeHalvesPi = 0x820036D4;

// Single-precision multiply-add with one rounding, as the guest's fused
// instructions compute it.
inline float FusedMulAdd(float a, float b, float c) { return std::fmaf(a, b, c); }

}  // namespace tb
