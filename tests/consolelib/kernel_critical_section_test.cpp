/*
 * Checks the critical-section calls on one record in guest memory, entered from the test's own
 * thread and from guest threads. SetUp initialises the record before each test, and the tests read
 * its fields directly to see entries, waiters and the owner change. The guest bodies report back
 * through the guest counter, g_waiting and r3, which is how a test learns whether a thread got
 * inside. Entries and leaves must balance, since a section left owned keeps other threads waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "consolelib/kernel.h"
#include "rex/thread.h"
#include "support/guest_bench.h"

namespace {
constexpr uint32_t kRecord = 0x83092FA8;  // 28 bytes
// The record ends at 0x83092FC4 (0x83092FA8 + 28), so the counter lies clear of both the record
// and its fill pattern.
constexpr uint32_t kCounter = 0x83092FC8;
constexpr uint32_t kRounds = 20000;
std::atomic<int> g_waiting{0};
}  // namespace

// r3 = record: tries first (it must fail while the test holds the section),
// then waits for it, and answers 1 when the try failed.
TB_DECLARE_GUEST(CsTestWaitForSection, 0)
// r3 = record: adds 1 to the guest counter kRounds times inside a doubly
// entered section, by a plain load and store.
TB_DECLARE_GUEST(CsTestCountInside, 0)

TB_GUEST_FUNCTION(CsTestWaitForSection) {
  // r3 carries the argument in and the result out, so the address is kept here and loaded again
  // before each later call.
  uint32_t record = ctx.r3.u32;
  TB_CALL(__imp__RtlTryEnterCriticalSection);
  uint32_t tried = ctx.r3.u32;
  // Raised before the enter because that call blocks. It shows only that the try is over, so the
  // test also watches lock_count.
  g_waiting = 1;
  ctx.r3.u64 = record;
  TB_CALL(__imp__RtlEnterCriticalSection);
  Store32(base, kCounter, Load32(base, kCounter) + 1);
  ctx.r3.u64 = record;
  TB_CALL(__imp__RtlLeaveCriticalSection);
  ctx.r3.u64 = tried == 0 ? 1 : 0;
}

TB_GUEST_FUNCTION(CsTestCountInside) {
  uint32_t record = ctx.r3.u32;
  for (uint32_t i = 0; i < kRounds; ++i) {
    ctx.r3.u64 = record;
    TB_CALL(__imp__RtlEnterCriticalSection);
    ctx.r3.u64 = record;
    TB_CALL(__imp__RtlEnterCriticalSection);
    uint32_t v = Load32(base, kCounter);
    // Rounds 0, 64, 128 and so on give up the processor between load and store. If two threads
    // were inside together, one would store a stale value and the total would fall short.
    if ((i & 63) == 0) std::this_thread::yield();
    Store32(base, kCounter, v + 1);
    ctx.r3.u64 = record;
    TB_CALL(__imp__RtlLeaveCriticalSection);
    ctx.r3.u64 = record;
    TB_CALL(__imp__RtlLeaveCriticalSection);
  }
}

namespace {

class KernelCriticalSectionTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // Garbage first, so a field the initialise call failed to write would not pass as zero.
    rex::FillBytes(base(), kRecord, 0xCC, 28);
    Call(tb::slots::__imp__RtlInitializeCriticalSection, {kRecord});
  }
  const tb::kernel::CriticalSectionRecord& Record() {
    return tb::View<tb::kernel::CriticalSectionRecord>(base(), kRecord);
  }
  // lock_count is entries plus waiters less one: -1 when free, 2 for three entries, and 2 again
  // for two entries and a waiter.
  void ExpectFree() {
    EXPECT_EQ(Record().lock_count.get(), -1);
    EXPECT_EQ(Record().recursion_count.get(), 0);
    EXPECT_EQ(Record().owning_thread.get(), 0u);
  }
};

TEST_F(KernelCriticalSectionTest, InitialisedRecordIsFree) {
  EXPECT_EQ(Record().header[0], 1);
  ExpectFree();
  auto r = Call(tb::slots::__imp__RtlInitializeCriticalSectionAndSpinCount, {kRecord, 4000});
  EXPECT_EQ(r.u32(), 0u);
  ExpectFree();
}

TEST_F(KernelCriticalSectionTest, OwnerEntersAgainAndLeavesOncePerEntry) {
  Call(tb::slots::__imp__RtlEnterCriticalSection, {kRecord});
  Call(tb::slots::__imp__RtlEnterCriticalSection, {kRecord});
  // A try by the owner counts as a third entry, so three leaves are needed below.
  EXPECT_EQ(Call(tb::slots::__imp__RtlTryEnterCriticalSection, {kRecord}).u32(), 1u);
  EXPECT_EQ(Record().recursion_count.get(), 3);
  EXPECT_EQ(Record().lock_count.get(), 2);
  EXPECT_EQ(Record().owning_thread.get(), tb::kernel::CurrentThreadId());
  Call(tb::slots::__imp__RtlLeaveCriticalSection, {kRecord});
  Call(tb::slots::__imp__RtlLeaveCriticalSection, {kRecord});
  EXPECT_EQ(Record().owning_thread.get(), tb::kernel::CurrentThreadId());
  Call(tb::slots::__imp__RtlLeaveCriticalSection, {kRecord});
  ExpectFree();
  // A leave too many changes nothing.
  EXPECT_FALSE(tb::kernel::RtlLeaveCriticalSection(base(), kRecord));
  ExpectFree();
}

TEST_F(KernelCriticalSectionTest, AnotherThreadWaitsUntilTheLastLeave) {
  g_waiting = 0;
  Call(tb::slots::__imp__RtlEnterCriticalSection, {kRecord});
  Call(tb::slots::__imp__RtlEnterCriticalSection, {kRecord});
  rex::GuestThread waiter(base(), tb::slots::CsTestWaitForSection, {kRecord});
  ASSERT_TRUE(waiter.Start());
  // The waiter counts itself before it waits: two entries and one waiter.
  while (!g_waiting || Record().lock_count.get() != 2) std::this_thread::yield();
  // While the test still owns the section the waiter cannot have entered.
  auto still_waiting = [&] {
    EXPECT_EQ(Record().owning_thread.get(), tb::kernel::CurrentThreadId());
    EXPECT_EQ(ReadU32(kCounter), 0u);
    EXPECT_FALSE(waiter.finished());
  };
  still_waiting();
  Call(tb::slots::__imp__RtlLeaveCriticalSection, {kRecord});
  EXPECT_EQ(Record().recursion_count.get(), 1);
  EXPECT_EQ(Record().lock_count.get(), 1);
  still_waiting();
  // This last leave lets the waiter in; joining it first makes the counter and the free record
  // final before they are read.
  Call(tb::slots::__imp__RtlLeaveCriticalSection, {kRecord});
  ASSERT_TRUE(waiter.Join());
  EXPECT_EQ(waiter.result(), 1u);  // its try failed while the test held it
  EXPECT_EQ(ReadU32(kCounter), 1u);
  ExpectFree();
}

TEST_F(KernelCriticalSectionTest, LeaveByANonOwnerChangesNothing) {
  Call(tb::slots::__imp__RtlEnterCriticalSection, {kRecord});
  std::thread other([&] { EXPECT_FALSE(tb::kernel::RtlLeaveCriticalSection(base(), kRecord)); });
  other.join();
  EXPECT_EQ(Record().owning_thread.get(), tb::kernel::CurrentThreadId());
  EXPECT_EQ(Record().recursion_count.get(), 1);
  Call(tb::slots::__imp__RtlLeaveCriticalSection, {kRecord});
  ExpectFree();
}

TEST_F(KernelCriticalSectionTest, RecordsThatAreNotUsableAreRefused) {
  tb::test::LogCapture log;
  // Null, a misaligned address, one whose 28 bytes would run past the 32-bit end (only 16 are
  // left), and one whose record would cross kHighRangeStart.
  for (uint32_t bad : {0u, kRecord + 2, 0xFFFFFFF0u, rex::kHighRangeStart - 8}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(tb::kernel::RtlTryEnterCriticalSection(base(), bad));
    EXPECT_FALSE(tb::kernel::RtlLeaveCriticalSection(base(), bad));
  }
  Call(tb::slots::__imp__RtlInitializeCriticalSection, {0xFFFFFFF0u});
  EXPECT_EQ(ReadU32(0xFFFFFFF0u), 0u);  // nothing written
  EXPECT_TRUE(log.Contains("is not a usable record"));
}

TEST_F(KernelCriticalSectionTest, GuestThreadsExcludeEachOther) {
  rex::GuestThread a(base(), tb::slots::CsTestCountInside, {kRecord});
  rex::GuestThread b(base(), tb::slots::CsTestCountInside, {kRecord});
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  ASSERT_TRUE(a.Join());
  ASSERT_TRUE(b.Join());
  EXPECT_EQ(ReadU32(kCounter), 2 * kRounds);
  ExpectFree();
}

}  // namespace
