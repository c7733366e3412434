#pragma once
// Records of the game's maths in guest memory, and the literal floats of the
// image the maths routines read.
#include "tb_pch.h"

namespace tb {

struct Vec2 {
  be<float> x, y;
};
struct Vec3 {
  be<float> x, y, z;
};
struct Vec4 {
  be<float> x, y, z, w;
};
// Scalar part first.
struct Quaternion {
  be<float> w, x, y, z;
};
// Four rows of four; points are row vectors on the left (p' = p x M), row 3
// is the translation.
struct Matrix4x4 {
  be<float> m[4][4];
};
struct Matrix3x3 {
  be<float> a[3][3];
};
static_assert(sizeof(Vec3) == 12 && sizeof(Quaternion) == 16);
static_assert(sizeof(Matrix4x4) == 64 && offsetof(Matrix4x4, m[3][0]) == 48);
static_assert(sizeof(Matrix3x3) == 36 && offsetof(Matrix3x3, a[1][0]) == 12);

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
