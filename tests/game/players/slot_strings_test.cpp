/*
 * Exercises the guest's 16-bit strings and the fixed-block pools that hold their characters. An
 * assignment picks a block by the text's size, copies the text into it and gives the string's old
 * block back to its pool; a borrowed text is pointed to and owns no block. The pools are made when
 * the first block is asked for, out of memory that a double of PoolAllocRaw hands out. A second
 * fixture drives a pool directly, along with the bounded copies and the checksum, which need no
 * string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_pools/pools.h"
#include "players/slot_strings.h"
#include "support/guest_bench.h"

namespace {

using tb::SlotString;

constexpr uint32_t kString = 0x82F00000;
constexpr uint32_t kText = 0x82F01000;
constexpr uint32_t kHeap = 0x50000000;

class SlotStringTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // Hands out rising addresses rounded up to 16 bytes and takes nothing back, so two requests
    // cannot overlap: a request for 20 bytes moves next_ by 32.
    alloc_ = &Double(tb::slots::PoolAllocRaw, [this](tb::PPCContext& c, uint8_t*) {
      const uint32_t size = c.r3.u32;
      c.r3.u64 = next_;
      next_ += (size + 15) & ~15u;
    });
    // An assignment gives back the block its string holds, so the string must be in its initial
    // state before the first one.
    Call(tb::slots::StringInit, {kString});
  }
  SlotString& Str() { return tb::View<SlotString>(base(), kString); }
  void WriteWide(uint32_t at, const std::u16string& text) {
    // Runs one step past the text to write the terminating 0.
    for (size_t i = 0; i <= text.size(); ++i) WriteU16(at + 2 * i, i < text.size() ? text[i] : 0);
  }
  std::u16string ReadWide(uint32_t at) {
    std::u16string out;
    for (uint16_t c; (c = ReadU16(at + 2 * out.size())) != 0;) out.push_back(c);
    return out;
  }
  void Assign(const std::u16string& text) {
    WriteWide(kText, text);
    // The count -1 takes the text up to its terminator; the last argument, 0, asks for a copy,
    // where 1 would borrow kText.
    Call(tb::slots::StringAssign, {kString, kText, static_cast<uint64_t>(-1), 0});
  }
  bool PoolOwns(uint32_t pool, uint32_t address) { return Call(tb::slots::SlotListOwns, {pool, address}).u32() != 0; }

  uint32_t next_ = kHeap;
  tb::test::CallRecorder* alloc_ = nullptr;
};

TEST_F(SlotStringTest, TextsTakeTheBlockOfTheirSizeClass) {
  // The terminator counts too: 7 characters make 16 bytes and fit half of a 32-byte block, 8 make
  // 18 and need the next class. Capacity is the whole block in characters, 32 / 2 = 16.
  const struct {
    size_t length;
    int32_t capacity;
    uint32_t pool;
  } cases[] = {
      {7, 16, tb::kStringPool32}, {8, 32, tb::kStringPool64}, {31, 64, tb::kStringPool128},
      {511, 1024, tb::kStringPool2048},
  };
  for (const auto& c : cases) {
    const std::u16string text(c.length, u'x');
    Assign(text);
    EXPECT_EQ(Str().capacity, c.capacity) << c.length;
    EXPECT_TRUE(PoolOwns(c.pool, Str().chars)) << c.length;
    EXPECT_EQ(ReadWide(Str().chars), text);
    EXPECT_EQ(Str().length, static_cast<int32_t>(c.length));
  }
  EXPECT_EQ(ReadU8(tb::kStringPoolsReady), 1);
}

// A size takes the first class it fits in half of (12 bytes exactly has a
// pool of its own); above 1024 bytes there is none.
TEST_F(SlotStringTest, EachSizeTakesTheFirstClassItFits) {
  const struct {
    uint32_t size, pool;
  } cases[] = {
      {12, tb::kStringPool12},    {11, tb::kStringPool32},     {13, tb::kStringPool32},
      {16, tb::kStringPool32},    {17, tb::kStringPool64},     {32, tb::kStringPool64},
      {33, tb::kStringPool128},   {64, tb::kStringPool128},    {65, tb::kStringPool256},
      {512, tb::kStringPool1024}, {513, tb::kStringPool2048},  {1024, tb::kStringPool2048},
      {1025, 0},
  };
  for (const auto& c : cases) {
    // No string has been given a text yet, so the first request here has to make the pools itself.
    const uint32_t block = Call(tb::slots::StringBlockAlloc, {c.size}).u32();
    if (c.pool == 0) {
      EXPECT_EQ(block, 0u) << c.size;
      continue;
    }
    EXPECT_TRUE(PoolOwns(c.pool, block)) << c.size;
  }
}

// The pools the first text makes: each class's block size and count.
TEST_F(SlotStringTest, ThePoolsHoldTheirClassesBlockCounts) {
  // One short text is enough to make the eight pools, not just the one it uses.
  Assign(u"x");
  const struct {
    uint32_t pool, size, count;
  } pools[] = {{tb::kStringPool12, 12, 512},    {tb::kStringPool32, 32, 512},   {tb::kStringPool64, 64, 1024},
               {tb::kStringPool128, 128, 512},  {tb::kStringPool256, 256, 256}, {tb::kStringPool512, 512, 256},
               {tb::kStringPool1024, 1024, 128}, {tb::kStringPool2048, 2048, 10}};
  for (const auto& p : pools) {
    const auto& pool = tb::View<tb::FixedBlockPool>(base(), p.pool);
    EXPECT_EQ(pool.block_size, p.size) << p.size;
    EXPECT_EQ(pool.block_count, p.count) << p.size;
  }
  // Every class past the smallest takes its blocks whole from the main pool.
  std::vector<uint32_t> sizes;
  for (const auto& call : alloc_->calls) {
    EXPECT_EQ(call.r[1], 0u) << call.r[0];
    sizes.push_back(static_cast<uint32_t>(call.r[0]));
  }
  // Requests are matched by size and not by order: 64 x 1024, 128 x 512 and 256 x 256 each come to
  // 65536 bytes. The 12-byte class at index 0 is left out.
  for (size_t i = 1; i < std::size(pools); ++i)
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), pools[i].size * pools[i].count), sizes.end()) << pools[i].size;
}

// A copy assignment owns its block whatever the caller left in the borrow register.
TEST_F(SlotStringTest, ACopyAssignmentNeverBorrows) {
  WriteWide(kText, u"Kestrel");
  // The routine takes only the string and the text. The 0 and the 1 sit where StringAssign reads
  // its count and borrow flag, and must have no effect: a count of 0 does not shorten the text.
  Call(tb::slots::StringAssignCopy, {kString, kText, 0, 1});
  EXPECT_NE(Str().chars, kText);
  EXPECT_NE(Str().capacity, tb::kBorrowedText);
  EXPECT_EQ(ReadWide(Str().chars), u"Kestrel");
}

TEST_F(SlotStringTest, ATextTooLongForAnyBlockLeavesTheStringEmptyAndIsLogged) {
  tb::test::LogCapture log;
  Assign(u"short");
  const uint32_t old = Str().chars;
  // "short" sits in a 32-byte block, so this count includes it and must fall by one when the
  // string lets go.
  const uint32_t taken = tb::View<tb::FixedBlockPool>(base(), tb::kStringPool32).taken;
  // 512 characters and the terminator are 1026 bytes, just past the 1024 that the largest class
  // accepts; 511 would still fit.
  EXPECT_EQ(Call(tb::slots::StringAssign, {kString, kText, 512, 0}).u32(), 1u);  // still reports 1
  EXPECT_EQ(Str().chars, tb::kEmptyWideText);
  EXPECT_EQ(Str().capacity, tb::kBorrowedText);
  EXPECT_EQ(Str().length, 0);
  // The old block went back to its pool.
  EXPECT_EQ(tb::View<tb::FixedBlockPool>(base(), tb::kStringPool32).taken, taken - 1);
  // A returned block becomes the head of the free list.
  EXPECT_EQ(tb::View<tb::FixedBlockPool>(base(), tb::kStringPool32).free_head, old);
  EXPECT_TRUE(log.Contains("longer than any string block"));
}

TEST_F(SlotStringTest, AnExhaustedPoolGivesEmptyTextsAndSaysSo) {
  tb::test::LogCapture log;
  constexpr uint32_t kStrings = 0x82F10000;
  // 300 characters and the terminator are 602 bytes, which only the 2048-byte class takes. It has
  // ten blocks, so the string at index 10 is the first to go without.
  WriteWide(kText, std::u16string(300, u'y'));
  for (uint32_t i = 0; i < 11; ++i) {
    Call(tb::slots::StringInit, {kStrings + 12 * i});
    Call(tb::slots::StringAssign, {kStrings + 12 * i, kText, static_cast<uint64_t>(-1), 0});
  }
  EXPECT_EQ(tb::View<SlotString>(base(), kStrings + 12 * 9).length, 300);
  EXPECT_EQ(tb::View<SlotString>(base(), kStrings + 12 * 10).chars, tb::kEmptyWideText);
  EXPECT_TRUE(log.Contains("2048-byte blocks is exhausted"));
  // A released block serves the next string.
  Call(tb::slots::StringRelease, {kStrings});
  Call(tb::slots::StringAssign, {kStrings + 12 * 10, kText, static_cast<uint64_t>(-1), 0});
  EXPECT_EQ(tb::View<SlotString>(base(), kStrings + 12 * 10).length, 300);
}

TEST_F(SlotStringTest, FormatFillsTheStringFromItsValues) {
  constexpr uint32_t kFormatString = 0x82F02000, kFormatText = 0x82F02100, kName = 0x82F02200;
  WriteWide(kFormatText, u"%s: %d%%");
  WriteWide(kName, u"Wren\u00E9");
  // The format is passed as a string object, not as a text address, so it needs a SlotString whose
  // chars point at the text.
  tb::View<SlotString>(base(), kFormatString) = SlotString{};
  tb::View<SlotString>(base(), kFormatString).chars = kFormatText;
  EXPECT_EQ(Call(tb::slots::StringFormat, {kString, kFormatString, kName, 75}).u32(), 1u);
  EXPECT_EQ(ReadWide(Str().chars), u"Wren\u00E9: 75%");
  // Five characters of the name, two of ": " and three of "75%".
  EXPECT_EQ(Str().length, 10);
  EXPECT_NE(Str().capacity, tb::kBorrowedText);
  // No format: the shared empty text, borrowed.
  EXPECT_EQ(Call(tb::slots::StringFormat, {kString, 0}).u32(), 1u);
  EXPECT_EQ(Str().chars, tb::kEmptyWideText);
  EXPECT_EQ(Str().capacity, tb::kBorrowedText);
}

TEST_F(SlotStringTest, BorrowedTextIsNeverFreed) {
  WriteWide(kText, u"borrowed");
  Call(tb::slots::StringAssign, {kString, kText, static_cast<uint64_t>(-1), 1});
  EXPECT_EQ(Str().chars, kText);
  // A capacity of -1 marks the characters as someone else's, which is how StringRelease knows to
  // give no block back.
  EXPECT_EQ(Str().capacity, -1);
  Call(tb::slots::StringRelease, {kString});
  EXPECT_EQ(ReadWide(kText), u"borrowed");
  EXPECT_EQ(ReadU8(tb::kStringPoolsReady), 0);  // no block was ever asked for
}

TEST_F(SlotStringTest, ReserveWithKeepCutsToTheShorterLength) {
  Assign(std::u16string(20, u'a') + u"bcdef");  // 25 characters, capacity 64
  // Three characters need only a capacity of 16, so the string moves from its 64-character block
  // to a smaller one and takes the first three characters along.
  EXPECT_EQ(Call(tb::slots::StringReserve, {kString, 3, 1}).u32(), 1u);
  EXPECT_EQ(Str().length, 3);
  EXPECT_EQ(Str().capacity, 16);
  EXPECT_EQ(ReadWide(Str().chars), u"aaa");
  // Without keep the same capacity empties the string.
  EXPECT_EQ(Call(tb::slots::StringReserve, {kString, 5, 0}).u32(), 1u);
  EXPECT_EQ(Str().length, 0);
  EXPECT_EQ(ReadWide(Str().chars), u"");
  // A length of -1 is refused here; unlike in StringAssign it does not stand for the whole text.
  EXPECT_EQ(Call(tb::slots::StringReserve, {kString, static_cast<uint64_t>(-1), 0}).u32(), 0u);
}

// A reserve that finds no block keeps the string's own block and capacity, so
// a later reserve that fits reuses that block.
TEST_F(SlotStringTest, AReserveWithoutABlockKeepsTheStringsBlockAndCapacity) {
  Assign(u"short");  // capacity 16
  const uint32_t block = Str().chars;
  EXPECT_EQ(Call(tb::slots::StringReserve, {kString, 2000, 1}).u32(), 0u);  // past the largest block
  EXPECT_EQ(Str().chars, block);
  EXPECT_EQ(Str().capacity, 16);
  EXPECT_EQ(ReadWide(block), u"short");
  // Four is less than the five characters held, but the text is cut only when the block changes,
  // so "short" stays whole.
  EXPECT_EQ(Call(tb::slots::StringReserve, {kString, 4, 1}).u32(), 1u);  // the same capacity: kept as it is
  EXPECT_EQ(Str().chars, block);
  EXPECT_EQ(ReadWide(block), u"short");
  // Without keep the text is emptied even though the reserve fails; the block and its capacity
  // stay with the string.
  EXPECT_EQ(Call(tb::slots::StringReserve, {kString, 2000, 0}).u32(), 0u);
  EXPECT_EQ(Str().capacity, 16);
  EXPECT_EQ(Str().length, 0);
  EXPECT_EQ(ReadWide(block), u"");
}

TEST_F(SlotStringTest, NarrowTextsWidenWithTheirSign) {
  WriteString(kText, "Ab\xE9");
  Call(tb::slots::StringAssignNarrow, {kString, kText});
  EXPECT_EQ(Str().length, 3);
  // The byte 0xE9 is negative as a signed char and widens to 0xFFE9, not 0x00E9. It is the third
  // character, at offset 4.
  EXPECT_EQ(ReadU16(Str().chars + 4), 0xFFE9);
  EXPECT_EQ(ReadU16(Str().chars + 6), 0);
  // A count cuts the copy and ends it with a 0.
  constexpr uint32_t kOut = 0x82F02000;
  WriteU32(kOut + 4, 0xAAAAAAAA);
  // The count includes the terminator: 2 leaves room for 'A' and the 0. The filler behind them
  // shows that nothing more is written.
  Call(tb::slots::CopySlotString, {kOut, kText, 2});
  EXPECT_EQ(ReadU16(kOut), 'A');
  EXPECT_EQ(ReadU16(kOut + 2), 0);
  EXPECT_EQ(ReadU32(kOut + 4), 0xAAAAAAAAu);
}

TEST_F(SlotStringTest, EqualityNeedsCharactersOnBothSides) {
  constexpr uint32_t kOther = 0x82F00100;
  WriteU32(kOther, 0);  // never assigned
  Assign(u"Name");
  EXPECT_EQ(Call(tb::slots::StringsEqual, {kString, kOther}).u32(), 0u);
  // A second copy of the text at another address, so equality has to come from the characters and
  // not from a shared pointer.
  WriteWide(kText + 0x100, u"Name");
  EXPECT_EQ(Call(tb::slots::StringConstructWide, {kOther, kText + 0x100}).u32(), kOther) << "the string made";
  EXPECT_EQ(Call(tb::slots::StringsEqual, {kString, kOther}).u32(), 1u);
  // Same length, different last character: comparing lengths or only the first characters would
  // call these equal.
  WriteWide(kText + 0x100, u"Namf");
  EXPECT_EQ(Call(tb::slots::StringAssignCopy, {kOther, kText + 0x100}).u32(), kOther) << "the string assigned";
  EXPECT_EQ(Call(tb::slots::StringsEqual, {kString, kOther}).u32(), 0u);
}

class BlockPoolTest : public tb::test::GuestBench {};

TEST_F(BlockPoolTest, TakeAndGiveBack) {
  constexpr uint32_t kPool = 0x82F00000, kMemory = 0x82F01000;
  rex::FillBytes(base(), kPool, 0xA5, sizeof(tb::FixedBlockPool));  // a pool made before
  // Two blocks of 32 bytes, at kMemory and kMemory + 32. Both ways of taking draw on them, so the
  // third take finds none and returns 0 without raising the count.
  Call(tb::slots::SlotListInit, {kPool, 32, 2, kMemory});
  EXPECT_EQ(Call(tb::slots::SlotListTake, {kPool}).u32(), kMemory);
  EXPECT_EQ(Call(tb::slots::SlotListTakeForward, {kPool}).u32(), kMemory + 32);
  EXPECT_EQ(Call(tb::slots::SlotListTake, {kPool}).u32(), 0u);
  EXPECT_EQ(tb::View<tb::FixedBlockPool>(base(), kPool).taken, 2u);
  // Gives the first block back, and the next take returns it.
  Call(tb::slots::SlotListRemoveFirst, {kPool, kMemory});
  EXPECT_EQ(Call(tb::slots::SlotListTake, {kPool}).u32(), kMemory);
  // Only the start of a block counts as owned: one block before the memory, the middle of the
  // first block and the address just past the second are refused.
  const struct {
    uint32_t address;
    bool owned;
  } cases[] = {{kMemory - 32, false}, {kMemory, true}, {kMemory + 16, false}, {kMemory + 32, true}, {kMemory + 64, false}};
  for (const auto& c : cases)
    EXPECT_EQ(Call(tb::slots::SlotListOwns, {kPool, c.address}).u32() != 0, c.owned) << std::hex << c.address;
  // A cleared pool no longer knows its memory, so even its first block is refused.
  Call(tb::slots::SlotListClear, {kPool});
  EXPECT_EQ(Call(tb::slots::SlotListOwns, {kPool, kMemory}).u32(), 0u);
}

TEST_F(BlockPoolTest, BoundedCopiesEndWithinTheirCount) {
  constexpr uint32_t kSrc = 0x82F00000, kDst = 0x82F01000;
  WriteString(kSrc, "abcdef");
  // A guard byte right behind the four that the copy may write, terminator included.
  WriteU8(kDst + 4, 0x77);
  Call(tb::slots::BoundedNarrowCopy, {kDst, kSrc, 4});
  EXPECT_EQ(ReadString(kDst), "abc");
  EXPECT_EQ(ReadU8(kDst + 4), 0x77);
  for (uint32_t i = 0; i < 7; ++i) WriteU16(kSrc + 0x100 + 2 * i, i < 6 ? 'a' + i : 0);
  WriteU16(kDst + 0x100 + 8, 0x7777);
  // Here the count is in characters, not bytes: four of them fill offsets 0 to 7, with the 0 at
  // offset 6 and the guard at 8.
  Call(tb::slots::BoundedWideCopy, {kDst + 0x100, kSrc + 0x100, 4});
  EXPECT_EQ(ReadU16(kDst + 0x100 + 4), 'c');
  EXPECT_EQ(ReadU16(kDst + 0x100 + 6), 0);
  EXPECT_EQ(ReadU16(kDst + 0x100 + 8), 0x7777);
}

// The image's checksum table is the common reflected one (0xEDB88320).
void WriteCrcTable(uint8_t* base) {
  // Each entry is its index taken through eight shift steps, with the polynomial mixed in whenever
  // a 1 is shifted out. Index 128 reaches 1 after seven shifts, and the eighth turns it into
  // 0xEDB88320.
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    rex::Store32(base, tb::kCrc32Table + 4 * n, c);
  }
}

TEST_F(BlockPoolTest, Crc32OverTheImageTable) {
  // Crc32Block looks its entries up in guest memory, so the table has to be there before the first
  // call.
  WriteCrcTable(base());
  constexpr uint32_t kData = 0x82F00000;
  WriteString(kData, "123456789");
  // The well-known check value of CRC-32 for these nine digits. With no bytes at all the
  // inversions at the start and the end cancel out, which gives 0.
  EXPECT_EQ(Call(tb::slots::Crc32Block, {kData, 9}).u32(), 0xCBF43926u);
  EXPECT_EQ(Call(tb::slots::Crc32Block, {kData, 0}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::Crc32Block, {kData, 1}).u32(), 0x83DCEFB7u);
}

}  // namespace
