/*
 * Checks the memory status query and the physical block calls as a guest program would make them.
 * Expected figures come from the heap's own high-water mark, so each test compares two views of
 * the same memory. A reading depends on what the test has allocated so far, which makes the order
 * of calls part of each check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "consolelib/physical_memory.h"
#include "consolelib/system_heap.h"
#include "support/guest_bench.h"

namespace {

class PhysicalMemoryTest : public tb::test::GuestBench {};

TEST_F(PhysicalMemoryTest, StatusReportsWhatTheSystemHeapsHaveNotTaken) {
  constexpr uint32_t kRecord = 0x82F10000;
  // A pattern around the record shows a word left unwritten or one written past it.
  rex::FillBytes(base(), kRecord, 0xA5, 40);
  Call(tb::slots::SystemMemoryStatusQuery, {kRecord});
  const uint32_t total = tb::physmem::kTotalPhysicalBytes;
  // Bytes taken are the distance from the start of the heap range to its high-water mark.
  const uint32_t taken = tb::sysheap::RangeHighWater(base()) - tb::sysheap::kRangeBase;
  // Guards the unsigned subtraction below, which would wrap if more than the total were taken.
  ASSERT_LT(taken, total);
  const uint32_t available = total - taken;
  // The product needs 64 bits: 64 MB taken times 100 is 6,710,886,400, past the 32-bit limit of
  // 4,294,967,295.
  const uint32_t load = uint32_t(uint64_t(taken) * 100 / total);
  const uint32_t words[8] = {32, load, total, available, 0, 0, total, available};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ReadU32(kRecord + 4 * i), words[i]) << "word " << i;
  EXPECT_EQ(ReadU32(kRecord + 32), 0xA5A5A5A5u);
  const uint32_t before = ReadU32(kRecord + 12);
  EXPECT_LE(before, ReadU32(kRecord + 8));

  // Pages taken for a block lower what is available; the load follows.
  uint32_t block = 0;
  auto r = Call(tb::slots::SystemPhysicalAlloc, {8u << 20, 0xFFFFFFFF, 0, tb::physmem::kProtectReadWrite});
  block = r.u32();
  ASSERT_NE(block, 0u);
  Call(tb::slots::SystemMemoryStatusQuery, {kRecord});
  // The drop is at least the 8 MB asked for; an exact match is not required.
  EXPECT_LE(ReadU32(kRecord + 12), before - (8u << 20));
  EXPECT_GT(ReadU32(kRecord + 4), 0u);
  EXPECT_LE(ReadU32(kRecord + 4), 100u);
  Call(tb::slots::SystemPhysicalFree, {block});
}

TEST_F(PhysicalMemoryTest, StatusShowsNothingAvailableOnceTheHeapsTookMoreThanTheTotal) {
  constexpr uint32_t kRecord = 0x82F10000;
  // One megabyte past the total makes total minus taken negative, so the query has to stop at 0
  // available and a load of 100.
  const uint32_t block =
      Call(tb::slots::SystemPhysicalAlloc, {tb::physmem::kTotalPhysicalBytes + (1u << 20), 0xFFFFFFFF, 0, 0}).u32();
  ASSERT_NE(block, 0u);
  Call(tb::slots::SystemMemoryStatusQuery, {kRecord});
  EXPECT_EQ(ReadU32(kRecord + 4), 100u);
  EXPECT_EQ(ReadU32(kRecord + 12), 0u);
  EXPECT_EQ(ReadU32(kRecord + 28), 0u);
  Call(tb::slots::SystemPhysicalFree, {block});
}

TEST_F(PhysicalMemoryTest, BlocksTakeAPowerOfTwoAlignmentAndAPageForAnyOther) {
  // 0x3000 and 0x1001 each have two bits set, so they are no powers of two and fall back to page
  // alignment; 0x10000 has one bit and is kept.
  struct Row {
    uint32_t asked, expected;
  } rows[] = {{0, tb::physmem::kPageSize}, {0x3000, tb::physmem::kPageSize},
              {0x1001, tb::physmem::kPageSize}, {0x10000, 0x10000}};
  // The small blocks stay held until the end, so they keep displacing the next free address in
  // later rows.
  std::vector<uint32_t> held;
  for (const Row& row : rows) {
    // A small block first, so the next free address is not aligned by chance.
    held.push_back(Call(tb::slots::SystemPhysicalAlloc, {24, 0xFFFFFFFF, 8, 0}).u32());
    const uint32_t block = Call(tb::slots::SystemPhysicalAlloc, {100, 0xFFFFFFFF, row.asked, 0}).u32();
    ASSERT_NE(block, 0u) << row.asked;
    EXPECT_EQ(block % row.expected, 0u) << std::hex << row.asked << " " << block;
    // A freed block is taken again by the same request.
    Call(tb::slots::SystemPhysicalFree, {block});
    const uint32_t again = Call(tb::slots::SystemPhysicalAlloc, {100, 0xFFFFFFFF, row.asked, 0}).u32();
    EXPECT_EQ(again, block) << row.asked;
    held.push_back(again);
  }
  for (uint32_t block : held) Call(tb::slots::SystemPhysicalFree, {block});
  Call(tb::slots::SystemPhysicalFree, {0});
}

}  // namespace
