// Glass: the shard ring of a stage, a pane cut into shards, and the shards'
// flight and drawing.
#include <deque>

#include "consolelib/crt.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "effects/effect_things.h"
#include "effects/glass.h"
#include "game/effects/effects_bench.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;

constexpr uint32_t kPane = 0x7FE07000;  // position, then rows A, B, C
constexpr uint32_t kTextureA = 0x7FE07100;

// Adds a scripted random source, a ring built by the real setup call and a unit pane to the bench.
// Shards are read and changed directly in guest memory, where the called code finds them.
class GlassTest : public tb::test::EffectsBench {
 protected:
  void SetUp() override {
    EffectsBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kConst3764, -100.0f);
    WriteF32(kConst3768, 100.0f);
    WriteF32(kDebrisDown, 1.0f);
    WriteF32(kDebrisDownBias, 0.0f);
    WriteF32(kImageThree, 3.0f);
    WriteF32(kConstAA0, 1.0f);
    printed_ = &Double(slots::CrtDebugPrint);
    // An empty queue answers 0, so random terms drop out and the tests can compare exact values.
    // Calls are counted either way.
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      ++random_calls_;
      c.r3.u64 = randoms_.empty() ? 0 : randoms_.front();
      if (!randoms_.empty()) randoms_.pop_front();
    });
  }

  // A failed ASSERT leaves this helper alone, not the test that called it. The default stage 3
  // gives the ring its full size for the number of players.
  void Ring(uint32_t players, int32_t stage = 3) {
    DoubleReturning(slots::CountPlayers, players);
    DoubleReturning(slots::GameWordE704, static_cast<uint32_t>(stage));
    ASSERT_FALSE(Call(slots::SetUpGlassShardPool).stopped);
  }
  // The ring's address is read anew on each call, so after another Ring this finds the new
  // records, while a reference taken earlier still points at the old place. The index is not
  // checked against the count.
  GlassShardRecord& Shard(uint32_t i) {
    return View<GlassShardRecord>(base(), ReadU32(kGlassShards) + sizeof(GlassShardRecord) * i);
  }
  int32_t Count() const { return static_cast<int32_t>(ReadU32(kGlassShardCount)); }

  // A pane at (1, 2, 3) with unit rows along x and y, facing z.
  void Pane() {
    const float rows[12] = {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (uint32_t i = 0; i < 12; ++i) WriteF32(kPane + 4 * i, rows[i]);
  }
  tb::test::CallResult Shatter(float x0, float x1, float y0, float y1) {
    // The addresses are the pane's position and its rows A, B and C, 12 bytes apart. x0 to x1 is
    // the extent along A, y0 to y1 the extent along B.
    return Call(slots::GlassPaneShatter, {kPane, kPane + 12, kPane + 24, kPane + 36}, {x0, x1, y0, y1, -1, 1});
  }

  std::deque<uint32_t> randoms_;
  uint32_t random_calls_ = 0;
  CallRecorder* printed_ = nullptr;
};

TEST_F(GlassTest, RingSizeFollowsPlayersAndHalvesOnTwoStages) {
  struct Case {
    uint32_t players;
    int32_t stage, count;
  };
  // 200 records are shared among the players, and stages 29 and 30 halve the share: three players
  // on stage 29 get 200 / 3 = 66, then 33.
  for (const Case& c : {Case{1, 3, 200}, Case{4, 3, 50}, Case{3, 29, 33}, Case{2, 30, 50}, Case{0, 3, 0}}) {
    Ring(c.players, c.stage);
    EXPECT_EQ(Count(), c.count) << c.players << " " << c.stage;
    EXPECT_EQ(ReadU32(kGlassShardNext), 0u);
    // The size is rounded up to a multiple of 16. Only the ring of 33 shows it: 33 x 136 = 4488
    // becomes 4496.
    EXPECT_EQ(printed_->last().r[1], (static_cast<uint32_t>(c.count) * 136 + 15) & ~15u);
    for (int32_t i = 0; i < c.count; ++i) ASSERT_EQ(Shard(static_cast<uint32_t>(i)).age, 0);
  }
}

TEST_F(GlassTest, EveryRecordOfANewRingStartsFreeWhateverThePoolHeldAndTheWordPastItIsKept) {
  // The pool does not clear: 50 records and the word after them hold garbage.
  const uint32_t at = next_block_;
  for (uint32_t i = 0; i < 50 * 136 + 4; i += 4) WriteU32(at + i, 0xA5A5A5A5);
  Ring(4);
  ASSERT_EQ(ReadU32(kGlassShards), at);
  ASSERT_EQ(Count(), 50);
  for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(Shard(i).age, 0) << i;
  // 50 x 136 = 6800 is already a multiple of 16, so this word is the first one past the block. A
  // clearing loop that ran one record too far would change it.
  EXPECT_EQ(ReadU32(at + 50 * 136), 0xA5A5A5A5u);
}

TEST_F(GlassTest, ARingThePoolCannotGiveHoldsNoShardsAndNothingIsWrittenAtAddressZero) {
  // Where 200 records of a ring at address 0 would lie.
  constexpr uint32_t kSpan = 200 * 136;
  // Address 0 can be written on this bench, so a write through a null ring would not stop the
  // call. The pattern makes such a write visible.
  for (uint32_t i = 0; i < kSpan; i += 4) WriteU32(i, 0xA5A5A5A5);
  DoubleReturning(slots::PoolAllocRaw, 0);
  Ring(1);
  EXPECT_EQ(ReadU32(kGlassShards), 0u);
  EXPECT_EQ(Count(), 0);
  for (uint32_t i = 0; i < kSpan; i += 4) ASSERT_EQ(ReadU32(i), 0xA5A5A5A5u) << i;
  Call(slots::SpawnGlassShard, {kPoint}, {0.0, 1.0});
  EXPECT_EQ(random_calls_, 0u);
}

TEST_F(GlassTest, SpawnFillsTheNextRecordAndWrapsOverALiveOne) {
  Ring(4);  // 50 records
  // Starting at the last record makes a single spawn show the wrap: the next index goes from 49 to
  // 0.
  WriteU32(kGlassShardNext, 49);
  WritePoint(kPoint, 1.0f, 2.0f, 3.0f);
  Call(slots::SpawnGlassShard, {kPoint}, {0.5, 2.0});
  EXPECT_EQ(random_calls_, 26u);
  const auto& s = Shard(49);
  EXPECT_EQ(s.age, 1);
  EXPECT_FLOAT_EQ(s.position[1], 2.0f);
  EXPECT_FLOAT_EQ(s.angles[0], 0.5f);
  EXPECT_FLOAT_EQ(s.corners[0].x, 2.0f);  // (0 x E + 1) x size
  EXPECT_EQ(s.corners[1].green, 251);
  EXPECT_EQ(s.corners[2].red, 251);
  EXPECT_EQ(ReadU32(kGlassShardNext), 0u);

  // A live shard does not hold its slot. When the ring comes round, the oldest place is reused and
  // its age starts again at 1.
  Shard(0).age = 7;
  Call(slots::SpawnGlassShard, {kPoint}, {0.0, 40000.0});
  EXPECT_EQ(Shard(0).age, 1);
  // Sizes from 32768 up turn negative: 40000 - 65536 = -25536.
  EXPECT_FLOAT_EQ(Shard(0).corners[0].x, -25536.0f);  // 40000 through 16 bits
  EXPECT_EQ(ReadU32(kGlassShardNext), 1u);
}

TEST_F(GlassTest, SpawnIntoAnEmptyRingDoesNothing) {
  Ring(0);
  EXPECT_FALSE(Call(slots::SpawnGlassShard, {kPoint}, {0.0, 1.0}).stopped);
  EXPECT_EQ(random_calls_, 0u);
}

TEST_F(GlassTest, UpdateMovesSpinsAgesAndFrees) {
  Ring(1);
  auto& s = Shard(0);
  s.age = 1;
  s.position[0] = 0.0f;
  s.position[1] = 10.0f;
  s.velocity[0] = 1.0f;
  s.velocity[1] = 2.0f;
  s.spin[2] = 0.5f;
  WriteU32(kFrameStep, 0);
  Call(slots::UpdateGlassShards);
  EXPECT_EQ(s.age, 1);
  EXPECT_FLOAT_EQ(s.position[1], 10.0f);

  WriteU32(kFrameStep, 2);  // gravity 0.05 a tick
  // Each tick moves the shard by its current speed and then takes off gravity. The height gains
  // 2.0 and then 1.95, and the speed ends at 2 - 2 x 0.05 = 1.9. Age and spin advance by the same
  // two ticks.
  Call(slots::UpdateGlassShards);
  EXPECT_EQ(s.age, 3);
  EXPECT_FLOAT_EQ(s.position[0], 2.0f);
  EXPECT_FLOAT_EQ(s.angles[2], 1.0f);
  EXPECT_FLOAT_EQ(s.position[1], 10.0f + 2.0f + 1.95f);
  EXPECT_FLOAT_EQ(s.velocity[1], 1.9f);

  // Frames of 15 steps or more take the image's step (15 here).
  WriteU32(kFrameStep, 40);
  // 134 + 15 = 149 is one short of the limit, so the shard survives this frame and is freed by the
  // next.
  s.age = 134;
  Call(slots::UpdateGlassShards);
  EXPECT_EQ(s.age, 149);
  Call(slots::UpdateGlassShards);
  EXPECT_EQ(s.age, 0);  // reached 150

  // Leaving the height band after the steps frees it too.
  s.age = 1;
  // The two ticks add 1.0 and 0.95, so the shard ends at 100.95, above the 100 set in SetUp. Its
  // age is only 3 by then, so age cannot be what frees it.
  s.position[1] = 99.0f;
  s.velocity[1] = 1.0f;
  WriteU32(kFrameStep, 2);
  Call(slots::UpdateGlassShards);
  EXPECT_EQ(s.age, 0);
}

TEST_F(GlassTest, DrawBatchesTheLiveShardsOnly) {
  Ring(1);
  CallRecorder& begun = Double(slots::ImmediateBatchBeginTextured);
  CallRecorder& vertices = Double(slots::ImmediateBatchVertexTransformed);
  CallRecorder& finished = Double(slots::ImmediateBatchFinish);
  WriteU32(kGlassShardTextures, kTextureA);
  DoubleReturning(slots::CurrentPlayerWord4476, 0x7FE07200);
  DoubleReturning(slots::CurrentPlayerWord4496, 0x7FE07300);
  const uint32_t player = 0x7FE08000;
  WriteU32(kCurrentPlayerWord, player);
  Call(slots::DrawGlassShards);
  // With no live shard the batch is not even begun.
  EXPECT_EQ(begun.count(), 0u);

  Shard(3).age = 5;
  Shard(7).age = 5;
  Call(slots::DrawGlassShards);
  ASSERT_EQ(begun.count(), 1u);
  EXPECT_EQ(begun.last().r[0], kTextureA);
  EXPECT_EQ(begun.last().r[3], 2u);
  EXPECT_EQ(vertices.count(), 6u);
  // Call 3 is the first vertex of the second live shard, as each shard takes three. It points at
  // the corners, 52 bytes into record 7.
  EXPECT_EQ(vertices.calls[3].r[1], ReadU32(kGlassShards) + 136 * 7 + 52);
  EXPECT_EQ(finished.count(), 1u);

  // Each shard's matrix is placed relative to the player's point (+184).
  std::vector<float> translations;
  Double(slots::ImmediateBatchVertexTransformed, [&translations](PPCContext& c, uint8_t* b) {
    // The translation is at +48 in the matrix and is read during the call, since the recorder
    // keeps the registers but not the memory they point to.
    for (uint32_t n = 0; n < 3; ++n) translations.push_back(rex::LoadF32(b, c.r3.u32 + 48 + 4 * n));
  });
  const float point[3] = {10, 20, 30}, at[3] = {1, 2, 3};
  for (uint32_t n = 0; n < 3; ++n) {
    WriteF32(player + 184 + 4 * n, point[n]);
    WriteF32(ReadU32(kGlassShards) + 136 * 3 + 4 + 4 * n, at[n]);
  }
  // With shard 7 free, one shard remains: three vertices with three values each give the nine
  // below. The first is 1 - 10 = -9.
  Shard(7).age = 0;
  Call(slots::DrawGlassShards);
  ASSERT_EQ(translations.size(), 9u);
  EXPECT_EQ(std::vector<float>(translations.begin(), translations.begin() + 3), (std::vector<float>{-9, -18, -27}));
}

class GlassPaneTest : public GlassTest {
 protected:
  void SetUp() override {
    GlassTest::SetUp();
    Pane();
    // The spawner is doubled so that the pane's cutting is tested alone. Each point is passed by
    // address and is copied during the call.
    spawned_ = &Double(slots::SpawnGlassShard, [this](PPCContext& c, uint8_t* b) {
      positions_.push_back({LoadF32(b, c.r3.u32), LoadF32(b, c.r3.u32 + 4), LoadF32(b, c.r3.u32 + 8)});
    });
  }
  struct P3 {
    float x, y, z;
  };
  std::vector<P3> positions_;
  CallRecorder* spawned_ = nullptr;
};

TEST_F(GlassPaneTest, PaneTheSizeOfTheRingGivesUnitCells) {
  Ring(1);  // 200: half 100, edge sqrt 2, cells of 1
  // The area 20 x 10 = 200 over half the ring, 100, gives 2. The edge is its root, 1.41, cut to a
  // cell of 1, so the pane yields 20 x 10 = 200 shards.
  ASSERT_FALSE(Shatter(0.0f, 20.0f, 0.0f, 10.0f).stopped);
  ASSERT_EQ(sounds_->count(), 1u);
  EXPECT_EQ(sounds_->last().r[1], 71u);
  EXPECT_EQ(placed_->count(), 1u);
  ASSERT_EQ(spawned_->count(), 200u);
  // Row by row: the second shard is one cell along A.
  EXPECT_FLOAT_EQ(positions_[0].x, 1.0f);
  EXPECT_FLOAT_EQ(positions_[1].x, 2.0f);
  EXPECT_FLOAT_EQ(positions_[20].y, 3.0f);
  // Two draws a shard belong to the cutting itself, because the doubled spawner makes none of its
  // own.
  EXPECT_EQ(random_calls_, 400u);
  EXPECT_NEAR(spawned_->last().f[1], 0.05 * std::sqrt(2.0), 1e-6);  // random 0: c1 x edge
}

TEST_F(GlassPaneTest, PanesThatMakeNoShardsStillSound) {
  struct Case {
    uint32_t players;
    float x1, y1;
  };
  // No width; a pane below half the ring (cells of 0 would never end); a
  // ring of fewer than two records is set up by hand.
  for (const Case& c : {Case{1, 0.0f, 10.0f}, Case{1, 4.0f, 5.0f}, Case{1, 20.0f, 10.0f}}) {
    Ring(c.players);
    // Half of a one-record ring is 0, which must not be divided by. In the case before, 4 x 5 = 20
    // over 100 gives an edge of 0.45, which cuts to a cell of 0.
    if (c.x1 == 20.0f) WriteU32(kGlassShardCount, 1);
    sounds_->calls.clear();
    ASSERT_FALSE(Shatter(0.0f, c.x1, 0.0f, c.y1).stopped);
    EXPECT_EQ(sounds_->count(), 1u);
    EXPECT_EQ(spawned_->count(), 0u) << c.x1 << " " << c.y1;
  }
}

TEST_F(GlassPaneTest, NoSoundSlotStillBreaksThePane) {
  Ring(1);
  DoubleReturning(slots::PlaySoundEffect, 0);
  Shatter(0.0f, 20.0f, 0.0f, 10.0f);
  EXPECT_EQ(placed_->count(), 0u);
  EXPECT_EQ(spawned_->count(), 200u);
}

}  // namespace

namespace {

// The pane's cells land in the ring through the real spawner.
TEST_F(GlassTest, ShatterFillsTheRingThroughTheSpawner) {
  Ring(1);
  Pane();
  ASSERT_FALSE(Call(slots::GlassPaneShatter, {kPane, kPane + 12, kPane + 24, kPane + 36}, {0.0, 20.0, 0.0, 10.0, -1, 1})
                   .stopped);
  EXPECT_EQ(ReadU32(kGlassShardNext), 0u);  // 200 shards wrapped the 200 records once
  // An index of 0 would also be seen if nothing had been spawned, so the ages of the first and
  // last records prove that the ring was filled.
  EXPECT_EQ(Shard(0).age, 1);
  EXPECT_EQ(Shard(199).age, 1);
  // With 20 cells to a row, shard 21 is the second cell of the second row: one step from the
  // pane's corner (1, 2, 3) along both A and B.
  EXPECT_FLOAT_EQ(Shard(21).position[0], 2.0f);
  EXPECT_FLOAT_EQ(Shard(21).position[1], 3.0f);
  EXPECT_FLOAT_EQ(Shard(21).position[2], 3.0f);
}

}  // namespace
