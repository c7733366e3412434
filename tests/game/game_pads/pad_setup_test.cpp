#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_input/stick_filter.h"
#include "game_pads/pads.h"
#include "players/local_players.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace {

constexpr uint32_t kX = 0x82F00000;
constexpr uint32_t kY = 0x82F00004;

uint32_t Record(uint32_t r) { return tb::kStickFilterTable + 64 * r; }

class PadSetupTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(tb::kConstA80, -0.5f);  // the image's zero, made visible
    // A band of +-10, sign about 0, threshold 1, as the shaping cases need.
    WriteF64(tb::kConstAC0, 0.0);
    WriteF64(tb::kSquareBandLow, -10.0);
    WriteF64(tb::kSquareBandHigh, 10.0);
    WriteF64(tb::kConstAA8, 1.0);
  }
  // The pad layer's setters keep their words as the real ones do.
  void DoublePadLayer(std::vector<std::string>& order) {
    Double(tb::slots::ResetPads, [this, &order](tb::PPCContext&, uint8_t*) {
      order.push_back("reset");
      for (uint32_t w : {tb::kPadConfigA, tb::kPadConfigB, tb::kPadConfigC,
                         tb::kPadConfigD})
        WriteU32(w, 0x823B0000);
    });
    const struct {
      rex::GuestFunctionSlot* slot;
      uint32_t word;
    } setters[] = {{&tb::slots::SetPadConfigA, tb::kPadConfigA},
                   {&tb::slots::SetPadConfigB, tb::kPadConfigB},
                   {&tb::slots::SetPadConfigC, tb::kPadConfigC},
                   {&tb::slots::SetPadConfigD, tb::kPadConfigD}};
    for (const auto& s : setters) {
      Double(*s.slot, [this, &order, s](tb::PPCContext& c, uint8_t*) {
        order.push_back(s.slot->name());
        WriteU32(s.word, c.r3.u32);
      });
    }
  }
  std::pair<float, float> Shape(const rex::GuestFunctionSlot& slot, float x, float y) {
    WriteF32(kX, x);
    WriteF32(kY, y);
    Call(slot, {kX, kY});
    return {ReadF32(kX), ReadF32(kY)};
  }
};

TEST_F(PadSetupTest, InstallsTheGameHooksAfterTheReset) {
  std::vector<std::string> order;
  DoublePadLayer(order);
  ASSERT_FALSE(Call(tb::slots::PadSetup).stopped);
  EXPECT_EQ(order, (std::vector<std::string>{"reset", "SetPadConfigA", "SetPadConfigC",
                                             "SetPadConfigB", "SetPadConfigD"}));
  EXPECT_EQ(ReadU32(tb::kPadConfigA), 0x82090FB8u);
  EXPECT_EQ(ReadU32(tb::kPadConfigB), 0x82090FC0u);
  EXPECT_EQ(ReadU32(tb::kPadConfigC), 0x82090FC8u);
  EXPECT_EQ(ReadU32(tb::kPadConfigD), 0x82090FC8u);
}

TEST_F(PadSetupTest, HooksReachTheFilterAndTheFloatScale) {
  std::vector<std::string> order;
  DoublePadLayer(order);
  Call(tb::slots::PadSetup);
  InstallFunctionTable();
  auto& left = Double(tb::slots::StickFilterLeft);
  auto& right = Double(tb::slots::StickFilterRight);
  // The pad layer calls its hook words as function pointers.
  tb::CallGuestAddress(ctx(), base(), ReadU32(tb::kPadConfigA), {2, kX, kY});
  tb::CallGuestAddress(ctx(), base(), ReadU32(tb::kPadConfigB), {3, kX, kY});
  ASSERT_EQ(left.count(), 1u);
  ASSERT_EQ(right.count(), 1u);
  EXPECT_EQ(uint32_t(left.last().r[0]), 2u);
  EXPECT_EQ(uint32_t(right.last().r[0]), 3u);
  EXPECT_EQ(uint32_t(right.last().r[2]), kY);

  WriteF32(tb::kStickFloatFactor, 0.5f);
  WriteF32(kX, 3.0f);
  WriteF32(kY, -7.0f);
  tb::CallGuestAddress(ctx(), base(), ReadU32(tb::kPadConfigD), {1, kX, kY});
  EXPECT_EQ(ReadF32(kX), 1.5f);
  EXPECT_EQ(ReadF32(kY), -3.5f);
}

TEST_F(PadSetupTest, FilterRecordsStartAndKeepTheirOtherFields) {
  for (uint32_t i = 0; i < 8 * 64; i += 4) WriteU32(Record(0) + i, 0xA5A5A5A5);
  WriteU32(Record(8), 0xA5A5A5A5);  // the word after the table
  std::vector<std::string> order;
  DoublePadLayer(order);
  Call(tb::slots::PadSetup);
  for (uint32_t r = 0; r < 8; ++r) {
    for (uint32_t f = 0; f < 6; ++f) EXPECT_EQ(ReadF32(Record(r) + 4 * f), -0.5f) << r;
    EXPECT_EQ(ReadU32(Record(r) + 0x18), 0u);
    EXPECT_EQ(ReadU32(Record(r) + 0x1C), 0xA5A5A5A5u) << "previous samples are kept";
    EXPECT_EQ(ReadU32(Record(r) + 0x20), 0xA5A5A5A5u);
    EXPECT_EQ(ReadU32(Record(r) + 0x24), 32767u);
    EXPECT_EQ(ReadU32(Record(r) + 0x28), 32767u);
    for (uint32_t o = 0x2C; o <= 0x38; o += 4) EXPECT_EQ(ReadU32(Record(r) + o), 0u) << r;
    EXPECT_EQ(ReadU8(Record(r) + 0x3C), 1u);
    for (uint32_t o = 0x3D; o < 0x40; ++o) EXPECT_EQ(ReadU8(Record(r) + o), 0xA5u);
  }
  EXPECT_EQ(ReadU32(Record(8)), 0xA5A5A5A5u);
}

TEST_F(PadSetupTest, FilterFlagOfTheLeftOrRightRecord) {
  for (uint32_t r = 0; r < 8; ++r) WriteU8(Record(r) + 0x3C, 1);
  Call(tb::slots::SetStickFilterFlag, {2, 1, 0});
  EXPECT_EQ(ReadU8(Record(6) + 0x3C), 0u);
  EXPECT_EQ(ReadU8(Record(2) + 0x3C), 1u);
  Call(tb::slots::SetStickFilterFlag, {2, 0, 0});
  EXPECT_EQ(ReadU8(Record(2) + 0x3C), 0u);
  // Only the low bytes of the side and the value count.
  Call(tb::slots::SetStickFilterFlag, {1, 0x100, 0x201});
  EXPECT_EQ(ReadU8(Record(1) + 0x3C), 1u);
  EXPECT_EQ(ReadU8(Record(5) + 0x3C), 1u);
  EXPECT_EQ(ReadU8(Record(1) + 0x3D), 0u);
}

TEST_F(PadSetupTest, StickToSquareStretchesTowardsTheCorner) {
  const struct {
    float x, y, ex, ey;
  } cases[] = {
      {30, 40, 37.5f, 50},
      {-40, 30, -50, 37.5f},
      {40, -30, 50, -37.5f},
      {-30, -40, -37.5f, -50},
      {30, 30, 42.426407f, 42.426407f},  // ratio 1 is not above the threshold
      {-30, 30, -42.426407f, 42.426407f},
      {5, 100, 5, 100},
      {100, -9.99f, 100, -9.99f},      // inside the band: unchanged
      {100, 9.5f, 100, 9.5f},
      {10, 20, 11.18034f, 22.36068f},  // the band's edges are outside it
      {-10, 20, -11.18034f, 22.36068f},
  };
  for (const auto& c : cases) {
    auto [x, y] = Shape(tb::slots::StickToSquare, c.x, c.y);
    EXPECT_FLOAT_EQ(x, c.ex) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(y, c.ey) << c.x << "," << c.y;
  }
  // NaN fails the band test and goes through unchanged in sign.
  auto [x, y] = Shape(tb::slots::StickToSquare, std::nanf(""), 30);
  EXPECT_TRUE(std::isnan(x));
  EXPECT_TRUE(std::isnan(y));
}

TEST_F(PadSetupTest, StickToSquareGivesXTheLengthOnlyAboveTheThreshold) {
  // Away from 1 the two sides of the threshold give different pairs.
  WriteF64(tb::kConstAA8, 2.0);
  const struct {
    float x, y, ex, ey;
  } cases[] = {
      {60, 30, 134.16408f, 67.08204f},  // ratio 2: y keeps the length
      {61, 30, 67.97794f, 33.43177f},   // just above: x takes it
  };
  for (const auto& c : cases) {
    auto [x, y] = Shape(tb::slots::StickToSquare, c.x, c.y);
    EXPECT_FLOAT_EQ(x, c.ex) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(y, c.ey) << c.x << "," << c.y;
  }
}

TEST_F(PadSetupTest, StickToSquareSignsEachAxisAgainstTheImagesReference) {
  // A reference outside the band: an axis on it has no sign, one below it a negative one.
  WriteF64(tb::kConstAC0, 20.0);
  const struct {
    float x, y, ex, ey;
  } cases[] = {
      {20, 40, 0, 44.72136f},
      {15, 40, -16.020007f, 42.72002f},
      {25, 40, 29.481191f, 47.169906f},
      {20.5f, 40, 23.035436f, 44.947191f},  // within one of it either side
      {19.5f, 40, -21.69375f, 44.5f},
  };
  for (const auto& c : cases) {
    auto [x, y] = Shape(tb::slots::StickToSquare, c.x, c.y);
    EXPECT_FLOAT_EQ(x, c.ex) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(y, c.ey) << c.x << "," << c.y;
  }
}

TEST_F(PadSetupTest, StickToSquareKeepsTheGuestRounding) {
  // Double precision throughout, one rounding to single at the store.
  const float x = 33.3f, y = -71.7f;
  double r = std::fabs(double(x) / double(y));
  double len = std::sqrt(std::fma(double(y), double(y), double(x) * double(x)));
  auto [sx, sy] = Shape(tb::slots::StickToSquare, x, y);
  EXPECT_EQ(sx, static_cast<float>(r * len * 1.0));
  EXPECT_EQ(sy, static_cast<float>(len * -1.0));
}

TEST_F(PadSetupTest, SquareBlendMixesInputAndShapedPairs) {
  WriteF32(tb::kConstAA0, 0.3f);
  WriteF64(tb::kSquareBlendInput, 0.7);
  auto [x, y] = Shape(tb::slots::StickSquareBlend, 30, 40);
  EXPECT_EQ(x, static_cast<float>(std::fma(30.0, 0.7, double(37.5f * 0.3f))));
  EXPECT_EQ(y, static_cast<float>(std::fma(40.0, 0.7, double(0.3f * 50.0f))));
  // A pair inside the band is left alone.
  auto [bx, by] = Shape(tb::slots::StickSquareBlend, 3, 40);
  EXPECT_EQ(bx, 3.0f);
  EXPECT_EQ(by, 40.0f);
}

}  // namespace
