#pragma once
// Bench for the quaternion and matrix-builder tests: the image's literal
// floats, matrices and quaternions in guest memory, and reference maths in
// float.
#include <array>
#include <cmath>

#include "tb_pch/math_types.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace tb::test {

using Mat = std::array<std::array<float, 4>, 4>;
using Quat = std::array<float, 4>;  // w, x, y, z
using V3 = std::array<float, 3>;

inline constexpr Mat kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

class MathBench : public GuestBench {
 protected:
  static constexpr uint32_t kA = 0x20000000;  // first input
  static constexpr uint32_t kB = 0x20000100;  // second input
  static constexpr uint32_t kC = 0x20000200;  // third input
  static constexpr uint32_t kD = 0x20000300;  // fourth input
  static constexpr uint32_t kOut = 0x20000400;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kImageTwo, 2.0f);
    WriteF32(kImageMinusOne, -1.0f);
  }

  void WriteMatrix(uint32_t a, const Mat& m) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) WriteF32(a + 16 * i + 4 * j, m[i][j]);
  }
  Mat ReadMatrix(uint32_t a) const {
    Mat m{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) m[i][j] = ReadF32(a + 16 * i + 4 * j);
    return m;
  }
  void WriteQuat(uint32_t a, const Quat& q) {
    for (int i = 0; i < 4; ++i) WriteF32(a + 4 * i, q[i]);
  }
  Quat ReadQuat(uint32_t a) const {
    return {ReadF32(a), ReadF32(a + 4), ReadF32(a + 8), ReadF32(a + 12)};
  }
  void WriteVec3(uint32_t a, const V3& v) {
    for (int i = 0; i < 3; ++i) WriteF32(a + 4 * i, v[i]);
  }

  // The table arc cosine in place of the game's, clamped as it clamps.
  CallRecorder& DoubleAcos() {
    return Double("AngleFromCosine", [](PPCContext& c, uint8_t*) {
      double x = c.f1.f64;
      x = std::isnan(x) ? 1.0 : std::fmax(-1.0, std::fmin(1.0, x));
      c.f1.f64 = static_cast<float>(std::acos(x));
    });
  }
};

inline void ExpectMatrixNear(const Mat& got, const Mat& want, float tolerance) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(got[i][j], want[i][j], tolerance) << "element [" << i << "][" << j << "]";
}
inline void ExpectQuatNear(const Quat& got, const Quat& want, float tolerance) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

// Full 4x4 product b x a (b first, then a).
inline Mat Product(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(b[i][k]) * a[k][j];
      r[i][j] = static_cast<float>(s);
    }
  return r;
}

inline Mat Transpose3(const Mat& m) {
  Mat r = kIdentity;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  return r;
}

// Rx(x) x Ry(y) x Rz(z), the game's Euler-angle matrix.
inline Mat EulerMatrix(float x, float y, float z) {
  float cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y);
  float cz = std::cos(z), sz = std::sin(z);
  return {{{cy * cz, cy * sz, -sy, 0},
           {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0},
           {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0},
           {0, 0, 0, 1}}};
}

inline bool AllFinite(const Mat& m) {
  for (const auto& row : m)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace tb::test
