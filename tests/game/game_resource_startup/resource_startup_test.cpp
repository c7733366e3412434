/*
 * Checks the routines that the resource start-up installs, first as addresses in the words and
 * tables it fills, then by calling the callbacks themselves. The file callbacks work on a real
 * scratch folder and answer 0 for success and 1 for failure. The memory callbacks run against
 * doubles, which show how their parameters are rearranged for pool 0 or for physical memory.
 */
#include <gtest/gtest.h>

#include "consolelib/file_io.h"
#include "consolelib/physical_memory.h"
#include "core_blocks/blocks.h"
#include "core_heap/heap.h"
#include "core_resources/core_resources.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"

namespace {

using namespace tb::test;

class ResourceStartupTest : public GuestBench {};

TEST_F(ResourceStartupTest, InstallsTheGamesRoutines) {
  const char* names[5] = {"main", "wc", "aux", "phys", "tmp"};
  // The names have to be in guest memory before the start-up runs, since it carries their text
  // into the allocator table.
  for (int i = 0; i < 5; ++i) WriteString(tb::kAllocatorNames[i], names[i]);
  Call(tb::slots::ResourceSystemStartup);
  namespace s = tb::slots;

  EXPECT_EQ(ReadU32(tb::kResourceAllocWord), 0x8239C3A8u);
  EXPECT_EQ(ReadU32(tb::kResourceFreeWord), s::FreeToOwningHeap.guest_address());
  EXPECT_EQ(ReadU32(tb::kBlockDecoderHandle), 1u);
  EXPECT_EQ(ReadU32(tb::kIoOpenWord), 0x820900A8u);
  EXPECT_EQ(ReadU32(tb::kIoReadWord), 0x82090108u);
  EXPECT_EQ(ReadU32(tb::kIoDecompressWord), 0x82090158u);
  EXPECT_EQ(ReadU32(tb::kIoCloseWord), 0x820901B0u);
  EXPECT_EQ(ReadU32(tb::kIoReadDecompressWord), 0u);

  struct Entry {
    uint32_t alloc, free, shrink;
  };
  // A shrink of 0 means that the allocator has no such routine. The last row shares its other two
  // routines with the first and third, but cannot shrink.
  const Entry expect[5] = {{0x820901E0, 0x82090200, 0x820901F0},
                           {0x82090210, 0x82090240, 0},
                           {0x820901E0, 0x82090200, 0x820901F0},
                           {0x82090228, 0x82090240, 0},
                           {0x820901E0, 0x82090200, 0}};
  ASSERT_EQ(ReadU8(tb::kAllocatorCount), 5u);
  for (int i = 0; i < 5; ++i) {
    // Entries are 24 bytes: the name's text itself at the start, not a pointer to it, then the
    // three routines at + 12, + 16 and + 20.
    uint32_t e = tb::kAllocatorTable + 24 * i;
    EXPECT_EQ(ReadString(e), names[i]);
    EXPECT_EQ(ReadU32(e + 12), expect[i].alloc) << i;
    EXPECT_EQ(ReadU32(e + 16), expect[i].free) << i;
    EXPECT_EQ(ReadU32(e + 20), expect[i].shrink) << i;
  }
  EXPECT_EQ(ReadString(tb::kAllocatorDefaultSlot), "main");

  EXPECT_EQ(ReadU32(tb::kResourceHookA), 0x821E63E0u);
  EXPECT_EQ(Call(s::SharedReturnUnspecifiedFailure).u32(), 0x80004005u);  // hook A's answer: unspecified failure
  EXPECT_EQ(ReadU32(tb::kResourceHookB), 0x823D22E0u);
  EXPECT_EQ(ReadU32(tb::kResourceHookC), 0x82090070u);
  ASSERT_EQ(ReadU32(tb::kTypeCount), 6u);
  const uint32_t handlers[6] = {0x8238DB90, 0x8239A310, 0x823A5E90, 0x823A4DA8, 0x82345D68, 0x823A8428};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ReadU32(tb::kTypeNames + 4 * i), tb::kTypeNameStrings[i]);
    EXPECT_EQ(ReadU32(tb::kTypeHandlers + 4 * i), handlers[i]);
    // Type 2 alone has a release routine of its own; the other five share the address that hook B
    // holds too.
    EXPECT_EQ(ReadU32(tb::kTypeReleases + 4 * i), i == 2 ? 0x823A5EF8u : 0x823D22E0u);
  }
}

TEST_F(ResourceStartupTest, FileCallbacks) {
  ScratchFolder folder;
  folder.Write("a.bin", "abcdef");
  tb::fileio::SetGameDataRoot(folder.path());
  constexpr uint32_t kHandle = 0x30000000, kPath = 0x30000010, kCount = 0x30000100, kBuf = 0x30001000;

  WriteString(kPath, "game:\\missing.bin");
  // The callbacks take the address of a word that holds the handle, not the handle. A failed open
  // leaves 0xFFFFFFFF in that word.
  EXPECT_EQ(Call(tb::slots::IoOpenCallback, {kHandle, kPath}).u32(), 1u);
  EXPECT_EQ(ReadU32(kHandle), 0xFFFFFFFFu);

  WriteString(kPath, "game:\\a.bin");
  ASSERT_EQ(Call(tb::slots::IoOpenCallback, {kHandle, kPath}).u32(), 0u);
  // Fewer bytes than asked still succeed; the count says how many came.
  EXPECT_EQ(Call(tb::slots::IoReadCallback, {kHandle, 2, 2048, kBuf, kCount}).u32(), 0u);
  // The file has 6 bytes and the read starts at offset 2, so 4 of the 2048 bytes asked for arrive.
  EXPECT_EQ(ReadU32(kCount), 4u);
  EXPECT_EQ(ReadString(kBuf).substr(0, 4), "cdef");
  EXPECT_EQ(Call(tb::slots::IoCloseCallback, {kHandle}).u32(), 0u);
  // After the first close, a second close and a read through the same word both report failure.
  EXPECT_EQ(Call(tb::slots::IoCloseCallback, {kHandle}).u32(), 1u);
  EXPECT_EQ(Call(tb::slots::IoReadCallback, {kHandle, 0, 4, kBuf, 0}).u32(), 1u);
  // The root is shared state outside the fixture, so it is cleared to keep later tests off this
  // folder.
  tb::fileio::SetGameDataRoot({});
}

TEST_F(ResourceStartupTest, MemoryCallbacksForwardToPoolZero) {
  auto& alloc = DoubleReturning(tb::slots::PoolAllocRaw, 0x40001000);
  auto& resize = DoubleReturning(tb::slots::PoolAllocAligned, 0x40001000);
  auto& free = Double(tb::slots::PoolFree);
  // The first parameter, 0x99, is not passed on: the size moves to the front and pool index 0
  // follows it.
  EXPECT_EQ(Call(tb::slots::IoAllocCallback, {0x99, 100}).u32(), 0x40001000u);
  EXPECT_EQ(alloc.last().r[0], 100u);
  EXPECT_EQ(alloc.last().r[1], 0u);
  Call(tb::slots::IoAllocAlignedCallback, {0x99, 0x40001000, 64});
  EXPECT_EQ(resize.last().r[0], 0x40001000u);
  EXPECT_EQ(resize.last().r[1], 64u);
  EXPECT_EQ(resize.last().r[2], 0u);
  Call(tb::slots::IoFreeCallback, {0x99, 0x40001000});
  EXPECT_EQ(free.last().r[0], 0x40001000u);
  EXPECT_EQ(free.last().r[1], 0u);

  auto& physical = DoubleReturning(tb::slots::SystemPhysicalAlloc, 0x50000000);
  Call(tb::slots::IoWriteCombinedAllocCallback, {0, 4096});
  // The two physical allocators differ here in bit 0x400 of the fourth argument: 0x404 against
  // 0x4.
  EXPECT_EQ(physical.last().r[3], 0x404u);
  Call(tb::slots::IoPhysicalAllocCallback, {0, 4096});
  EXPECT_EQ(physical.last().r[3], 0x4u);
  EXPECT_EQ(physical.last().r[1], 0xFFFFFFFFu);
}

}  // namespace
