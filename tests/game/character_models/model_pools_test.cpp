#include <vector>

#include "character_models/character_models.h"
#include "tb_pch/math_types.h"
#include "game_pools/pools.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace {

using namespace tb::test;
using rex::PPCContext;

// The stage pool as a bump allocator that records every request.
class ModelPoolsTest : public GuestBench {
 protected:
  static constexpr uint32_t kHeap = 0x40000000;
  static constexpr uint32_t kHeader = 0x82E00000;
  static constexpr uint32_t kTree = 0x82E00100;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(tb::kConstAD8, 1.0f);
    WriteF32(tb::kConstA80, 0.0f);
    WriteF32(tb::kImageMinusOne, -1.0f);
    WriteU32(kHeader, kTree);
    // On entry r3 holds the size and r4 the pool; r3 returns the block. The next address moves up
    // in 16-byte steps, so 20 bytes advance it by 32, but the size is recorded as asked.
    Double(tb::slots::PoolAllocRaw, [this](PPCContext& ctx, uint8_t*) {
      const uint32_t at = next_;
      requests.push_back({ctx.r3.u32, ctx.r4.u32, at});
      next_ += (ctx.r3.u32 + 15) & ~15u;
      ctx.r3.u64 = at;
    });
    // The fill is replaced by a recorder, so nothing has to be laid out at kTree; only its
    // arguments can be checked.
    init_states = &Double(tb::slots::ModelInitNodeStates);
  }

  void SetWords(int16_t words) { WriteU16(kHeader + 20, static_cast<uint16_t>(words)); }
  uint32_t Record(uint32_t i) const { return ReadU32(tb::kModelRecordPool) + 32 * i; }
  // Entries lie 188 bytes apart, although the pool requests 192 for each.
  uint32_t Animated(uint32_t i) const { return ReadU32(tb::kAnimatedModelPool) + 188 * i; }
  uint32_t AllocRecord() { return Call(tb::slots::AllocModelRecord, {kHeader}).u32(); }
  uint32_t AllocAnimated() { return Call(tb::slots::AllocAnimatedModel, {kHeader}).u32(); }
  void Phase(uint32_t v) { Call(tb::slots::SetModelSetupPhase, {v}); }

  struct Request {
    uint32_t size, pool, block;
  };
  std::vector<Request> requests;
  CallRecorder* init_states = nullptr;

 private:
  uint32_t next_ = kHeap;
};

TEST_F(ModelPoolsTest, PoolsReserveEntriesWithBuffers) {
  Call(tb::slots::AllocModelRecordPool, {0});
  EXPECT_EQ(ReadU32(tb::kModelRecordPoolCount), 30u);
  for (uint32_t i = 0; i < 30; ++i) {
    EXPECT_EQ(ReadU32(Record(i) + 8), 0u);
    EXPECT_NE(ReadU32(Record(i) + 16), 0u);
    EXPECT_EQ(ReadU16(Record(i) + 2), 20);
  }
  requests.clear();
  Call(tb::slots::AllocAnimatedModelPool, {2});
  EXPECT_EQ(ReadU32(tb::kAnimatedModelPoolCount), 12u);
  // One request for the entries and ten for buffers: the argument 2 adds two entries without a
  // buffer ahead of the ten reserved ones. Each buffer is 560 bytes, 4 x 140 words.
  ASSERT_EQ(requests.size(), 11u);
  EXPECT_EQ(requests[0].size, 192u * 12);
  EXPECT_EQ(requests[0].pool, 1u);
  EXPECT_EQ(requests[1].size, 560u);
  EXPECT_EQ(ReadU32(Animated(1) + 16), 0u);
  EXPECT_NE(ReadU32(Animated(2) + 16), 0u);
  EXPECT_EQ(ReadU16(Animated(11) + 2), 140);

  Call(tb::slots::ResetModelPoolWords);
  EXPECT_EQ(ReadU32(tb::kModelRecordPoolCount), 0u);
  EXPECT_EQ(ReadU32(tb::kAnimatedModelPoolCount), 0u);
}

TEST_F(ModelPoolsTest, SetUpTakesUnreservedEntriesAndGivesExactBuffers) {
  Call(tb::slots::AllocModelRecordPool, {1});
  Phase(1);
  SetWords(5);
  requests.clear();
  const uint32_t r = AllocRecord();
  EXPECT_EQ(r, Record(0));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].size, 32u);  // 4 x 5 + 15 rounded down to 16
  EXPECT_EQ(ReadU32(r + 16), requests[0].block);
  // Entry 1's reserved buffer of 20 words would hold these 5, yet set-up leaves it alone. The
  // capacity then becomes the 5 words needed, not the 8 that 32 bytes could hold.
  EXPECT_NE(ReadU32(r + 16), ReadU32(Record(1) + 16));
  EXPECT_EQ(ReadU16(r + 2), 5);
  EXPECT_EQ(ReadU32(r + 8), kHeader);
  EXPECT_FLOAT_EQ(ReadF32(r + 20), 1.0f);
  ASSERT_EQ(init_states->count(), 1u);
  EXPECT_EQ(init_states->last().r[0], r);
  EXPECT_EQ(init_states->last().r[1], kTree);

  // Every unreserved entry taken: a fresh record outside the pool, no buffer for 0 words.
  SetWords(0);
  requests.clear();
  const uint32_t fresh = AllocRecord();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].size, 32u);
  EXPECT_GE(fresh, kHeap);
  EXPECT_EQ(ReadU32(fresh + 16), 0u);
  // With no buffer the capacity is 0xFFFF, which is -1 as a signed halfword.
  EXPECT_EQ(ReadU16(fresh + 2), 0xFFFF);
}

TEST_F(ModelPoolsTest, RunningStageOnlyHandsOutFittingEntries) {
  Call(tb::slots::AllocModelRecordPool, {1});
  Phase(0);
  SetWords(0);
  EXPECT_EQ(AllocRecord(), Record(0));  // no state: the unreserved entry will do
  // Exactly the reserved capacity, so the limit is inclusive.
  SetWords(20);
  const uint32_t reserved = AllocRecord();
  EXPECT_EQ(reserved, Record(1));
  EXPECT_EQ(ReadU16(reserved + 2), 20);
  // An entry counts as free while its header word is 0, so clearing it makes the same entry the
  // first match again.
  Call(tb::slots::ModelRecordClearHeader, {reserved});
  EXPECT_EQ(AllocRecord(), reserved);
  {
    LogCapture log;
    SetWords(21);
    EXPECT_EQ(AllocRecord(), 0u);
    EXPECT_TRUE(log.Contains("21 state words"));
  }
  // Counted from the pool's creation, as the list is never cleared here: one block of entries and
  // 30 buffers.
  EXPECT_EQ(requests.size(), 31u) << "nothing allocated while the stage runs";
}

TEST_F(ModelPoolsTest, AnimatedModelsComeFromTheirPoolWithInitialPlayback) {
  Call(tb::slots::AllocAnimatedModelPool, {1});
  Phase(0);
  SetWords(27);
  // Entry 0 has no buffer and is skipped; the first reserved entry fits.
  const uint32_t m = AllocAnimated();
  EXPECT_EQ(m, Animated(1));
  // The reserved capacity stays 140 though only 27 words are needed.
  EXPECT_EQ(ReadU16(m + 2), 140);
  for (uint32_t at : {64u, 112u, 164u, 184u, 20u}) EXPECT_FLOAT_EQ(ReadF32(m + at), 1.0f) << at;
  for (uint32_t at : {60u, 108u}) EXPECT_FLOAT_EQ(ReadF32(m + at), -1.0f) << at;
  for (uint32_t at : {32u, 84u, 152u, 156u, 160u, 44u, 76u, 92u, 124u, 132u, 136u, 176u})
    EXPECT_EQ(ReadU32(m + at), 0u) << at;
  SetWords(141);
  {
    LogCapture log;
    EXPECT_EQ(AllocAnimated(), 0u);
    EXPECT_TRUE(log.Contains("141 state words"));
  }

  // A pool of 10 or fewer: set-up allocates a fresh 192-byte record each time.
  Call(tb::slots::AllocAnimatedModelPool, {0});
  Phase(1);
  SetWords(27);
  requests.clear();
  const uint32_t fresh = AllocAnimated();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].size, 192u);
  EXPECT_EQ(requests[1].size, 112u);  // 27 words, rounded to 16 bytes
  EXPECT_EQ(ReadU16(fresh + 2), 27);
  EXPECT_EQ(fresh, requests[0].block);
  EXPECT_EQ(ReadU32(fresh + 16), requests[1].block);
}

TEST_F(ModelPoolsTest, FitAndPreparedStateWords) {
  constexpr uint32_t kRec = 0x82E01000;
  struct Case {
    int16_t words;
    uint32_t buffer;
    int16_t capacity;
    // Zero or negative counts fit even without a buffer. Otherwise a buffer must exist, whatever
    // the capacity says, and the capacity, compared as signed, must reach the count: 4 fails for 5
    // words, 5 passes, -1 fails.
    uint32_t fits;
  } cases[] = {
      {0, 0, 0, 1}, {-3, 0, 0, 1}, {5, 0, 100, 0}, {5, 0x1000, 4, 0}, {5, 0x1000, 5, 1}, {5, 0x1000, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    SetWords(c.words);
    WriteU32(kRec + 16, c.buffer);
    WriteU16(kRec + 2, static_cast<uint16_t>(c.capacity));
    EXPECT_EQ(Call(tb::slots::ModelRecordFits, {kRec, kHeader}).u32(), c.fits);
  }
  // The layout's result is cut to 16 bits: 0x1001B leaves 0x1B, which is 27, both returned and
  // stored in the header.
  auto& layout = DoubleReturning(tb::slots::ModelLayoutNodeStates, 0x1001B);
  EXPECT_EQ(Call(tb::slots::ModelPrepareStates, {kHeader}).u32(), 27u);
  EXPECT_EQ(layout.last().r[0], kTree);
  EXPECT_EQ(ReadU16(kHeader + 20), 27);
}

}  // namespace
