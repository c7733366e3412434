/*
 * Checks that threads share one thread-local slot index, published in a guest word, while each
 * reads its own scratch record through it. One test races real guest threads on the first use, and
 * another forces the losing side of that race on a single thread. The rest cover reuse of a
 * published slot and the float accessors. Doubles around the kernel's slot functions count the
 * calls and still forward them to the kernel.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "consolelib/kernel.h"
#include "core_scratch/thread_scratch.h"
#include "rex/thread.h"
#include "support/guest_bench.h"

namespace {
std::atomic<bool> g_go{false};
}

// A guest thread that waits for the start and then asks for its scratch
// record (r3 = its out word).
TB_DECLARE_GUEST(ScratchRaceThread, 0)
TB_GUEST_FUNCTION(ScratchRaceThread) {
  // Spinning keeps the started threads at the gate, so they reach the first use close together.
  while (!g_go.load()) {
  }
  ::tb::slots::GetThreadScratchBuffer.CallPlaced(ctx, base);
}

namespace {

constexpr uint32_t kOuts = 0x20000000;

class ThreadScratchTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(tb::kThreadScratchSlot, tb::kNoThreadScratchSlot);
  }
  void TearDown() override {
    // The index is read from guest memory before the bench is torn down.
    uint32_t index = ReadU32(tb::kThreadScratchSlot);
    if (index != tb::kNoThreadScratchSlot) tb::kernel::KeTlsFree(index);
    GuestBench::TearDown();
  }
};

TEST_F(ThreadScratchTest, RacingFirstUsesPublishOneSlotAndLeakNone) {
  std::atomic<int> allocated{0}, freed{0};
  std::mutex lock;
  // Holds the indices allocated and not yet freed. The doubles run on the racing threads, so the
  // lock guards it.
  std::set<uint32_t> live;
  rex::SetDouble(tb::slots::__imp__KeTlsAlloc, [&](tb::PPCContext& c, uint8_t*) {
    c.r3.u64 = tb::kernel::KeTlsAlloc();
    ++allocated;
    std::lock_guard hold(lock);
    live.insert(c.r3.u32);
  });
  rex::SetDouble(tb::slots::__imp__KeTlsFree, [&](tb::PPCContext& c, uint8_t*) {
    ++freed;
    {
      // The index leaves the set before the kernel frees it. In the other order, another thread
      // could be given the same index and insert it, and this erase would then drop the new
      // owner's entry.
      std::lock_guard hold(lock);
      live.erase(c.r3.u32);
    }
    c.r3.u64 = tb::kernel::KeTlsFree(c.r3.u32) ? 1 : 0;
  });
  for (int round = 0; round < 20; ++round) {
    // The gate must close before any thread of this round starts.
    g_go = false;
    allocated = 0;
    freed = 0;
    std::vector<std::unique_ptr<rex::GuestThread>> threads;
    for (uint32_t i = 0; i < 6; ++i) {
      // A thread that has stored nothing in its slot must get 0, and the marker shows that the
      // word was really written.
      WriteU32(kOuts + 4 * i, 0xDEAD);
      threads.push_back(std::make_unique<rex::GuestThread>(
          base(), tb::slots::ScratchRaceThread, std::array<uint64_t, 8>{kOuts + 4 * i}));
      ASSERT_TRUE(threads.back()->Start());
    }
    g_go = true;
    for (auto& t : threads) ASSERT_TRUE(t->Join());
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ReadU32(kOuts + 4 * i), 0u);
    uint32_t published = ReadU32(tb::kThreadScratchSlot);
    // Several threads may allocate, but each loser must free its own: with three allocations, two
    // frees are due.
    EXPECT_EQ(allocated - freed, 1);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(*live.begin(), published);
    // This free goes straight to the kernel, past the double, so the set has to be cleared by
    // hand.
    tb::kernel::KeTlsFree(published);
    live.clear();
    WriteU32(tb::kThreadScratchSlot, tb::kNoThreadScratchSlot);
  }
  // The doubles capture locals of this test by reference and must not outlive it.
  rex::ClearDouble(tb::slots::__imp__KeTlsAlloc);
  rex::ClearDouble(tb::slots::__imp__KeTlsFree);
}

TEST_F(ThreadScratchTest, LosingThePublishAnswersTheWinnersSlotAndFreesItsOwn) {
  // Another thread publishes its slot between this one's allocation and its
  // publish: this one hands its own back and answers the winner's.
  constexpr uint32_t kWinner = 42;
  uint32_t mine = tb::kNoThreadScratchSlot;
  rex::SetDouble(tb::slots::__imp__KeTlsAlloc, [&](tb::PPCContext& c, uint8_t*) {
    mine = tb::kernel::KeTlsAlloc();
    c.r3.u64 = mine;
    // Storing the winner inside the allocation call puts the rival's publish exactly between this
    // thread's allocation and its own publish, with no second thread needed.
    WriteU32(tb::kThreadScratchSlot, kWinner);
  });
  auto& tls_free = Double(tb::slots::__imp__KeTlsFree, [](tb::PPCContext& c, uint8_t*) {
    c.r3.u64 = tb::kernel::KeTlsFree(c.r3.u32) ? 1 : 0;
  });
  EXPECT_EQ(Call(tb::slots::EnsureThreadScratchSlot).u32(), kWinner);
  ASSERT_EQ(tls_free.count(), 1u);
  EXPECT_EQ(tls_free.last().r[0], mine);
  EXPECT_EQ(ReadU32(tb::kThreadScratchSlot), kWinner);
  rex::ClearDouble(tb::slots::__imp__KeTlsAlloc);
}

TEST_F(ThreadScratchTest, LaterCallsReuseTheSlotAndReadTheThreadsValue) {
  auto& tls_alloc = Double(tb::slots::__imp__KeTlsAlloc,
                           [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = tb::kernel::KeTlsAlloc(); });
  uint32_t index = Call(tb::slots::EnsureThreadScratchSlot).u32();
  ASSERT_NE(index, tb::kNoThreadScratchSlot);
  EXPECT_EQ(Call(tb::slots::EnsureThreadScratchSlot).u32(), index);
  EXPECT_EQ(tls_alloc.count(), 1u) << "a later call allocates no slot";
  WriteU32(kOuts, 0xDEAD);
  Call(tb::slots::GetThreadScratchBuffer, {kOuts});
  EXPECT_EQ(ReadU32(kOuts), 0u);
  // The value is set on the thread that runs the guest call, so the next read must answer it in
  // place of 0.
  tb::kernel::KeTlsSetValue(index, 0x20001000);
  Call(tb::slots::GetThreadScratchBuffer, {kOuts});
  EXPECT_EQ(ReadU32(kOuts), 0x20001000u);
  tb::kernel::KeTlsSetValue(index, 0);
}

TEST_F(ThreadScratchTest, AccessorsReadTwoPairsOfFloats) {
  constexpr uint32_t kRecord = 0x20001000;
  // The record gets 1.5, 2.5, 3.5 and 4.5 at offsets 228 to 240. Each accessor copies two
  // neighbours to separate out words, so a swapped pair would show.
  for (uint32_t i = 0; i < 4; ++i) WriteF32(kRecord + 228 + 4 * i, 1.5f + float(i));
  Call(tb::slots::ThreadScratchFloats228, {kRecord, kOuts, kOuts + 4});
  Call(tb::slots::ThreadScratchFloats236, {kRecord, kOuts + 8, kOuts + 12});
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadF32(kOuts + 4 * i), 1.5f + float(i));
}

}  // namespace
