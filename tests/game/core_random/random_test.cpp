/*
 * Exercises an R250 random generator whose state lives in guest memory. A draw replaces word i of
 * a 250-word table by its xor with word j, which starts 103 places on, and returns the absolute
 * value. Tests seed a state of their own at kState, or use the default state that InitRandom
 * prepares. RandomInt and SeedRandom work on the state in the thread's TLS slot, or on the default
 * one if the thread has none. TearDown frees the slot, so no test inherits it.
 */
#include "core_random/core_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "consolelib/kernel.h"
#include "rex/thread.h"
#include "support/guest_bench.h"

// A guest thread that draws r4 values with RandomInt into the words at r3.
TB_DECLARE_GUEST(RandomDrawThread, 0)
TB_GUEST_FUNCTION(RandomDrawThread) {
  // Both arguments are copied before the loop, because RandomInt returns its value in r3.
  const uint32_t out = ctx.r3.u32, count = ctx.r4.u32;
  for (uint32_t n = 0; n < count; ++n) {
    TB_CALL(RandomInt);
    tb::Store32(base, out + 4 * n, ctx.r3.u32);
  }
}

namespace {

using tb::R250State;

constexpr uint32_t kState = 0x20000000;  // a state of the test's own
constexpr uint32_t kOuts = 0x20010000;

class RandomTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // Marks the slot as not allocated. TearDown relies on this value to tell whether there is a
    // slot to free.
    WriteU32(tb::kRandomTlsSlot, tb::kNoRandomTlsSlot);
  }
  void TearDown() override {
    // The slot number is in guest memory, so it is read before the base class's TearDown.
    uint32_t slot = ReadU32(tb::kRandomTlsSlot);
    if (slot != tb::kNoRandomTlsSlot) {
      // Clears the entry before the slot is freed, so that the address of a test's state doesn't
      // stay behind in it.
      tb::kernel::KeTlsSetValue(slot, 0);
      tb::kernel::KeTlsFree(slot);
    }
    GuestBench::TearDown();
  }
  // A live view of guest memory, not a copy: a reference taken before a call shows the state after
  // it.
  R250State& State(uint32_t address = kState) { return tb::View<R250State>(base(), address); }
  void Seed(uint32_t seed, uint32_t state = kState) {
    // In a helper ASSERT leaves only the helper. The test goes on after a failed seeding.
    ASSERT_FALSE(Call(tb::slots::R250Seed, {seed, state}).stopped);
  }
  uint32_t Next(uint32_t state = kState) { return Call(tb::slots::R250Next, {state}).u32(); }
};

TEST_F(RandomTest, SeedOneFillsTheKnownTable) {
  Seed(1);
  auto& s = State();
  EXPECT_EQ(s.table[249], 16838u);
  EXPECT_EQ(s.table[0], 0x7A953066u);
  EXPECT_EQ(s.table[3], 0xA911E963u);  // the diagonal's bit 31
  EXPECT_EQ(s.seed, 0x3066A1EFu);
  EXPECT_EQ(s.i, 0u);
  EXPECT_EQ(s.j, 103u);
  // Down the diagonal each word keeps fewer high bits and gets the next bit.
  EXPECT_EQ(s.table[10] >> 30, 1u);
  // Word 3 + 7n has bit 31 - n set and the bits above it clear: 17 is n = 2 and bit 29, 115 is n =
  // 16 and bit 15, 220 is n = 31 and bit 0. This triangle keeps the 32 words linearly independent
  // under xor.
  EXPECT_EQ(s.table[17], 0x3B2D9523u);  // bits 29 down kept, bit 29 set
  EXPECT_EQ(s.table[115], 0x9F74u);     // bits 15 down kept, bit 15 set
  EXPECT_EQ(s.table[220], 1u);
  // The diagonal ends at its 32nd word: the word 7 after it keeps its seeded
  // bits (a 33rd step would clear them all).
  EXPECT_EQ(s.table[227], 0xFCF2500Fu);
  EXPECT_EQ(s.seeded, 0u);  // only InitRandom marks a state seeded
}

TEST_F(RandomTest, DrawsAfterSeedOneFollowTheKnownSequence) {
  Seed(1);
  for (uint32_t expected : {475653098u, 327372637u, 769820874u, 1212601838u, 1434857158u}) {
    EXPECT_EQ(Next(), expected);
  }
  EXPECT_EQ(State().i, 5u);
  EXPECT_EQ(State().j, 108u);
}

TEST_F(RandomTest, DrawTakesTheAbsoluteValueButTheTableKeepsTheWord) {
  // 0x80000000 is its own negative in 32 bits, so it comes back unchanged. In the last row 1 xor
  // 0x80000000 is 0x80000001, whose negative is 0x7FFFFFFF.
  struct Case {
    uint32_t word_i, word_j, result;
  } cases[] = {
      {0x80000000u, 0, 0x80000000u},  // the one result outside 0..0x7FFFFFFF
      {0xFFFFFFFFu, 0, 1},           {0x12345678u, 0x12345678u, 0},
      {0x7FFFFFFFu, 0, 0x7FFFFFFFu}, {0x00000001u, 0x80000000u, 0x7FFFFFFFu},
  };
  for (const Case& c : cases) {
    auto& s = State();
    s.i = 0;
    s.j = 103;
    s.table[0] = c.word_i;
    s.table[103] = c.word_j;
    EXPECT_EQ(Next(), c.result) << std::hex << c.word_i;
    // The table keeps the signed word. Storing the absolute value instead would change all later
    // draws that use it.
    EXPECT_EQ(s.table[0], c.word_i ^ c.word_j);
  }
}

TEST_F(RandomTest, IndicesWrapTogether) {
  Seed(7);
  // j starts at 103, so 146 draws bring it to 249, the last word.
  for (int n = 0; n < 146; ++n) Next();
  auto& s = State();
  ASSERT_EQ(s.i, 146u);
  ASSERT_EQ(s.j, 249u);
  // Taken before the draws, because each draw overwrites the word at i.
  const uint32_t w146 = s.table[146], w147 = s.table[147], w249 = s.table[249], w0 = s.table[0];
  Next();  // the 147th: word 146 with word 249
  EXPECT_EQ(s.table[146], w146 ^ w249);
  EXPECT_EQ(s.j, 0u);
  Next();  // the 148th: word 147 with word 0
  EXPECT_EQ(s.table[147], w147 ^ w0);
  // 146 + 1 + 1 + 102 = 250 draws make one full round and bring both indices back to their start.
  for (int n = 0; n < 102; ++n) Next();
  EXPECT_EQ(s.i, 0u);
  EXPECT_EQ(s.j, 103u);
}

TEST_F(RandomTest, IntAbs) {
  struct Case {
    uint32_t in, out;
  } cases[] = {{0, 0},
               {5, 5},
               {0xFFFFFFFBu, 5},
               {0x80000000u, 0x80000000u},
               {0x7FFFFFFFu, 0x7FFFFFFFu},
               {0x80000001u, 0x7FFFFFFFu}};
  for (const Case& c : cases) EXPECT_EQ(Call(tb::slots::IntAbs, {c.in}).u32(), c.out) << c.in;
}

TEST_F(RandomTest, LockedStatesEnterAndLeaveTheLockInPairs) {
  auto& enters = Double(tb::slots::__imp__RtlEnterCriticalSection);
  auto& leaves = Double(tb::slots::__imp__RtlLeaveCriticalSection);
  struct Case {
    uint8_t locked;
    bool seed;
    // Calls of each kind per operation. An unlocked state makes none. A locked one makes 1 for a
    // draw and 251 for a seeding, one more than the table has words.
    size_t calls;
  } cases[] = {{0, true, 0}, {0, false, 0}, {1, true, 251}, {1, false, 1}};
  for (const Case& c : cases) {
    // The doubles stay in place between cases, so their records are dropped. Each seeding comes
    // before the draw that uses its table.
    enters.calls.clear();
    leaves.calls.clear();
    State().locked = c.locked;
    if (c.seed) {
      Seed(3);
    } else {
      Next();
    }
    EXPECT_EQ(enters.count(), c.calls) << int(c.locked) << c.seed;
    EXPECT_EQ(leaves.count(), c.calls) << int(c.locked) << c.seed;
    for (const auto& call : enters.calls) EXPECT_EQ(call.r[0], tb::kRandomLock);
    for (const auto& call : leaves.calls) EXPECT_EQ(call.r[0], tb::kRandomLock);
  }
  // A locked seeding reaches the same table as an unlocked one.
  constexpr uint32_t kOther = kState + 0x1000;
  State().locked = 1;
  Seed(3);
  Seed(3, kOther);
  // The comparison stops just before `locked`, which was set in one state only.
  EXPECT_EQ(std::memcmp(&State(kOther), &State(), offsetof(R250State, locked)), 0);
}

TEST_F(RandomTest, InitRandomRunsOnce) {
  uint32_t allocated = tb::kNoRandomTlsSlot;
  // The double passes the call on, so the slot is a real one that TearDown can free.
  auto& allocs = Double(tb::slots::__imp__KeTlsAlloc, [&](tb::PPCContext& c, uint8_t*) {
    c.r3.u64 = allocated = tb::kernel::KeTlsAlloc();
  });
  auto& inits = Double(tb::slots::__imp__RtlInitializeCriticalSection);
  ASSERT_FALSE(Call(tb::slots::InitRandom).stopped);
  auto& s = State(tb::kDefaultRandomState);
  EXPECT_EQ(allocs.count(), 1u);
  EXPECT_NE(allocated, tb::kNoRandomTlsSlot);
  EXPECT_EQ(ReadU32(tb::kRandomTlsSlot), allocated);
  ASSERT_EQ(inits.count(), 1u);
  EXPECT_EQ(inits.last().r[0], tb::kRandomLock);
  EXPECT_EQ(s.locked, 1);
  EXPECT_EQ(s.seeded, 1u);
  EXPECT_EQ(s.table[249], 16838u);

  // A second seeding would put i back to 0, so a surviving 17 shows that the state was left alone.
  s.i = 17;
  ASSERT_FALSE(Call(tb::slots::InitRandom).stopped);
  EXPECT_EQ(allocs.count(), 1u);
  EXPECT_EQ(inits.count(), 1u);
  EXPECT_EQ(s.i, 17u);
}

TEST_F(RandomTest, ThreadWithoutStateUsesTheDefaultOne) {
  ASSERT_FALSE(Call(tb::slots::InitRandom).stopped);
  EXPECT_EQ(Call(tb::slots::RandomInt).u32(), 475653098u);
  EXPECT_EQ(State(tb::kDefaultRandomState).i, 1u);

  // InitRandom seeds with 1 as well, so this restarts the same sequence and the first draw
  // repeats.
  ASSERT_FALSE(Call(tb::slots::SeedRandom, {1}).stopped);
  EXPECT_EQ(State(tb::kDefaultRandomState).i, 0u);
  EXPECT_EQ(Call(tb::slots::RandomInt).u32(), 475653098u);
  // The default state's lock is left free.
  auto& lock = tb::View<tb::kernel::CriticalSectionRecord>(base(), tb::kRandomLock);
  // -1 is the count of a critical section that nobody holds.
  EXPECT_EQ(lock.lock_count, -1);
  EXPECT_EQ(lock.owning_thread, 0u);
}

TEST_F(RandomTest, ThreadWithItsOwnStateDrawsFromIt) {
  ASSERT_FALSE(Call(tb::slots::InitRandom).stopped);
  // The slot exists only after InitRandom, hence the order. Its value is the guest address of a
  // state, and from here on this thread draws from kState.
  ASSERT_TRUE(tb::kernel::KeTlsSetValue(ReadU32(tb::kRandomTlsSlot), kState));
  ASSERT_FALSE(Call(tb::slots::SeedRandom, {1}).stopped);
  EXPECT_EQ(State().seed, 0x3066A1EFu);
  EXPECT_EQ(Call(tb::slots::RandomInt).u32(), 475653098u);
  EXPECT_EQ(State().i, 1u);
  EXPECT_EQ(State(tb::kDefaultRandomState).i, 0u);
}

// The draws of an R250 table written out here, apart from the game's: each
// word becomes itself xor the word 103 further on, and the draw is its
// absolute value.
std::vector<uint32_t> reference_draws(const R250State& state, uint32_t count) {
  // Works on a copy, so the guest's state is not advanced and the threads still start at the first
  // draw.
  std::vector<uint32_t> table(state.table, state.table + tb::kR250Words);
  std::vector<uint32_t> draws;
  for (uint32_t n = 0, i = state.i, j = state.j; n < count; ++n) {
    table[i] ^= table[j];
    const int32_t word = static_cast<int32_t>(table[i]);
    // Negated as unsigned, because negating the lowest int32_t would overflow.
    draws.push_back(word < 0 ? 0u - static_cast<uint32_t>(word) : static_cast<uint32_t>(word));
    i = (i + 1) % tb::kR250Words;
    j = (j + 1) % tb::kR250Words;
  }
  return draws;
}

TEST_F(RandomTest, ThreadsShareTheDefaultSequenceWithoutLosingDraws) {
  ASSERT_FALSE(Call(tb::slots::InitRandom).stopped);
  constexpr uint32_t kThreads = 6, kDraws = 2000;
  // Must be computed before a thread starts, since it reads the state from which the threads will
  // draw.
  std::vector<uint32_t> expected = reference_draws(State(tb::kDefaultRandomState), kThreads * kDraws);
  std::vector<std::unique_ptr<rex::GuestThread>> threads;
  for (uint32_t t = 0; t < kThreads; ++t) {
    // Each thread gets its own block of 4 x 2000 = 8000 bytes, so the stores don't overlap. No
    // state is set for these threads, so they share the default one and its lock.
    threads.push_back(std::make_unique<rex::GuestThread>(
        base(), tb::slots::RandomDrawThread,
        std::array<uint64_t, 8>{kOuts + 4 * kDraws * t, kDraws}));
    ASSERT_TRUE(threads.back()->Start());
  }
  for (auto& t : threads) ASSERT_TRUE(t->Join());

  std::vector<uint32_t> drawn;
  for (uint32_t n = 0; n < kThreads * kDraws; ++n) drawn.push_back(ReadU32(kOuts + 4 * n));
  // Checked before the sort below, which moves the first draw away from the front.
  EXPECT_EQ(expected[0], 475653098u) << "the first draw of seed 1";
  // Which thread gets which draw changes from run to run. Sorted, the two lists match only if no
  // draw was lost or handed out twice.
  std::sort(drawn.begin(), drawn.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(drawn, expected);
  // 12000 draws are 48 full rounds of 250, so i ends at 0.
  EXPECT_EQ(State(tb::kDefaultRandomState).i, (kThreads * kDraws) % 250);
}

}  // namespace
