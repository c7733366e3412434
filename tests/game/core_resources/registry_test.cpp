/*
 * Runs guest functions for packages, allocators and type handlers against guest memory, and checks
 * what they return, what they write and which calls they make. Inputs are placed at fixed guest
 * addresses, the function runs through Call, and the outcome is read back from guest words or from
 * a double that recorded its arguments. Tables are filled through the guest registration functions
 * before lookups are tried, so the order of registrations decides the index or address that a
 * lookup must answer.
 */
#include <gtest/gtest.h>

#include "core_resources/core_resources.h"
#include "game/core_resources/package_bench.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace {

using namespace tb::test;

constexpr uint32_t kData = 0x30000000;
constexpr uint32_t kOut = 0x30000100;

class PackageFormatTest : public GuestBench {};

TEST_F(PackageFormatTest, ByteSwapInPlaceWidths) {
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    uint32_t width;
    uint8_t expect[8];
  };
  // The width counts the leading bytes to reverse, and the bytes after it must stay as they were.
  // Widths 3 and 1 leave all eight bytes alone.
  const Case cases[] = {{8, {8, 7, 6, 5, 4, 3, 2, 1}},
                        {4, {4, 3, 2, 1, 5, 6, 7, 8}},
                        {2, {2, 1, 3, 4, 5, 6, 7, 8}},
                        {3, {1, 2, 3, 4, 5, 6, 7, 8}},
                        {1, {1, 2, 3, 4, 5, 6, 7, 8}}};
  for (const auto& c : cases) {
    // The swap works in place, so the source bytes are written anew for each width.
    rex::WriteBytes(base(), kData, bytes, 8);
    Call(tb::slots::ByteSwapInPlace, {kData, c.width});
    uint8_t got[8];
    rex::ReadBytes(base(), kData, got, 8);
    EXPECT_EQ(0, std::memcmp(got, c.expect, 8)) << "width " << c.width;
  }
}

// A region whose read passes 2 GiB is sized and given its block: only sizes
// past the 32-bit space are refused.
TEST_F(PackageFormatTest, RegionReadPastTwoGibIsGivenItsBlock) {
  InstallFunctionTable();
  constexpr uint32_t kHandle = 0x30001000, kHeader = 0x30002000, kBlock = 0x40000000;
  auto& h = tb::View<tb::PackageHandle>(base(), kHandle);
  h.granularity = 0x800;
  h.header = kHeader;
  auto& header = tb::View<tb::PackageHeader>(base(), kHeader);
  header.order_flags = 1;
  header.header_size = tb::kPackageHeaderSize;
  // The first read's bytes past the header start the region.
  const uint32_t prefix = 0x800 - tb::kPackageHeaderSize;
  // Both sizes include the prefix that already arrived with the header. Taking it off the packed
  // size leaves 0x80000800 bytes to read, a value that would be negative as a signed 32-bit
  // number.
  header.regions[0].unpacked = 0x80000800u + prefix;
  header.regions[0].packed = 0x80000800u + prefix;
  auto& alloc = DoubleReturning(tb::slots::AllocZeroedDefault, kBlock);
  tb::View<tb::AllocatorEntry>(base(), tb::kAllocatorDefaultSlot).alloc = tb::slots::AllocZeroedDefault.guest_address();
  EXPECT_EQ(Call(tb::slots::PrepareRegions, {kHandle}).u32(), 0u);
  EXPECT_EQ(header.regions[0].to_read, 0x80000800u);
  EXPECT_EQ(header.regions[0].block, kBlock);
  ASSERT_EQ(alloc.count(), 1u);
  // The block is sized from the whole unpacked size plus the slack, not from the shorter remaining
  // read.
  EXPECT_EQ(alloc.last().r[1], 0x80000800u + prefix + tb::kItemBlockSlack);
}

TEST_F(PackageFormatTest, ElfHashCountsBytesAsSigned) {
  WriteU8(kData, 0x80);
  // Byte 0x80 extends to 0xFFFFFF80. Folding its top nibble back in flips 0xF0, giving 0xFFFFFF70,
  // and clearing that nibble leaves 0x0FFFFF70. An unsigned byte would hash to 0x80.
  EXPECT_EQ(Call(tb::slots::ElfHash, {kData, 1}).u32(), 0x0FFFFF70u);
  WriteString(kData, "abc");
  // No nibble overflows here: 0x61, then 0x610 + 0x62 = 0x672, then 0x6720 + 0x63 = 0x6783.
  EXPECT_EQ(Call(tb::slots::ElfHash, {kData, 3}).u32(), 0x6783u);
  EXPECT_EQ(Call(tb::slots::ElfHash, {kData, 0}).u32(), 0u);
  // A long run of bytes with the top bit set makes the sign extension and the nibble folding
  // repeat, and the host hash must agree with the guest one.
  std::vector<uint8_t> long_text(300, 0xE7);
  rex::WriteBytes(base(), kData, long_text.data(), long_text.size());
  EXPECT_EQ(Call(tb::slots::ElfHash, {kData, 300}).u32(), PackageElfHash(long_text.data(), 300));
}

class AllocatorTableTest : public GuestBench {
 protected:
  uint32_t Find(const std::string& name) {
    WriteString(kData, name);
    // The out word starts nonzero, so a 0 for an unknown name proves that the lookup wrote its
    // answer.
    WriteU32(kOut, 0xFFFF);
    Call(tb::slots::FindAllocator, {kData, kOut});
    return ReadU32(kOut);
  }
  // The name goes through the same buffer on every call, so earlier entries can be found later
  // only if the table holds its own copy of the text.
  void Register(const std::string& name, uint32_t a, uint32_t f, uint32_t s) {
    WriteString(kData, name);
    Call(tb::slots::RegisterNamedEntry, {kData, a, f, s});
  }
};

TEST_F(AllocatorTableTest, RegistersFindsAndReplaces) {
  EXPECT_EQ(Find("main"), 0u) << "empty table";
  // This word holds the default allocator's name. Registering a matching name fills the default
  // slot as well as a table entry.
  WriteString(tb::kConst918, "main");
  Register("main", 1, 2, 3);
  Register("elevenchars", 4, 5, 6);
  EXPECT_EQ(Find("main"), tb::kAllocatorTable);
  uint32_t eleven = Find("elevenchars");
  // An entry takes 24 bytes: 12 for the name, then the three registered words at offsets 12, 16
  // and 20. Eleven characters plus the terminator fill the name exactly.
  ASSERT_EQ(eleven, tb::kAllocatorTable + 24);
  EXPECT_EQ(ReadU8(eleven + 11), 0u);
  EXPECT_EQ(ReadU32(tb::kAllocatorDefaultSlot + 12), 1u);

  // The default name again: entry and default slot both change.
  Register("main", 7, 8, 9);
  EXPECT_EQ(ReadU8(tb::kAllocatorCount), 2u);
  EXPECT_EQ(ReadU32(tb::kAllocatorTable + 16), 8u);
  EXPECT_EQ(ReadU32(tb::kAllocatorDefaultSlot + 12), 7u);
  EXPECT_EQ(ReadU32(tb::kAllocatorDefaultSlot + 20), 9u);
  // A prefix of a registered name is no match.
  EXPECT_EQ(Find("mai"), 0u);
}

TEST_F(AllocatorTableTest, NinthNameIsRefusedAndLongNamesAreCut) {
  LogCapture log;
  WriteString(tb::kConst918, "main");
  Register("main", 1, 2, 3);
  // "main" and these seven names fill all eight entries, so the next new name has no room.
  for (int i = 1; i < 8; ++i) Register("a" + std::to_string(i), 10, 11, 12);
  Register("ninth", 20, 21, 22);
  EXPECT_EQ(ReadU8(tb::kAllocatorCount), 8u);
  EXPECT_EQ(Find("ninth"), 0u);
  EXPECT_EQ(ReadU32(tb::kAllocatorDefaultSlot + 12), 1u) << "the default slot is not overwritten";
  EXPECT_TRUE(log.Contains("\"ninth\" is not registered"));
}

TEST_F(AllocatorTableTest, IoWordsStayWhileALoadIsInProgress) {
  WriteU32(tb::kLoadsInProgress, 1);
  Call(tb::slots::RegisterIoCallbacks, {1, 2, 3, 4, 5});
  for (uint32_t w : {tb::kIoOpenWord, tb::kIoReadWord, tb::kIoDecompressWord, tb::kIoCloseWord, tb::kIoReadDecompressWord})
    EXPECT_EQ(ReadU32(w), 0u);
  // The same arguments are passed again with the count at zero, so the count alone decides whether
  // the words are written.
  WriteU32(tb::kLoadsInProgress, 0);
  Call(tb::slots::RegisterIoCallbacks, {1, 2, 3, 4, 5});
  EXPECT_EQ(ReadU32(tb::kIoOpenWord), 1u);
  EXPECT_EQ(ReadU32(tb::kIoReadWord), 2u);
  EXPECT_EQ(ReadU32(tb::kIoDecompressWord), 3u);
  EXPECT_EQ(ReadU32(tb::kIoCloseWord), 4u);
  EXPECT_EQ(ReadU32(tb::kIoReadDecompressWord), 5u);
}

TEST_F(AllocatorTableTest, AllocZeroedDefaultFillsOnlyWhatItGot) {
  WriteString(tb::kConst918, "main");
  // The type handler slot serves here as the allocator, because a double can stand behind its
  // guest address.
  uint32_t alloc = tb::slots::TestTypeHandler.guest_address();
  Register("main", alloc, 0, 0);
  // The fill covers 64 bytes but 32 are requested: the word at offset 28 must be cleared and the
  // byte at offset 32 must keep 0x77.
  rex::FillBytes(base(), 0x31000000, 0x77, 64);
  DoubleReturning(tb::slots::TestTypeHandler, 0x31000000);
  EXPECT_EQ(Call(tb::slots::AllocZeroedDefault, {0, 32}).u32(), 0x31000000u);
  EXPECT_EQ(ReadU32(0x31000000 + 28), 0u);
  EXPECT_EQ(ReadU8(0x31000000 + 32), 0x77u);
  // When the allocator answers null, the null is handed back to the caller.
  DoubleReturning(tb::slots::TestTypeHandler, 0);
  EXPECT_EQ(Call(tb::slots::AllocZeroedDefault, {0, 32}).u32(), 0u);
}

class TypeRegistryTest : public GuestBench {
 protected:
  uint32_t Name(uint32_t at, const std::string& s) {
    WriteString(at, s);
    return at;
  }
};

TEST_F(TypeRegistryTest, FindAndCall) {
  uint32_t entry = Name(0x31000000, "tex");
  EXPECT_EQ(Call(tb::slots::FindTypeHandler, {entry}).s32(), -1) << "empty registry";
  uint32_t handler = tb::slots::TestTypeHandler.guest_address();
  uint32_t release = tb::slots::TestTypeRelease.guest_address();
  Call(tb::slots::RegisterTypeHandler, {Name(0x31000100, "mdl"), 0, 0});
  Call(tb::slots::RegisterTypeHandler, {Name(0x31000110, "tex"), handler, release});
  // The lookup compares text, not addresses: this "tex" lies elsewhere than the registered one.
  // The answer is the registration index, 1 for the second type.
  EXPECT_EQ(Call(tb::slots::FindTypeHandler, {entry}).s32(), 1);

  auto& h = DoubleReturning(tb::slots::TestTypeHandler, 0);
  EXPECT_EQ(Call(tb::slots::CallTypeHandler, {0x1234, entry}).u32(), 0u);
  ASSERT_EQ(h.count(), 1u);
  EXPECT_EQ(h.last().r[0], 0x1234u);
  EXPECT_EQ(h.last().r[1], entry);
  // A nonzero handler result is not passed on: 5 comes back as 2. An unregistered type answers 1,
  // while an empty name or a type without a handler counts as success with 0.
  DoubleReturning(tb::slots::TestTypeHandler, 5);
  EXPECT_EQ(Call(tb::slots::CallTypeHandler, {0, entry}).u32(), 2u);
  EXPECT_EQ(Call(tb::slots::CallTypeHandler, {0, Name(0x31000200, "mdl")}).u32(), 0u) << "no handler";
  EXPECT_EQ(Call(tb::slots::CallTypeHandler, {0, Name(0x31000300, "zzz")}).u32(), 1u);
  EXPECT_EQ(Call(tb::slots::CallTypeHandler, {0, Name(0x31000400, "")}).u32(), 0u);

  auto& r = Double(tb::slots::TestTypeRelease);
  Call(tb::slots::CallTypeHandlerSecond, {entry});
  ASSERT_EQ(r.count(), 1u);
  EXPECT_EQ(r.last().r[0], entry);
  EXPECT_EQ(r.last().r[1], entry);
  // An unregistered name and an empty one must both return without reaching the release double.
  Call(tb::slots::CallTypeHandlerSecond, {0x31000300});
  Call(tb::slots::CallTypeHandlerSecond, {0x31000400});
  EXPECT_EQ(r.count(), 1u);
}

TEST_F(TypeRegistryTest, FullRegistryRefusesMore) {
  // The registry holds 32 types, so "t32", the last of these 33 names, must be refused and stay
  // unknown to the lookup.
  for (uint32_t i = 0; i < 33; ++i)
    Call(tb::slots::RegisterTypeHandler, {Name(0x31000000 + 16 * i, "t" + std::to_string(i)), 1, 2});
  EXPECT_EQ(ReadU32(tb::kTypeCount), 32u);
  EXPECT_EQ(ReadU32(tb::kResourceHookA), 0u) << "nothing written past the arrays";
  EXPECT_EQ(Call(tb::slots::FindTypeHandler, {0x31000000 + 16 * 32}).s32(), -1);
}

TEST_F(TypeRegistryTest, HooksAndEntryCallback) {
  EXPECT_EQ(Call(tb::slots::SetResourceHookA, {11}).u32(), 11u);
  EXPECT_EQ(Call(tb::slots::SetResourceHookB, {12}).u32(), 12u);
  // Hook C is the one the entry callback calls through, so it needs a callable guest address where
  // the other two take plain numbers.
  Call(tb::slots::SetResourceHookC, {tb::slots::TestTypeRelease.guest_address()});
  EXPECT_EQ(ReadU32(tb::kResourceHookA), 11u);
  EXPECT_EQ(ReadU32(tb::kResourceHookB), 12u);
  auto& r = DoubleReturning(tb::slots::TestTypeRelease, 99);
  EXPECT_EQ(Call(tb::slots::InvokeEntryCallback, {0x31000000, 7}).u32(), 99u);
  ASSERT_EQ(r.count(), 1u);
  EXPECT_EQ(r.last().r[0], 0x31000000u);
  EXPECT_EQ(r.last().r[1], 7u);
}

}  // namespace
