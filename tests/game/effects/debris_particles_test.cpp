// Debris: the ring wraps, a particle moves, falls and retires by age, luck
// or height, and the live ones are drawn in one batch.
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "effects/debris_particles.h"
#include "game/effects/effects_bench.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;

class DebrisParticlesTest : public tb::test::EffectsBench {
 protected:
  void SetUp() override {
    EffectsBench::SetUp();
    SetupPools(4);  // 100 records
    WriteU32(kFrameStep, 1);
  }
  DebrisParticle& Live(uint32_t i, int32_t age) {
    auto& e = Particle(i);
    e.age = age;
    for (auto& v : e.position) v = 0.0f;
    for (auto& v : e.velocity) v = 1.0f;
    for (auto& v : e.angles) v = 0.0f;
    for (auto& v : e.spin) v = 0.5f;
    return e;
  }
};

TEST_F(DebrisParticlesTest, SpawnFillsTheNextRecordAndWraps) {
  words_ = {0, 0xFFFFFFFFu, 0x80000000u};  // direction: -1, ~1, 0
  WriteU32(kDebrisParticleNext, 99);
  Call(slots::ExplosionDebrisSpawn, {kPoint}, {2.0, 3.0, 4.0, 1.0});
  const auto& e = Particle(99);
  EXPECT_EQ(e.age.get(), 1);
  EXPECT_FLOAT_EQ(e.position[0], 10.0f - 2.0f);
  EXPECT_FLOAT_EQ(e.velocity[0], -3.0f);
  EXPECT_FLOAT_EQ(e.velocity[1], 4.0f);
  EXPECT_FLOAT_EQ(e.velocity[2], 0.0f);
  EXPECT_EQ(draws_, kDebrisDrawsPerSpawn);
  EXPECT_EQ(ReadU32(kDebrisParticleNext), 0u);
  // One corner per quadrant, in whole units: (0.25 + 1) x 8 x 1 = 10.
  EXPECT_FLOAT_EQ(e.corners[0].x, 10.0f);
  EXPECT_FLOAT_EQ(e.corners[1].z, -10.0f);
  EXPECT_FLOAT_EQ(e.corners[2].x, -10.0f);
  EXPECT_EQ(e.corners[0].alpha, 220);
  // Draw 14 (0x40000000, bit 0 clear) picks dark greys.
  EXPECT_EQ(e.corners[3].red, 0);

  // Size 0: a degenerate quad, still spawned.
  Call(slots::ExplosionDebrisSpawn, {kPoint}, {2.0, 3.0, 4.0, 0.0});
  EXPECT_EQ(Particle(0).age.get(), 1);
  EXPECT_EQ(Particle(0).corners[0].x.get(), 0.0f);
}

// A frame of 15 steps or more counts the image's cap in their place; 14
// count as they are. The cap here is 12, so the two are told apart.
TEST_F(DebrisParticlesTest, AFrameOfFifteenStepsOrMoreCountsTheImagesCap) {
  WriteF32(kConst3864, 12.0f);
  for (const auto& [step, moved] : {std::pair{14u, 14}, {15u, 12}, {40u, 12}}) {
    SCOPED_TRACE(step);
    auto& e = Live(0, 5);
    WriteU32(kFrameStep, step);
    Call(slots::UpdateParticles);
    EXPECT_FLOAT_EQ(e.position[0], static_cast<float>(moved));
    EXPECT_EQ(e.age.get(), 5 + moved);
  }
}

TEST_F(DebrisParticlesTest, UpdateMovesFallsAndRetires) {
  struct Case {
    const char* what;
    int32_t age, step;
    uint32_t word;  // the retirement draw
    bool lives;
  };
  const Case cases[] = {
      {"young", 50, 1, 0, true},
      {"reaches 100: no draw", 99, 1, 0, true},
      {"101 and unlucky", 100, 1, 0x20, false},
      {"101 and lucky", 100, 1, 0x21, true},
      {"exactly 300", 299, 1, 1, false},
      {"steps over 300", 299, 2, 1, true},
  };
  for (const Case& c : cases) {
    auto& e = Live(0, c.age);
    WriteU32(kFrameStep, static_cast<uint32_t>(c.step));
    words_ = {c.word};
    draws_ = 0;
    Call(slots::UpdateParticles);
    EXPECT_EQ(e.age.get() > 0, c.lives) << c.what;
    EXPECT_EQ(draws_, c.age + c.step >= 101 ? 1u : 0u) << c.what;
  }
  // Two steps: x and the angles by rate x 2; y falls step by step while
  // its speed is above the fastest fall.
  auto& e = Live(0, 5);
  e.velocity[1] = -1.95f;
  WriteU32(kFrameStep, 2);
  Call(slots::UpdateParticles);
  EXPECT_FLOAT_EQ(e.position[0], 2.0f);
  EXPECT_FLOAT_EQ(e.angles[2], 1.0f);
  EXPECT_FLOAT_EQ(e.position[1], -1.95f + -2.05f);
  EXPECT_FLOAT_EQ(e.velocity[1], -2.05f);

  // No step: no movement, but an old particle still draws.
  auto& old = Live(1, 200);
  WriteU32(kFrameStep, 0);
  words_ = {1};
  draws_ = 0;
  Call(slots::UpdateParticles);
  EXPECT_EQ(old.position[0].get(), 0.0f);
  EXPECT_EQ(old.age.get(), 200);
  EXPECT_EQ(draws_, 1u);
  // Leaving the height band.
  auto& high = Live(2, 5);
  high.position[1] = 999.5f;
  WriteU32(kFrameStep, 1);
  Call(slots::UpdateParticles);
  EXPECT_EQ(high.age.get(), 0);
}

TEST_F(DebrisParticlesTest, TheFirstAndTheLastRecordAreDrawnToo) {
  CallRecorder& vertex = Double(slots::ImmediateBatchVertexTransformed);
  CallRecorder& matrix = Double(slots::MatrixFromEulerAnglesTranslated);
  Double(slots::ImmediateBatchBeginTextured);
  Double(slots::ImmediateBatchFinish);
  const uint32_t last = ReadU32(kDebrisParticleCount) - 1;
  Live(0, 1);
  Live(last, 1);
  Call(slots::DrawParticles);
  ASSERT_EQ(matrix.count(), 2u);
  EXPECT_EQ(matrix.calls[0].r[0], ReadU32(kDebrisParticles) + 4);
  EXPECT_EQ(matrix.calls[1].r[0], ReadU32(kDebrisParticles) + 164 * last + 4);
  EXPECT_EQ(vertex.count(), 12u);
}

TEST_F(DebrisParticlesTest, LiveParticlesAreDrawnInOneBatch) {
  CallRecorder& begin = Double(slots::ImmediateBatchBeginTextured);
  CallRecorder& vertex = Double(slots::ImmediateBatchVertexTransformed);
  CallRecorder& finish = Double(slots::ImmediateBatchFinish);
  CallRecorder& matrix = Double(slots::MatrixFromEulerAnglesTranslated);
  DoubleReturning(slots::CurrentPlayerWord4484, 0x7FE03000);
  DoubleReturning(slots::CurrentPlayerWord4496, 0x7FE03100);
  WriteU32(kDebrisTexturePair, 0xAAAA0000);
  Call(slots::DrawParticles);
  EXPECT_EQ(begin.count(), 0u);  // nothing live, no batch

  for (uint32_t i : {3u, 7u, 42u}) Live(i, 1);
  Call(slots::DrawParticles);
  ASSERT_EQ(begin.count(), 1u);
  EXPECT_EQ(begin.last().r[0], 0xAAAA0000u);
  EXPECT_EQ(begin.last().r[1], 0x7FE03000u);
  EXPECT_EQ(begin.last().r[3], 6u);
  EXPECT_EQ(finish.count(), 1u);
  ASSERT_EQ(vertex.count(), 18u);
  const uint32_t p7 = ReadU32(kDebrisParticles) + 164 * 7;
  EXPECT_EQ(matrix.calls[1].r[0], p7 + 4);   // translated to the position
  EXPECT_EQ(matrix.calls[1].r[1], p7 + 16);  // turned by the angles
  const std::vector<uint32_t> corners = {0, 1, 2, 0, 2, 3};
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(vertex.calls[6 + k].r[1], p7 + 52 + 28 * corners[k]);
}

}  // namespace
