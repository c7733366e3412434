/*
 * Runs the guest's linked-list and perfect-hash routines on hand-built guest memory and checks the
 * words they leave behind. The list tests link nodes at fixed addresses and read the link words
 * back, so later expectations build on the calls before them. The hash tests write the table,
 * bucket and slot words themselves, then look keys up through the routine under test.
 */
#include <gtest/gtest.h>

#include "core_containers/containers.h"
#include "core_heap/heap.h"
#include "support/guest_bench.h"

namespace {

constexpr uint32_t kHead = 0x20000000;
constexpr uint32_t kA = 0x20000100, kB = 0x20000200, kC = 0x20000300;
constexpr uint32_t kOut = 0x20000F00;

class ListTest : public tb::test::GuestBench {
 protected:
  // A node keeps its previous link in its first word and its next link at +4. The head is read
  // with the same layout.
  uint32_t Prev(uint32_t n) { return ReadU32(n); }
  uint32_t Next(uint32_t n) { return ReadU32(n + 4); }
};

TEST_F(ListTest, AppendInsertAndUnlinkKeepBothLinks) {
  Call(tb::slots::LinkedListAppend, {kHead, kA});
  EXPECT_EQ(Next(kHead), kA);
  EXPECT_EQ(Prev(kA), kHead);
  EXPECT_EQ(Next(kA), 0u);
  Call(tb::slots::LinkedListAppend, {kHead, kB});
  // Inserting at the front from a middle node still goes right after the head.
  Call(tb::slots::ListInsertFront, {kB, kC});
  EXPECT_EQ(Next(kHead), kC);
  EXPECT_EQ(Prev(kC), kHead);
  EXPECT_EQ(Next(kC), kA);
  EXPECT_EQ(Prev(kA), kC);
  // Unlinking joins C to B and also clears both words of A, so the removed node no longer points
  // into the list.
  Call(tb::slots::ListUnlink, {kA});
  EXPECT_EQ(Next(kC), kB);
  EXPECT_EQ(Prev(kB), kC);
  EXPECT_EQ(Prev(kA), 0u);
  EXPECT_EQ(Next(kA), 0u);
  Call(tb::slots::NodeFirstChild, {kHead, kOut});
  EXPECT_EQ(ReadU32(kOut), kC);
}

TEST_F(ListTest, FindStartsAtTheGivenNodeUnlessItIsTheHead) {
  for (uint32_t n : {kA, kB, kC}) Call(tb::slots::LinkedListAppend, {kHead, n});
  std::vector<uint32_t> seen;
  // The test routine: the node whose word +8 equals the context.
  auto& test = Double(tb::slots::SharedReturnZero, [&](tb::PPCContext& c, uint8_t* b) {
    seen.push_back(c.r3.u32);
    c.r3.u64 = rex::Load32(b, c.r3.u32 + 8) == c.r4.u32 ? 1 : 0;
  });
  WriteU32(kA + 8, 7);
  WriteU32(kC + 8, 7);
  uint32_t routine = tb::slots::SharedReturnZero.guest_address();
  WriteU32(kOut, 0xDEAD);
  Call(tb::slots::LinkedListFind, {kHead, routine, 7, kOut});
  EXPECT_EQ(ReadU32(kOut), kA);
  EXPECT_EQ(seen, (std::vector<uint32_t>{kA})) << "the head itself is not tested";
  Call(tb::slots::LinkedListFind, {kB, routine, 7, kOut});
  EXPECT_EQ(ReadU32(kOut), kC);
  // The last node, whose next word is 0, is tested itself.
  Call(tb::slots::LinkedListFind, {kC, routine, 7, kOut});
  EXPECT_EQ(ReadU32(kOut), kC);
  seen.clear();
  // No node holds 9, so the search runs from B to the end of the list and stores 0 in the out
  // word.
  Call(tb::slots::LinkedListFind, {kB, routine, 9, kOut});
  EXPECT_EQ(ReadU32(kOut), 0u);
  EXPECT_EQ(seen, (std::vector<uint32_t>{kB, kC}));
  EXPECT_GT(test.count(), 0u);
}

class PerfectHashTest : public tb::test::GuestBench {
 protected:
  static constexpr uint32_t kTable = 0x20000000;
  static constexpr uint32_t kBuckets = 0x20000100;
  static constexpr uint32_t kSlots = 0x20000200;
  static constexpr uint32_t kValue = 0x20000F00;

  // Two buckets; bucket b holds key k at slot (M2 * M1 * k) % NS.
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kTable, 3);  // M1
    WriteU32(kTable + 4, 2);
    WriteU32(kTable + 8, kBuckets);
    for (uint32_t b = 0; b < 2; ++b) {
      WriteU32(kBuckets + 16 * b, 5);       // M2
      WriteU32(kBuckets + 16 * b + 4, 4);   // NS
      WriteU32(kBuckets + 16 * b + 12, kSlots + 64 * b);
    }
  }
  void Place(uint32_t key, uint32_t value) {
    // This must follow the lookup's own arithmetic, or keys land where it does not look. Key 10
    // gives h = 30, bucket 0 and index 150 % 4 = 2; key 7 gives h = 21, bucket 1 and index 105 % 4
    // = 1.
    uint32_t h = 3 * key;
    uint32_t slot = kSlots + 64 * (h % 2) + 8 * ((5 * h) % 4);
    WriteU32(slot, key);
    WriteU32(slot + 4, value);
  }
};

TEST_F(PerfectHashTest, LooksUpWithTwoProbes) {
  Place(10, 111);
  Place(7, 222);
  WriteU32(kValue, 0);
  EXPECT_EQ(Call(tb::slots::PerfectHashLookup, {kTable, 10, kValue}).u32(), 0u);
  EXPECT_EQ(ReadU32(kValue), 111u);
  EXPECT_EQ(Call(tb::slots::PerfectHashLookup, {kTable, 7, kValue}).u32(), 0u);
  EXPECT_EQ(ReadU32(kValue), 222u);
  // 14 lands in 10's slot (same bucket, same index): absent, value untouched.
  WriteU32(kValue, 0xAAAA);
  EXPECT_EQ(Call(tb::slots::PerfectHashLookup, {kTable, 14, kValue}).u32(), 1u);
  EXPECT_EQ(ReadU32(kValue), 0xAAAAu);
}

struct EmptyCase {
  const char* what;
  uint32_t word;  // address to clear
};

TEST_F(PerfectHashTest, EmptyTablesAnswerAbsentWithoutDividing) {
  Place(10, 111);
  for (EmptyCase c : {EmptyCase{"no buckets", kTable + 4},
                      EmptyCase{"no slots", kBuckets + 16 * ((3 * 10) % 2) + 4},
                      EmptyCase{"no slot array", kBuckets + 16 * ((3 * 10) % 2) + 12}}) {
    // Rewrites the counts and the slot pointer, because the previous case cleared one of them.
    SetUp();
    Place(10, 111);
    // In the last case a lookup that followed the cleared slot pointer would read address 16, find
    // the key 10 planted below and answer 0, so the test would fail.
    WriteU32(c.word, 0);
    // Where a slot array at address 0 would hold key 10's slot (index 2).
    WriteU32(8 * ((5 * 3 * 10) % 4), 10);
    WriteU32(kValue, 0xAAAA);
    EXPECT_EQ(Call(tb::slots::PerfectHashLookup, {kTable, 10, kValue}).u32(), 1u) << c.what;
    EXPECT_EQ(ReadU32(kValue), 0xAAAAu) << c.what;
  }
}

}  // namespace
