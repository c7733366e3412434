/*
 * Extends GuestBench with a fixture that fills guest memory with the float constants and arc
 * cosine tables, then moves matrices and vectors between C++ arrays and guest addresses. SetUp
 * runs before each test and writes the constants again, so a test may overwrite one for its own
 * use. A test typically writes its inputs at kA to kD, calls a slot and reads the answer back from
 * guest memory. The free helpers compare such results within a tolerance.
 */
#pragma once
// Bench for the matrix, angle, spline and sweep tests: the image's literal
// floats and arc cosine tables, and records in guest memory.
#include <array>
#include <cmath>
#include <numbers>

#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace tb::test {

using Mat4 = std::array<std::array<float, 4>, 4>;
using Mat3 = std::array<std::array<float, 3>, 3>;
using V3 = std::array<float, 3>;

inline constexpr Mat4 kIdentity4 = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

class MatrixBench : public GuestBench {
 protected:
  // The record addresses lie 0x100 bytes apart and a 4x4 matrix takes 0x40, so records at
  // different addresses do not overlap.
  static constexpr uint32_t kA = 0x20000000;
  static constexpr uint32_t kB = 0x20000100;
  static constexpr uint32_t kC = 0x20000200;
  static constexpr uint32_t kD = 0x20000300;
  static constexpr uint32_t kOut = 0x20000400;
  static constexpr float kNoContact = 1.0e10f;
  static constexpr float kGimbal = 1.0e-4f;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kImageTwo, 2.0f);
    WriteF32(kImageThree, 3.0f);
    WriteF32(kImageMinusOne, -1.0f);
    WriteF32(kFullTurnRadians, kTwoPi);
    WriteF32(kImageHalfPi, kPi / 2);
    WriteF32(kHalfTurn, kPi);
    WriteF32(kThreeQuarterTurn, 3 * kPi / 2);
    WriteF32(kImageOneAndHalf, 1.5f);
    WriteF32(kConst3734, 2.5f);
    WriteF32(kConst6484, kNoContact);
    WriteF32(kImageGimbalThreshold, kGimbal);
    WriteAcosTables();
  }

  // Tables consistent with their scales: entry k is the arc cosine of its
  // sample point, in units where 0xFFFF is pi.
  void WriteAcosTables() {
    WriteF32(kConstA88, 32767.0f);
    WriteF32(kImageAcosUnit, static_cast<float>(std::numbers::pi / 65535.0));
    const auto fill = [&](uint32_t table, int entries, int first, int step) {
      for (int k = 0; k < entries; ++k) WriteU16(table + 2 * k, AcosUnits(first + step * k));
    };
    // Each table ends on the sample where the next one begins: 60 * 512 = 0x7800, then 0x7800 + 63
    // * 32 = 0x7FE0. The fine table's last sample is 0x7FE0 + 4 * 8 = 0x8000.
    fill(kAcosCoarseTable, 61, 0, 512);
    fill(kAcosMiddleTable, 64, 0x7800, 32);
    fill(kAcosFineTable, 5, 0x7FE0, 8);
  }
  static uint16_t AcosUnits(int fixed) {
    // The sample 0x8000 gives 32768 / 32767, just above 1, where acos would return NaN; the clamp
    // makes that entry 0.
    const double c = std::fmin(1.0, fixed / 32767.0);
    return static_cast<uint16_t>(std::lround(std::acos(c) / std::numbers::pi * 65535.0));
  }
  uint16_t TableEntry(uint32_t table, int k) const { return ReadU16(table + 2 * k); }

  void WriteMatrix(uint32_t a, const Mat4& m) {
    // Rows follow each other at 16 bytes, so the translation element [3][0] lands at a + 48.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) WriteF32(a + 16 * i + 4 * j, m[i][j]);
  }
  Mat4 ReadMatrix(uint32_t a) const {
    Mat4 m{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) m[i][j] = ReadF32(a + 16 * i + 4 * j);
    return m;
  }
  void WriteMatrix3(uint32_t a, const Mat3& m) {
    // Rows are packed at 12 bytes with no padding: element [2][1] is at a + 28.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) WriteF32(a + 12 * i + 4 * j, m[i][j]);
  }
  Mat3 ReadMatrix3(uint32_t a) const {
    Mat3 m{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = ReadF32(a + 12 * i + 4 * j);
    return m;
  }
  void WriteVec3(uint32_t a, const V3& v) {
    for (int i = 0; i < 3; ++i) WriteF32(a + 4 * i, v[i]);
  }
  V3 ReadVec3(uint32_t a) const { return {ReadF32(a), ReadF32(a + 4), ReadF32(a + 8)}; }
  void WriteVec2(uint32_t a, float x, float y) {
    WriteF32(a, x);
    WriteF32(a + 4, y);
  }
};

inline void ExpectMatrixNear(const Mat4& got, const Mat4& want, float tolerance) {
  // EXPECT_NEAR does not end the test, so one call reports every element that is off.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(got[i][j], want[i][j], tolerance) << "element [" << i << "][" << j << "]";
}
inline void ExpectVec3Near(const V3& got, const V3& want, float tolerance) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

}  // namespace tb::test
