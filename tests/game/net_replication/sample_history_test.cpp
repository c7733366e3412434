// The sample history: keys in unsigned order with the counter's wrap, the
// playback clock and its spare-delay adjustment, growth of the arrays.
#include "game/net_replication/motion_bench.h"

namespace tb::test {
namespace {

// One history per test, made by its own constructor. The playback time is the current time plus
// playback_offset, so a test that wants playback at time t sets the offset to t minus now.
class SampleHistoryTest : public MotionBench {
 protected:
  void SetUp() override {
    MotionBench::SetUp();
    h_ = Alloc(sizeof(SampleHistory));
    Call(slots::SampleHistoryConstruct, {h_});
  }
  SampleHistory& H() { return View<SampleHistory>(base(), h_); }
  uint32_t Add(uint32_t key) { return Call(slots::SampleHistoryAdd, {h_, Sample(key)}).u32(); }
  int32_t Index(rex::GuestFunctionSlot& s) { return Call(s, {h_}).s32(); }
  // The index counts in unsigned key order, not in order of arrival. A sample keeps its key 4
  // bytes from its start.
  uint32_t KeyAt(int32_t i) { return ReadU32(Call(slots::SampleHistoryValueAt, {h_, static_cast<uint32_t>(i)}).u32() + 4); }
  // from key, to key (0 none), fraction, at-newest.
  struct Bracket {
    uint32_t from, to;
    float fraction;
    uint8_t newest;
  };
  // Collects the four results from consecutive words. A sample pointer of 0 becomes key 0, so
  // tests that look for a missing neighbour avoid 0 as a real key.
  Bracket Interpolate() {
    const uint32_t out = kScratch;
    Call(slots::SampleHistoryInterpolate, {h_, out, out + 4, out + 8, out + 12});
    const uint32_t a = ReadU32(out), b = ReadU32(out + 4);
    return {a ? ReadU32(a + 4) : 0, b ? ReadU32(b + 4) : 0, ReadF32(out + 8), ReadU8(out + 12)};
  }
  uint32_t h_ = 0;
};

// A key that is present is its own floor and ceiling. Where there is no neighbour the result is
// -1: below 100 for the floor, above 300 for the ceiling.
TEST_F(SampleHistoryTest, FloorAndCeilFindTheNeighboursOfAKey) {
  for (uint32_t k : {100u, 200u, 300u}) ASSERT_EQ(Add(k), 1u);
  const uint32_t map = h_ + offsetof(SampleHistory, map);
  struct Case {
    uint32_t key;
    int32_t floor, ceil;
  } cases[] = {{99, -1, 0}, {100, 0, 0}, {101, 0, 1}, {250, 1, 2}, {300, 2, 2}, {301, 2, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(slots::SampleMapFindFloor, {map, c.key}).s32(), c.floor) << c.key;
    EXPECT_EQ(Call(slots::SampleMapFindCeil, {map, c.key}).s32(), c.ceil) << c.key;
  }
  EXPECT_EQ(Call(slots::SampleMapFindFloor, {map + 0x100000, 5}).s32(), -1);  // an empty map
}

TEST_F(SampleHistoryTest, TheMapKeepsKeysAndValuesInTheTwoArraysItWasGiven) {
  // The start of guest memory is saved before any sample is added, so that a write through a null
  // array pointer would be noticed.
  const std::vector<uint8_t> page0(rex::GuestToHost(base(), 0), rex::GuestToHost(base(), 0) + 64);
  ASSERT_NE(H().map.keys, 0u);
  ASSERT_NE(H().map.values, 0u);
  EXPECT_NE(H().map.keys, H().map.values);
  for (uint32_t k : {100u, 200u}) Add(k);
  EXPECT_EQ(ReadU32(H().map.keys), 100u);
  EXPECT_EQ(ReadU32(H().map.keys + 4), 200u);
  EXPECT_TRUE(std::equal(page0.begin(), page0.end(), rex::GuestToHost(base(), 0))) << "nothing at address 0";
}

// At 250 playback is halfway from 200 to 300. At exactly 300 it stands on the newest sample, so
// there is nothing to move towards and the second sample is missing.
TEST_F(SampleHistoryTest, PlaybackBetweenTwoSamplesGivesTheirFraction) {
  for (uint32_t k : {100u, 200u, 300u}) Add(k);
  H().playback_offset = static_cast<int32_t>(250 - now());
  const Bracket b = Interpolate();
  EXPECT_EQ(b.from, 200u);
  EXPECT_EQ(b.to, 300u);
  EXPECT_FLOAT_EQ(b.fraction, 0.5f);
  EXPECT_EQ(b.newest, 0);
  H().playback_offset = static_cast<int32_t>(300 - now());
  EXPECT_EQ(Interpolate().newest, 1);
  EXPECT_EQ(Interpolate().to, 0u);
}

// In unsigned order 0x10 comes first, yet it is the newest because the counter has passed zero.
// From 0xFFFFFFF0 to 0x10 is 32 ms, and playback at 8 has covered 24 of them.
TEST_F(SampleHistoryTest, WrappedKeysOrderNewestAndOldestAcrossTheWrap) {
  for (uint32_t k : {0xFFFFFF00u, 0xFFFFFFF0u, 0x10u}) Add(k);
  EXPECT_EQ(KeyAt(Index(slots::SampleHistoryNewestIndex)), 0x10u);
  EXPECT_EQ(KeyAt(Index(slots::SampleHistoryOldestIndex)), 0xFFFFFF00u);
  H().playback_offset = static_cast<int32_t>(8u - now());
  const Bracket b = Interpolate();
  EXPECT_EQ(b.from, 0xFFFFFFF0u);
  EXPECT_EQ(b.to, 0x10u);
  EXPECT_FLOAT_EQ(b.fraction, 24.0f / 32.0f);
  // Below every key counts as past the largest ones.
  Call(slots::SampleMapRemoveAt, {h_ + uint32_t{offsetof(SampleHistory, map)}, 0});
  H().playback_offset = static_cast<int32_t>(5u - now());
  EXPECT_EQ(Interpolate().from, 0xFFFFFFF0u);
}

// The arrays start with room for 128. A duplicate is refused before any growth, and the 129th
// sample takes the capacity to 160 with the earlier keys still in place.
TEST_F(SampleHistoryTest, ADuplicateKeyIsRefusedAndTheArraysGrowBy32) {
  for (uint32_t k = 1; k <= 128; ++k) ASSERT_EQ(Add(k * 10), 1u);
  EXPECT_EQ(H().map.capacity, 128);
  EXPECT_EQ(Add(50), 0u);
  EXPECT_EQ(H().map.count, 128);
  EXPECT_EQ(Add(5000), 1u);
  EXPECT_EQ(H().map.capacity, 160);
  for (int32_t i = 0; i < 129; ++i) ASSERT_EQ(KeyAt(i), i < 128 ? 10u * (i + 1) : 5000u);
}

TEST_F(SampleHistoryTest, ASampleTheArraysCannotGrowForIsRefused) {
  for (uint32_t k = 1; k <= 128; ++k) Add(k);
  // Allocation fails only from here on, after the first 128 samples have filled the arrays, so the
  // failure meets the growth alone. The refused sample must leave count, capacity and the last key
  // as they were.
  Double(slots::GameAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  EXPECT_EQ(Add(1000), 0u);
  EXPECT_EQ(H().map.count, 128);
  EXPECT_EQ(H().map.capacity, 128);
  EXPECT_EQ(KeyAt(127), 128u);
}

// The ring holds 90 arrivals. The 91st puts the tail back at slot 0, where the oldest was, and the
// head moves on to 1.
TEST_F(SampleHistoryTest, The91stArrivalOverwritesTheOldestRingEntry) {
  for (uint32_t k = 1; k <= 90; ++k) Add(k);
  EXPECT_EQ(H().ring_head, 0);
  EXPECT_EQ(H().ring_tail, 89);
  Add(91);
  EXPECT_EQ(H().ring_tail, 0);
  EXPECT_EQ(H().ring_head, 1);
  // An older sample is not the newest and leaves the ring alone.
  Add(0);
  EXPECT_EQ(H().ring_tail, 0);
}

// The first advance sets the offset to the newest key less the time, 900 - 1000 = -100. Later ones
// compare the offset with the recorded lags: a lag of -99 leaves 1 ms to spare, so the step is 1
// and not 2; a lag of -150 leaves none and the step stays 0.
TEST_F(SampleHistoryTest, AdvanceAnchorsOnTheNewestThenCatchesUpWithinTheSpareDelay) {
  Now(1000);
  Add(900);
  Call(slots::SampleHistoryAdvance, {h_});
  EXPECT_EQ(H().started, 1);
  EXPECT_EQ(H().playback_offset, -100);  // anchored on the newest sample
  Add(1000);
  // Playback 100 ms behind; the step is at most 2 ms a frame (120 ms a
  // second at 60 Hz, plus the rounding) and never more than the spare delay.
  struct Case {
    int32_t lag, step;
  } cases[] = {{0, 2}, {-99, 1}, {-100, 0}, {-150, 0}};
  for (const Case& c : cases) {
    H().lag_ring[0] = c.lag;
    H().lag_ring[1] = c.lag;
    H().playback_offset = -100;
    H().offset_step = 0;
    Call(slots::SampleHistoryAdvance, {h_});
    EXPECT_EQ(H().offset_step, c.step) << c.lag;
  }
  Call(slots::SampleHistoryAdvance, {h_});
  // With a step of 0 the offset stands still. Playback is at 900, exactly on the first sample,
  // which is still needed and so is kept.
  EXPECT_EQ(H().playback_offset, -100);
  EXPECT_EQ(H().map.count, 2);
}

TEST_F(SampleHistoryTest, ArrivalsOlderThan5000MsLeaveTheOffset) {
  Now(1000);
  Add(500);
  Call(slots::SampleHistoryAdvance, {h_});
  Add(1000);
  H().lag_ring[0] = 0;
  H().lag_ring[1] = 0;
  struct Case {
    uint32_t now;
    int32_t step;
  } cases[] = {{6000, 0}, {5999, 2}};  // arrivals 5000 ms ago no longer count
  for (const Case& c : cases) {
    Now(c.now);
    // Playback is held at 700 in both cases, between the samples at 500 and 1000, so neither is
    // dropped and only the age of the arrivals differs.
    H().playback_offset = static_cast<int32_t>(700 - c.now);
    H().offset_step = 0;
    Call(slots::SampleHistoryAdvance, {h_});
    EXPECT_EQ(H().offset_step, c.step) << c.now;
  }
}

TEST_F(SampleHistoryTest, PassedSamplesGoBackOldestFirstAcrossTheWrap) {
  for (uint32_t k : {0xFFFFFF00u, 0xFFFFFFF0u, 0x10u, 0x20u}) Add(k);
  Now(0x18);
  // Marked as started so that the advance doesn't anchor on the newest sample and replace the
  // offset set below.
  H().started = 1;
  H().playback_offset = 0;  // playback at 0x18: between 0x10 and 0x20
  // The two samples before the wrap go, although they have the highest indexes. Removing from
  // index 0 would take 0x10, which playback still needs as its starting sample.
  Call(slots::SampleHistoryAdvance, {h_});
  ASSERT_EQ(H().map.count, 2);
  EXPECT_EQ(KeyAt(0), 0x10u);
  EXPECT_EQ(KeyAt(1), 0x20u);
}

// An empty history has reached nothing, not even time 0. Otherwise the sample at or before
// playback decides, not the clock: with playback at 150 that sample is 100, so 101 is not reached.
TEST_F(SampleHistoryTest, ReachedComparesThePlaybackSampleWithATime) {
  EXPECT_EQ(Call(slots::SampleHistoryReached, {h_, 0}).u32(), 0u);
  Add(100);
  Add(200);
  H().playback_offset = static_cast<int32_t>(150 - now());
  EXPECT_EQ(Call(slots::SampleHistoryReached, {h_, 100}).u32(), 1u);
  EXPECT_EQ(Call(slots::SampleHistoryReached, {h_, 101}).u32(), 0u);
}

}  // namespace
}  // namespace tb::test
