#pragma once
// Shared by the scene tree's tests: host matrices to work expected values
// out with, and guest matrix reads and writes.
#include <array>
#include <cmath>

#include "scene/scene.h"
#include "support/d3d_fixture.h"
#include "support/scene_tree.h"
#include "image_constants.h"

// Kept apart from the other tests' matrix helpers of the same names.
namespace tb::test::treemath {

using Mat = std::array<float, 16>;

inline Mat Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
inline Mat Scaling(float s) { return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}; }
inline Mat Translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }
// x then y, as row vectors see it.
inline Mat operator*(const Mat& x, const Mat& y) {
  Mat out{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(x[4 * i + k]) * y[4 * k + j];
      out[4 * i + j] = float(s);
    }
  return out;
}
// A rotation about z with a translation, so products do not commute.
inline Mat Turn(float angle, float x, float y, float z) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

inline void ExpectNear(const Mat& got, const Mat& want, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

}  // namespace tb::test::treemath

namespace tb::test {

using namespace treemath;

// The console Direct3D stand-in is there for the tests that draw; the
// device is made by CreateDevice.
class TreeBench : public D3DBench {
 protected:
  static constexpr uint32_t kTreeArea = 0x83800000;
  static constexpr uint32_t kBlock = 0x83A00000;
  static constexpr uint32_t kScratch = 0x83B00000;

  void SetUp() override {
    D3DBench::SetUp();
    tree = SceneTreeBuilder(base(), kTreeArea);
    for (uint32_t i = 0; i < 16; ++i) WriteF32(tb::kConst62EB0 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  }

  // The tree under test, laid out in its own area.
  SceneTreeBuilder tree{nullptr, kTreeArea};

  void WriteMatrix(uint32_t at, const Mat& m) {
    for (uint32_t i = 0; i < 16; ++i) WriteF32(at + 4 * i, m[i]);
  }
  Mat ReadMatrix(uint32_t at) const {
    Mat m{};
    for (uint32_t i = 0; i < 16; ++i) m[i] = ReadF32(at + 4 * i);
    return m;
  }
  void Poison(uint32_t at, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) WriteU8(at + i, 0xCD);
  }
};

}  // namespace tb::test
