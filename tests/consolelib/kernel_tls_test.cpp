/*
 * Checks that guest thread-local slots are handed out once, hold a separate value for each thread
 * and read 0 after reuse. Guest threads run the two bodies below and hand their findings back in
 * r3, while the fixture calls the same imports from the test's thread. An index stays taken until
 * it is freed, so held_ lists what TearDown must give back; a test that frees an index itself also
 * removes it from held_.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "consolelib/kernel.h"
#include "rex/thread.h"
#include "support/guest_bench.h"

// Guest thread bodies: r3 = slot index, r4 = value to store; r3 out = the
// value read before the store (it must be 0) + 1 when the stored value reads
// back and the thread's own slot table holds it.
TB_DECLARE_GUEST(TlsTestStoreAndCheck, 0)
// r3 out = a slot index of its own.
TB_DECLARE_GUEST(TlsTestAllocate, 0)

TB_GUEST_FUNCTION(TlsTestStoreAndCheck) {
  // Both arguments are saved because the calls reuse r3 and may change r4; the first get finds the
  // index still in r3.
  uint32_t index = ctx.r3.u32;
  uint32_t value = ctx.r4.u32;
  TB_CALL(__imp__KeTlsGetValue);
  uint32_t before = ctx.r3.u32;
  ctx.r3.u64 = index;
  ctx.r4.u64 = value;
  TB_CALL(__imp__KeTlsSetValue);
  bool stored = ctx.r3.u32 == 1;
  ctx.r3.u64 = index;
  TB_CALL(__imp__KeTlsGetValue);
  bool own_table = rex::ThreadState::Get()->tls()[index] == value;
  // If the slot were shared, before could be another thread's value: the test's own 0x1234 would
  // give at least 0x1234 instead of 1.
  ctx.r3.u64 = before + ((stored && ctx.r3.u32 == value && own_table) ? 1 : 0);
}

TB_GUEST_FUNCTION(TlsTestAllocate) { TB_CALL(__imp__KeTlsAlloc); }

namespace {

using tb::kernel::kTlsOutOfIndexes;

class KernelTlsTest : public tb::test::GuestBench {
 protected:
  uint32_t Alloc() {
    uint32_t index = Call(tb::slots::__imp__KeTlsAlloc).u32();
    // The out-of-indexes answer is no slot, so it is never listed for freeing.
    if (index != kTlsOutOfIndexes) held_.push_back(index);
    return index;
  }
  void TearDown() override {
    for (uint32_t index : held_) tb::kernel::KeTlsFree(index);
    GuestBench::TearDown();
  }
  std::vector<uint32_t> held_;
};

TEST_F(KernelTlsTest, ValuesArePerThread) {
  uint32_t index = Alloc();
  ASSERT_NE(index, kTlsOutOfIndexes);
  EXPECT_EQ(Call(tb::slots::__imp__KeTlsSetValue, {index, 0x1234}).u32(), 1u);
  rex::GuestThread a(base(), tb::slots::TlsTestStoreAndCheck, {index, 0xA0A0});
  rex::GuestThread b(base(), tb::slots::TlsTestStoreAndCheck, {index, 0xB0B0});
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  ASSERT_TRUE(a.Join());
  ASSERT_TRUE(b.Join());
  // Each thread started at 0 and kept its own value.
  EXPECT_EQ(a.result(), 1u);
  EXPECT_EQ(b.result(), 1u);
  EXPECT_EQ(Call(tb::slots::__imp__KeTlsGetValue, {index}).u32(), 0x1234u);
}

TEST_F(KernelTlsTest, ReusedIndexReadsZeroAgain) {
  uint32_t index = Alloc();
  ASSERT_NE(index, kTlsOutOfIndexes);
  // The 99 left behind gives the zero read after reuse its meaning.
  Call(tb::slots::__imp__KeTlsSetValue, {index, 99});
  EXPECT_EQ(Call(tb::slots::__imp__KeTlsFree, {index}).u32(), 1u);
  held_.clear();
  EXPECT_EQ(Call(tb::slots::__imp__KeTlsFree, {index}).u32(), 0u);  // not held any more
  uint32_t again = Alloc();
  EXPECT_EQ(again, index);  // the lowest free index comes back
  EXPECT_EQ(Call(tb::slots::__imp__KeTlsGetValue, {again}).u32(), 0u);
  // The new holder's own values read back.
  EXPECT_EQ(Call(tb::slots::__imp__KeTlsSetValue, {again, 7}).u32(), 1u);
  EXPECT_EQ(Call(tb::slots::__imp__KeTlsGetValue, {again}).u32(), 7u);
}

TEST_F(KernelTlsTest, SlotsNotAllocatedRefuse) {
  uint32_t index = Alloc();
  ASSERT_NE(index, kTlsOutOfIndexes);
  tb::kernel::KeTlsFree(index);
  held_.clear();
  for (uint32_t bad : {index, 64u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Call(tb::slots::__imp__KeTlsSetValue, {bad, 5}).u32(), 0u);
    // A refused get reads 0, just like a slot not yet set, so only the set's result tells the two
    // apart.
    EXPECT_EQ(Call(tb::slots::__imp__KeTlsGetValue, {bad}).u32(), 0u);
  }
}

TEST_F(KernelTlsTest, AllocationRunsOutAndRecovers) {
  // The loop's assertion ends the test if more than kTlsSlots indices are handed out without
  // running out.
  uint32_t count = 0;
  while (Alloc() != kTlsOutOfIndexes) ASSERT_LE(++count, rex::ThreadState::kTlsSlots);
  EXPECT_GT(count, 0u);
  ASSERT_FALSE(held_.empty());
  // With every index taken, the one freed here is the only one the next Alloc can return.
  uint32_t index = held_.back();
  held_.pop_back();
  tb::kernel::KeTlsFree(index);
  EXPECT_EQ(Alloc(), index);
}

TEST_F(KernelTlsTest, ConcurrentAllocationsGetDistinctIndices) {
  std::vector<std::unique_ptr<rex::GuestThread>> threads;
  for (int i = 0; i < 8; ++i) {
    threads.push_back(std::make_unique<rex::GuestThread>(base(), tb::slots::TlsTestAllocate));
    ASSERT_TRUE(threads.back()->Start());
  }
  std::set<uint32_t> indices;
  for (auto& t : threads) {
    ASSERT_TRUE(t->Join());
    uint32_t index = static_cast<uint32_t>(t->result());
    ASSERT_NE(index, kTlsOutOfIndexes);
    indices.insert(index);
    // Taken on other threads and not through Alloc, so each index is listed by hand for TearDown.
    held_.push_back(index);
  }
  EXPECT_EQ(indices.size(), 8u);
}

}  // namespace
