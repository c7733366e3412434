#include <gtest/gtest.h>

#include "consolelib/physical_memory.h"
#include "consolelib/system_heap.h"
#include "support/guest_bench.h"

namespace {

class PhysicalMemoryTest : public tb::test::GuestBench {};

TEST_F(PhysicalMemoryTest, StatusReportsWhatTheSystemHeapsHaveNotTaken) {
  constexpr uint32_t kRecord = 0x82F10000;
  Call(tb::slots::SystemMemoryStatusQuery, {kRecord});
  EXPECT_EQ(ReadU32(kRecord), 32u);
  EXPECT_EQ(ReadU32(kRecord + 8), tb::physmem::kTotalPhysicalBytes);
  const uint32_t before = ReadU32(kRecord + 12);
  EXPECT_LE(before, ReadU32(kRecord + 8));

  // Pages taken for a block lower what is available; the load follows.
  uint32_t block = 0;
  auto r = Call(tb::slots::SystemPhysicalAlloc, {8u << 20, 0xFFFFFFFF, 0, tb::physmem::kProtectReadWrite});
  block = r.u32();
  ASSERT_NE(block, 0u);
  Call(tb::slots::SystemMemoryStatusQuery, {kRecord});
  EXPECT_LE(ReadU32(kRecord + 12), before - (8u << 20));
  EXPECT_GT(ReadU32(kRecord + 4), 0u);
  EXPECT_LE(ReadU32(kRecord + 4), 100u);
  Call(tb::slots::SystemPhysicalFree, {block});
}

}  // namespace
