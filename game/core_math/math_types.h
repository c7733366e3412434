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

// Single-precision multiply-add with one rounding, as the guest's fused
// instructions compute it.
inline float FusedMulAdd(float a, float b, float c) { return std::fmaf(a, b, c); }

}  // namespace tb
