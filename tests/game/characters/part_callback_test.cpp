// The part callback of the matrix pass: aim, flinch and modifier sizes.
#include <cmath>

#include "characters/characters.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "players/modifier_records.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "tb_pch/image_constants.h"
#include "world_records/character_record.h"

namespace {

using namespace tb;
using namespace tb::test;

class PartCallbackBench : public GuestBench {
 protected:
  static constexpr uint32_t kChr = 0x31000000;
  static constexpr uint32_t kModel = 0x31001000;
  static constexpr uint32_t kMatrix = 0x31002000;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x820019BC, 10.0f);  // full turn
    WriteF32(0x820037EC, 1.0f);   // upper limit
    WriteF32(0x82006EEC, -1.0f);  // lower limit
    WriteF32(0x82006EE8, 0.25f);
    WriteU32(0x830612D4, kChr);
    WriteU32(kChr + 28, kModel);
    WriteU8(kChr + 17, 0xFF);
    WriteF32(kMatrix + 48, 7.0f);
    DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 0);
    Double(slots::CharacterFacingYaw, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2.0; });
    Double(slots::CurrentPlayerWord4492, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x31003000; });
    Double(slots::CurrentPlayerWord4484, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x31004000; });
    log_.Watch(*this, {&slots::MatrixRotationX, &slots::MatrixRotationY, &slots::MatrixRotationZ,
                       &slots::MatrixMultiplyInPlace, &slots::MatrixScale3x3});
    log_.Watch(*this, slots::MatrixMultiplyInPlace, [this](PPCContext& c, uint8_t* b) {
      translation_seen_.push_back(LoadF32(b, c.r4.u32 + 48));
    });
  }

  CallLog log_;
  std::vector<float> translation_seen_;
};

TEST_F(PartCallbackBench, NothingToDoLeavesTheMatrixAlone) {
  Call(slots::CharacterPartCallback, {4, kMatrix});
  WriteF32(kChr + 320, 0.5f);
  Call(slots::CharacterPartCallback, {static_cast<uint32_t>(-1), kMatrix});
  WriteF32(kChr + 320, 0.0f);
  Call(slots::CharacterPartCallback, {2, kMatrix});
  EXPECT_TRUE(log_.names().empty());
}

TEST_F(PartCallbackBench, AimedPartTurnsInWorldSpaceAndKeepsItsTranslation) {
  WriteF32(kChr + 320, 0.5f);  // part 2 pitch
  Call(slots::CharacterPartCallback, {2, kMatrix});
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"MatrixMultiplyInPlace", "MatrixRotationY", "MatrixMultiplyInPlace",
                                                   "MatrixRotationX", "MatrixMultiplyInPlace", "MatrixRotationY",
                                                   "MatrixMultiplyInPlace", "MatrixMultiplyInPlace"}));
  const auto mul = log_.Calls("MatrixMultiplyInPlace");
  EXPECT_EQ(mul.front().r[0], 0x31003000u);  // to world space first
  EXPECT_EQ(mul.back().r[0], 0x31004000u);   // back to view space last
  EXPECT_EQ(translation_seen_, (std::vector<float>{7, 0, 0, 0, 7}));  // restored before view space
  EXPECT_EQ(ReadF32(kMatrix + 48), 7.0f);
  const auto y = log_.Calls("MatrixRotationY");
  EXPECT_EQ(y[0].f[0], 8.0);  // twist 0 - facing 2, wrapped
  EXPECT_EQ(y[1].f[0], 2.0);
  EXPECT_EQ(log_.Calls("MatrixRotationX")[0].f[0], 9.5);  // full turn - pitch
}

// Part 1 takes the aim's twist (its fourth value), not the word after it.
TEST_F(PartCallbackBench, PartOneTurnsByTheAimsTwist) {
  WriteF32(kChr + 332, 3.0f);
  WriteF32(kChr + 336, 6.0f);
  Call(slots::CharacterPartCallback, {1, kMatrix});
  const auto y = log_.Calls("MatrixRotationY");
  ASSERT_FALSE(y.empty());
  EXPECT_EQ(y[0].f[0], 1.0);  // twist 3 - facing 2
}

TEST_F(PartCallbackBench, PitchSplitBetweenTheTwoLowerParts) {
  WriteU16(kChr + 18, 0x0400);
  struct Case {
    float v;
    float part0, part1;
  };
  for (const Case& c : {Case{0.5f, 9.5f, 0.0f}, Case{1.5f, 9.0f, 9.5f}, Case{-1.5f, 1.0f, 1.25f}}) {
    WriteF32(kChr + 328, c.v);
    for (uint32_t part : {0u, 1u}) {
      log_.Clear();
      Call(slots::CharacterPartCallback, {part, kMatrix});
      const auto x = log_.Calls("MatrixRotationX");
      const float expected = part == 0 ? c.part0 : c.part1;
      // A part left with no pitch (and nothing else) is not touched.
      ASSERT_EQ(x.size(), expected == 0.0f ? 0u : 1u) << c.v << " part " << part;
      if (!x.empty()) {
        EXPECT_FLOAT_EQ(static_cast<float>(x[0].f[0]), expected) << c.v << " part " << part;
      }
    }
  }
}

TEST_F(PartCallbackBench, FlinchAndModifierSize) {
  DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 1);
  WriteU32(0x83062CE0, 0);  // every character may be resized
  WriteF32(0x820030B4, 2.0f);
  WriteF32(0x82003734, 3.0f);
  WriteU32(kChr + 20, 0x08000000);  // parts 2 and 3 keep their size
  Call(slots::CharacterPartCallback, {3, kMatrix});
  EXPECT_TRUE(log_.names().empty());
  Call(slots::CharacterPartCallback, {0, kMatrix});
  ASSERT_EQ(log_.Count("MatrixScale3x3"), 1u);
  EXPECT_EQ(log_.Calls("MatrixScale3x3")[0].f[0], 2.0);

  // A running flinch rolls part 1 by the envelope.
  DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 0);
  log_.Clear();
  WriteU8(kChr + 17, 5);
  WriteU16(kChr + 18, 0x4000);
  WriteF32(0x82006EE4, 0.0f);
  WriteF32(0x82003698, 4.0f);
  Double(slots::CharacterFlinchEnvelope, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
  Call(slots::CharacterPartCallback, {1, kMatrix});
  ASSERT_EQ(log_.Count("MatrixRotationZ"), 1u);
  EXPECT_EQ(log_.Calls("MatrixRotationZ")[0].f[0], 2.0);
}

// A running flinch of d = 0.5 (its pitch 1 by the envelope 0.5): part 1 pitches
// up by d and parts 2 and 3 down, the twist bits turn them apart and only part
// 1 rolls; part 0 takes none of it. Facing 2, full turn 10.
TEST_F(PartCallbackBench, AFlinchTurnsEachPartItsOwnWay) {
  WriteU8(kChr + 17, 5);
  WriteF32(0x82006EE4, 1.0f);
  WriteF32(0x82003698, 4.0f);
  WriteF32(0x820037E8, 3.0f);
  Double(slots::CharacterFlinchEnvelope, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
  struct Case {
    int32_t part;
    uint16_t flags;
    double pitch, yaw, roll;  // the rotations' angles; 0 where none is made
  };
  for (const Case& c : {Case{1, 0x1000, 9.5, 8.5, 0}, Case{1, 0x2000, 9.5, 7.5, 0}, Case{1, 0x4000, 9.5, 8.0, 2.0},
                        Case{1, 0x8000, 9.5, 8.0, 1.5}, Case{2, 0x1000, 0.5, 7.5, 0}, Case{2, 0x2000, 0.5, 8.5, 0},
                        Case{3, 0x4000, 0.5, 8.0, 0}, Case{0, 0x1000, 0, 0, 0}}) {
    WriteU16(kChr + 18, c.flags);
    log_.Clear();
    Call(slots::CharacterPartCallback, {static_cast<uint32_t>(c.part), kMatrix});
    const auto x = log_.Calls("MatrixRotationX"), y = log_.Calls("MatrixRotationY"), z = log_.Calls("MatrixRotationZ");
    ASSERT_EQ(x.size(), c.pitch != 0 ? 1u : 0u) << c.part << " " << c.flags;
    ASSERT_EQ(z.size(), c.roll != 0 ? 1u : 0u) << c.part << " " << c.flags;
    if (c.pitch == 0) continue;
    EXPECT_DOUBLE_EQ(x[0].f[0], c.pitch) << c.part << " " << c.flags;
    ASSERT_EQ(y.size(), 2u);
    EXPECT_DOUBLE_EQ(y[0].f[0], c.yaw) << c.part << " " << c.flags;
    if (c.roll != 0) {
      EXPECT_DOUBLE_EQ(z[0].f[0], c.roll) << c.part << " " << c.flags;
    }
  }
}

TEST_F(PartCallbackBench, FlinchStartsOnlyWhenNoneRuns) {
  std::vector<uint32_t> draws = {1, 0, 0, 1};  // 1 mod 3 -> 0x2000; 2 mod 3 -> nothing
  size_t next = 0;
  Double(slots::RandomInt, [&](PPCContext& c, uint8_t*) { c.r3.u64 = draws[next++]; });
  WriteU8(kChr + 17, 5);
  WriteU16(kChr + 18, 0x1001);
  Call(slots::CharacterStartFlinch, {kChr});
  EXPECT_EQ(next, 0u);
  EXPECT_EQ(ReadU16(kChr + 18), 0x1001u);
  WriteU8(kChr + 17, 0xFF);
  Call(slots::CharacterStartFlinch, {kChr});
  EXPECT_EQ(next, 4u);
  EXPECT_EQ(ReadU8(kChr + 17), 1u);
  EXPECT_EQ(ReadU16(kChr + 18), 0x2001u);
}

// The flinch envelope over the character's alert count: a sine's rise up to
// the turn, then one less a sine from the turn on (the turn itself falls).
using FlinchEnvelopeTest = GuestBench;

TEST_F(FlinchEnvelopeTest, TheEnvelopeRisesToItsTurnThenFallsFromOne) {
  constexpr uint32_t kChr = 0x31000000;
  WriteF32(kConstB88, 10.0f);    // the turn
  WriteF32(0x82006EE0, 0.1f);    // the rise's rate
  WriteF32(kConst3B44, 0.2f);    // the fall's rate
  struct Case {
    int8_t alert;
    double envelope;
  } cases[] = {{5, std::sin(0.5)}, {9, std::sin(0.9)}, {10, 1.0}, {11, 1.0 - std::sin(0.2)}};
  for (const Case& c : cases) {
    View<CharacterRecord>(base(), kChr).alert = c.alert;
    Call(slots::CharacterFlinchEnvelope, {kChr});
    EXPECT_NEAR(ctx().f1.f64, c.envelope, 1e-5) << int{c.alert};
  }
}

}  // namespace
