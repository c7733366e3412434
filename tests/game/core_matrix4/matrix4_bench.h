#pragma once
// The matrix library's test bench: matrices and vectors in guest memory,
// the image's literal floats, and float doubles of the routines the library
// calls in other layers.
#include <array>
#include <cmath>

#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4.h"
#include "core_vector/scalar.h"
#include "rex/thread.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace tb::test {

using Mat = std::array<std::array<float, 4>, 4>;

inline Mat IdentityMat() {
  Mat m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1.0f;
  return m;
}

// b x a, the row-vector convention's "b first, then a".
inline Mat MulRef(const Mat& b, const Mat& a) {
  Mat r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s = std::fmaf(b[i][k], a[k][j], s);
      r[i][j] = s;
    }
  return r;
}

inline Mat TransposeRef(const Mat& m) {
  Mat r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = m[j][i];
  return r;
}

class Matrix4Bench : public GuestBench {
 protected:
  // 16-byte aligned matrices and vectors in the image's data range.
  static constexpr uint32_t kA = 0x82F00000;
  static constexpr uint32_t kB = 0x82F00040;
  static constexpr uint32_t kOut = 0x82F00080;
  static constexpr uint32_t kV = 0x82F00100;
  static constexpr uint32_t kW = 0x82F00120;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kImageTwo, 2.0f);
    WriteF32(kImageMinusOne, -1.0f);
  }

  // The stack pointer the bench's calls start with, and the slot of that
  // call's argument position n (9 or more).
  static constexpr uint32_t kCallStack = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  static constexpr uint32_t StackArgument(unsigned n) { return tb::StackArgumentSlot(kCallStack, n); }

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
  void FillWords(uint32_t a, uint32_t count, uint32_t value) {
    for (uint32_t k = 0; k < count; ++k) WriteU32(a + 4 * k, value);
  }
  void WriteVec(uint32_t a, std::initializer_list<float> v) {
    uint32_t k = 0;
    for (float x : v) WriteF32(a + 4 * k++, x);
  }
  std::array<float, 4> ReadVec(uint32_t a) const {
    return {ReadF32(a), ReadF32(a + 4), ReadF32(a + 8), ReadF32(a + 12)};
  }

  // The float routines of the scalar layer, as plain single-precision maths.
  void DoubleFloatSqrt() {
    Double(slots::FloatSqrt, [](PPCContext& c, uint8_t*) {
      c.f1.f64 = std::sqrt(static_cast<float>(c.f1.f64));
    });
  }
  CallRecorder& DoubleFloatTangent() {
    return Double(slots::FloatTangent, [](PPCContext& c, uint8_t*) {
      c.f1.f64 = static_cast<float>(std::tan(c.f1.f64));
    });
  }
  // (sine out, cosine out; f1 angle), for the game loop's and the device
  // layer's routine alike.
  CallRecorder& DoubleSinCos(rex::GuestFunctionSlot& slot) {
    return Double(slot, [](PPCContext& c, uint8_t* b) {
      const double a = c.f1.f64;
      rex::StoreF32(b, c.r3.u32, static_cast<float>(std::sin(a)));
      rex::StoreF32(b, c.r4.u32, static_cast<float>(std::cos(a)));
    });
  }

  static void ExpectNear(const Mat& got, const Mat& want, float eps) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(got[i][j], want[i][j], eps) << "element [" << i << "][" << j << "]";
  }
  static void ExpectEqual(const Mat& got, const Mat& want) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_EQ(got[i][j], want[i][j]) << "element [" << i << "][" << j << "]";
  }
};

}  // namespace tb::test
