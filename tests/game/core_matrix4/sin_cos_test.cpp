// The sine and cosine routine with a series of the usual coefficients in the
// image constants.
#include <gtest/gtest.h>

#include <cmath>

#include "core_matrix4/matrix4.h"
#include "support/guest_bench.h"

namespace {

constexpr uint32_t kSin = 0x82FB0000, kCos = 0x82FB0004;

// The routine reads its constants from guest memory, so SetUp must place them before Run is used.
// The limit and the series coefficients can therefore be traced from here.
class AngleSinCosTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    const double pi = 3.14159265358979323846;
    WriteF64(0x82062F70, 1 / pi);
    WriteF64(0x82062F78, 1.0e8);
    WriteF64(0x82062F80, 0.0);
    WriteF32(0x82062F8C, 1.0f);
    WriteF32(0x82062F90, -1.0f);
    WriteF32(0x82062F94, 0.5f);
    // 3.140625 is 201 / 64, so moderate whole multiples of it are exact in a double; the remainder
    // is about 9.68e-4.
    WriteF64(0x82062F98, 3.140625);  // the half turn in two parts
    WriteF64(0x82062FA0, pi - 3.140625);
    // Builds -1/3!, 1/5!, -1/7! and so on: 6 * 4 * 5 = 120, then 120 * 6 * 7 = 5040.
    double factorial = 6, term = -1;
    for (unsigned k = 0; k < 8; ++k) {
      WriteF64(0x82062FA8 + 8 * k, term / factorial);
      factorial *= double(2 * k + 4) * double(2 * k + 5);
      term = -term;
    }
  }
  std::pair<float, float> Run(double x) {
    Call(tb::slots::SinCos, {kSin, kCos}, {x});
    return {ReadF32(kSin), ReadF32(kCos)};
  }
};

TEST_F(AngleSinCosTest, SignsZeroesAndTheLimit) {
  for (double x : {1.0, 2.5, 10.0, 1000.0}) {
    const auto [s, c] = Run(x);
    EXPECT_NEAR(s, std::sin(x), 1e-5) << x;
    EXPECT_NEAR(c, std::cos(x), 1e-5) << x;
    const auto [ns, nc] = Run(-x);
    EXPECT_EQ(ns, -s);
    EXPECT_EQ(nc, c);
  }
  const auto [zs, zc] = Run(-0.0);
  // -0.0 compares equal to 0.0, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(zs));
  EXPECT_EQ(zs, 0.0f);
  EXPECT_EQ(zc, 1.0f);
  // Beyond the 1.0e8 stored in SetUp both results are 0.
  const auto [ls, lc] = Run(2.0e8);
  EXPECT_EQ(ls, 0.0f);
  EXPECT_EQ(lc, 0.0f);
  const auto [qs, qc] = Run(std::nan(""));
  EXPECT_TRUE(std::isnan(qs));
}

}  // namespace
