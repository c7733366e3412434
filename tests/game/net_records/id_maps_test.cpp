#include <algorithm>
#include <cmath>
#include <random>

#include "game/net_transport/transport_bench.h"
#include "net_records/id_maps.h"

namespace tb::test {
namespace {

class IdMapsTest : public TransportBench {
 protected:
  static constexpr uint32_t kList = 0x5EB00000, kMap = 0x5EB00100, kHandles = 0x5EC00000;
  void SetUp() override {
    TransportBench::SetUp();
    frees_ = &Double(slots::GameFree);
    allocs_ = &Double(slots::GameAlloc, [this](PPCContext& c, uint8_t*) { c.r3.u64 = Alloc(c.r3.u32); });
    InstallFunctionTable();
  }
  std::vector<uint32_t> Keys() { return IdListKeys(base(), kList); }
  uint32_t Handle(uint32_t key) {
    const uint32_t h = kHandles + 16 * (key % 0x10000);
    WriteU32(h + 4, key);
    return h;
  }
  uint32_t Insert(uint32_t key) { return Call(slots::IdMapInsertObject, {kMap, Handle(key)}).u32(); }
  uint32_t Erase(uint32_t key) { return Call(slots::IdMapEraseObject, {kMap, Handle(key)}).u32(); }
  uint32_t Find(uint32_t key) { return Call(slots::IdMapFind, {kMap, key}).u32(); }
  IdTree& Tree() { return View<IdMap>(base(), kMap).tree; }
  std::vector<uint32_t> InOrder() {
    std::vector<uint32_t> keys;
    std::function<void(uint32_t)> walk = [&](uint32_t n) {
      if (n == Tree().nil) return;
      walk(View<IdNode>(base(), n).left);
      keys.push_back(View<IdNode>(base(), n).key);
      walk(View<IdNode>(base(), n).right);
    };
    walk(Tree().root);
    return keys;
  }
  CallRecorder* frees_ = nullptr;
  CallRecorder* allocs_ = nullptr;
};

TEST_F(IdMapsTest, RemovalMovesTheFirstKeyIntoTheGapAndAddsGoLast) {
  Call(slots::IdListInit, {kList, 0, 4});
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(View<IdListNode>(base(), View<IdList>(base(), kList).last).next, 0u) << "the last node ends the list";
  Call(slots::IdListRemove, {kList, 2});
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 0, 3}));
  Call(slots::IdListRemove, {kList, 7});  // absent: the list stays as it is
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 0, 3}));
  Call(slots::IdListAddUnique, {kList, 3});  // present, with a node free: not added again
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 0, 3}));
  Call(slots::IdListAddUnique, {kList, 2});
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 0, 3, 2}));
  Call(slots::IdListAddUnique, {kList, 3});
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 0, 3, 2}));
  Call(slots::IdListAddUnique, {kList, 9});  // full: no node for it
  EXPECT_EQ(Keys().size(), 4u);
  EXPECT_EQ(Call(slots::IdListLacks, {kList, 2}).u32(), 0u);
  EXPECT_EQ(Call(slots::IdListLacks, {kList, 7}).u32(), 1u);
  for (uint32_t k : {3u, 1u, 0u, 2u}) Call(slots::IdListRemove, {kList, k});
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(View<IdList>(base(), kList).last, 0u);
  Call(slots::IdListAddUnique, {kList, 1});
  EXPECT_EQ(View<IdList>(base(), kList).first, View<IdList>(base(), kList).last);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{1}));
}

// The list's nodes fill its storage and not a word past it.
TEST_F(IdMapsTest, TheListsNodesStayInsideTheirStorage) {
  constexpr uint32_t kStorage = 0x5EB10000;
  Double(slots::GameAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = kStorage; });
  const uint32_t end = kStorage + 4 * static_cast<uint32_t>(sizeof(IdListNode));
  for (uint32_t a = end; a < end + 16; a += 4) WriteU32(a, 0x5A5A5A5A);
  Call(slots::IdListInit, {kList, 0, 4});
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, 1, 2, 3}));
  for (uint32_t a = end; a < end + 16; a += 4) EXPECT_EQ(ReadU32(a), 0x5A5A5A5Au) << "written past the storage at " << a - end;
}

// Destroy and delete give the list's storage back and leave it empty (a
// second destroy frees nothing); delete frees the record too when asked.
TEST_F(IdMapsTest, ListDestroyAndDeleteGiveBackTheStorage) {
  struct Case {
    const char* name;
    bool destroy;
    uint32_t flags;
    size_t record_freed;
  } cases[] = {{"destroy", true, 0, 0}, {"delete", false, 2, 0}, {"delete and free", false, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Call(slots::IdListInit, {kList, 3, 4});
    const uint32_t storage = View<IdList>(base(), kList).storage;
    Call(slots::IdListRemove, {kList, 4});  // a free node to forget too
    ASSERT_NE(View<IdList>(base(), kList).free, 0u);
    const size_t frees = frees_->count();
    if (c.destroy) {
      Call(slots::IdListDestroy, {kList});
    } else {
      EXPECT_EQ(Call(slots::IdListDelete, {kList, c.flags}).u32(), kList);
    }
    ASSERT_EQ(frees_->count(), frees + 1 + c.record_freed);
    EXPECT_EQ(frees_->calls[frees].r[0], storage);
    if (c.record_freed) {
      EXPECT_EQ(frees_->last().r[0], kList);
    }
    const auto& list = View<IdList>(base(), kList);
    EXPECT_EQ(list.storage, 0u);
    EXPECT_EQ(list.first, 0u);
    EXPECT_EQ(list.last, 0u);
    EXPECT_EQ(list.free, 0u);
    Call(slots::IdListDestroy, {kList});
    EXPECT_EQ(frees_->count(), frees + 1 + c.record_freed) << "nothing left to free";
  }
  // A list with every key taken out still holds its storage.
  Call(slots::IdListInit, {kList, 0, 2});
  const uint32_t storage = View<IdList>(base(), kList).storage;
  for (uint32_t k : {0u, 1u}) Call(slots::IdListRemove, {kList, k});
  ASSERT_EQ(View<IdList>(base(), kList).first, 0u);
  Call(slots::IdListDestroy, {kList});
  EXPECT_EQ(frees_->last().r[0], storage);
  EXPECT_EQ(View<IdList>(base(), kList).storage, 0u);
}

// A list whose storage cannot be had is left empty: no first, last or free
// node over what the record held before.
TEST_F(IdMapsTest, AFailedListAllocationLeavesAnEmptyList) {
  Double(slots::GameAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  for (uint32_t a = 0; a < sizeof(IdList); a += 4) WriteU32(kList + a, 0xAAAAAAAA);
  Call(slots::IdListInit, {kList, 5, 4});
  const auto& list = View<IdList>(base(), kList);
  EXPECT_EQ(list.storage, 0u);
  EXPECT_EQ(list.first, 0u);
  EXPECT_EQ(list.last, 0u);
  EXPECT_EQ(list.free, 0u);
  EXPECT_EQ(list.first_key, 5u);
  EXPECT_EQ(list.count, 4u);
  EXPECT_TRUE(Keys().empty());
}

// The checker's black height: 1 at the leaves, one more for each black node
// on the way down; a red node over a red child, or two sides of unequal
// height, break the rules (0).
TEST_F(IdMapsTest, TheBlackHeightCountsEachBlackNodeAndRefusesABrokenTree) {
  Call(slots::IdMapInit, {kMap});
  EXPECT_EQ(IdTreeBlackHeight(base(), kMap + 4), 1u) << "an empty tree";
  Insert(1);
  EXPECT_EQ(IdTreeBlackHeight(base(), kMap + 4), 2u);
  Insert(2);
  Insert(3);
  EXPECT_EQ(IdTreeBlackHeight(base(), kMap + 4), 2u) << "a black root over two red children";
  Insert(4);
  EXPECT_EQ(IdTreeBlackHeight(base(), kMap + 4), 3u) << "the children turned black";
  auto& root = View<IdNode>(base(), Tree().root);
  auto& three = View<IdNode>(base(), root.right);
  ASSERT_EQ(three.key, 3u);
  three.colour = kIdRed;  // over the red 4
  EXPECT_EQ(IdTreeBlackHeight(base(), kMap + 4), 0u);
  three.colour = kIdBlack;
  View<IdNode>(base(), root.left).colour = kIdRed;  // the left side one black node short
  EXPECT_EQ(IdTreeBlackHeight(base(), kMap + 4), 0u);
}

TEST_F(IdMapsTest, AThousandAscendingKeysStayBalancedAndLeaveAnEmptyTree) {
  Call(slots::IdMapInit, {kMap});
  for (uint32_t k = 1; k <= 1000; ++k) ASSERT_EQ(Insert(k), 1u) << k;
  const uint32_t black = IdTreeBlackHeight(base(), kMap + 4);
  ASSERT_NE(black, 0u) << "red-black rules hold";
  EXPECT_LE(2 * black, 2 * std::log2(1001.0) + 2);
  for (uint32_t k = 1; k <= 1000; ++k) ASSERT_EQ(Find(k), Handle(k)) << k;
  EXPECT_EQ(Find(1001), 0u);
  std::vector<uint32_t> order(1000);
  for (uint32_t i = 0; i < 1000; ++i) order[i] = i + 1;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (size_t i = 0; i < order.size(); ++i) {
    ASSERT_EQ(Erase(order[i]), 1u);
    if (i % 97 == 0) {
      ASSERT_NE(IdTreeBlackHeight(base(), kMap + 4), 0u) << "after " << i;
    }
  }
  EXPECT_EQ(Tree().root, Tree().nil);
  EXPECT_EQ(Erase(5), 0u);
}

// Three keys in each order: the middle one ends at the root, black over
// its two red children, whichever side the parent hangs from.
TEST_F(IdMapsTest, ThreeKeysInAnyOrderBalanceUnderTheMiddleOne) {
  uint32_t keys[3] = {1, 2, 3};
  do {
    SCOPED_TRACE(::testing::Message() << keys[0] << keys[1] << keys[2]);
    Call(slots::IdMapInit, {kMap});
    for (uint32_t k : keys) ASSERT_EQ(Insert(k), 1u);
    ASSERT_NE(Tree().root, Tree().nil);
    const auto& root = View<IdNode>(base(), Tree().root);
    EXPECT_EQ(root.key, 2u);
    EXPECT_EQ(root.colour, kIdBlack);
    EXPECT_EQ(View<IdNode>(base(), root.left).key, 1u);
    EXPECT_EQ(View<IdNode>(base(), root.right).key, 3u);
    EXPECT_EQ(View<IdNode>(base(), root.left).parent, Tree().root);
    EXPECT_EQ(View<IdNode>(base(), root.right).parent, Tree().root);
    EXPECT_EQ(IdTreeBlackHeight(base(), kMap + 4), 2u);
    EXPECT_EQ(InOrder(), (std::vector<uint32_t>{1, 2, 3}));
    for (uint32_t k = 1; k <= 3; ++k) EXPECT_EQ(Find(k), Handle(k)) << k;
    Call(slots::IdMapDestroy, {kMap});
  } while (std::next_permutation(keys, keys + 3));
}

TEST_F(IdMapsTest, KeysCompareUnsignedAndAPresentKeyKeepsItsValue) {
  Call(slots::IdMapInit, {kMap});
  for (uint32_t k : {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 1u}) Insert(k);
  EXPECT_EQ(InOrder(), (std::vector<uint32_t>{1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu}));
  const uint32_t other = 0x5ED00000;
  WriteU32(other + 4, 1);
  EXPECT_EQ(Call(slots::IdMapInsertObject, {kMap, other}).u32(), 0u);
  EXPECT_EQ(Find(1), Handle(1));
}

TEST_F(IdMapsTest, TheLastLookupIsCachedUntilTheTreeChanges) {
  // A map made over memory that held a map: every word names a node of key 8,
  // which a cache kept from before would answer.
  constexpr uint32_t kOldNode = 0x5ED00200;
  WriteU32(kOldNode + offsetof(IdNode, key), 8);
  WriteU32(kOldNode + offsetof(IdNode, value), 0x77);
  for (uint32_t at = 0; at < sizeof(IdMap); at += 4) WriteU32(kMap + at, kOldNode);
  Call(slots::IdMapInit, {kMap});
  EXPECT_EQ(Tree().flag, 0u);
  EXPECT_EQ(Tree().cache, 0u);
  EXPECT_EQ(Tree().root, Tree().nil);
  EXPECT_EQ(Tree().nil, kMap + kIdMapTree + offsetof(IdTree, nil_node));
  EXPECT_EQ(Tree().nil_node.left, 0u);
  EXPECT_EQ(Tree().nil_node.right, 0u);
  EXPECT_EQ(Tree().nil_node.parent, 0u);
  EXPECT_EQ(Tree().nil_node.colour, kIdBlack);
  EXPECT_EQ(Tree().nil_node.flag, 0u);
  EXPECT_EQ(Find(8), 0u);
  Insert(4);
  Insert(8);
  const uint32_t out = 0x5ED00100;
  EXPECT_EQ(Call(slots::IdMapLookup, {kMap + 4, 8, out}).u32(), 1u);
  EXPECT_EQ(ReadU32(out), Handle(8));
  const uint32_t cached = Tree().cache;
  EXPECT_EQ(View<IdNode>(base(), cached).key, 8u);
  WriteU32(cached + offsetof(IdNode, value), 0x1234);  // only the cache would still see this
  EXPECT_EQ(Find(8), 0x1234u);
  EXPECT_EQ(Call(slots::IdMapLookup, {kMap + 4, 8, out}).u32(), 1u) << "found in the cache";
  EXPECT_EQ(ReadU32(out), 0x1234u);
  Insert(9);
  EXPECT_EQ(Tree().cache, 0u);
  WriteU32(out, 0xAAAA);
  EXPECT_EQ(Call(slots::IdMapLookup, {kMap + 4, 5, out}).u32(), 0u);
  EXPECT_EQ(ReadU32(out), 0xAAAAu) << "untouched when absent";
}

TEST_F(IdMapsTest, The129thKeyTakesASecondBlockAndEveryBlockGoesBack) {
  // The game's allocator hands out memory as it was left: a block's every
  // word is set up by the map, not found zero.
  allocs_ = &Double(slots::GameAlloc, [this](PPCContext& c, uint8_t* b) {
    const uint32_t size = c.r3.u32, block = Alloc(size);
    std::fill_n(b + block, size, uint8_t{0xA5});
    c.r3.u64 = block;
  });
  InstallFunctionTable();
  Call(slots::IdMapInit, {kMap});
  const size_t at_start = allocs_->count();
  for (uint32_t k = 0; k < 128; ++k) Insert(k);
  EXPECT_EQ(allocs_->count(), at_start);
  // A full block's freed node is taken again before a new block.
  Erase(7);
  EXPECT_EQ(Insert(1000), 1u);
  EXPECT_EQ(allocs_->count(), at_start);
  EXPECT_EQ(Find(1000), Handle(1000));
  Insert(128);
  EXPECT_EQ(allocs_->count(), at_start + 1);
  // Each block's slot header describes its own nodes.
  uint32_t blocks = 0;
  for (uint32_t b = Tree().blocks; b != 0 && blocks < 3; b = View<IdNodeBlock>(base(), b).next, ++blocks) {
    const auto& block = View<IdNodeBlock>(base(), b);
    EXPECT_EQ(block.slot_base, b);
    EXPECT_EQ(block.slot_size, sizeof(IdNode));
    EXPECT_EQ(block.slot_capacity, kIdNodesPerBlock);
    EXPECT_EQ(block.zero, 0u);
  }
  EXPECT_EQ(blocks, 2u);
  Erase(1000);
  for (uint32_t k = 0; k <= 128; ++k) Erase(k);
  EXPECT_EQ(frees_->count(), 2u);
  EXPECT_EQ(Tree().blocks, 0u);
  EXPECT_EQ(Insert(3), 1u) << "a new block on demand";
}

// Destroy and delete hand every node's block back and leave an empty tree;
// delete frees the record too when asked, and answers the map.
TEST_F(IdMapsTest, DestroyAndDeleteGiveBackTheNodesAndDeleteFreesTheRecordWhenAsked) {
  struct Case {
    const char* name;
    bool destroy;
    uint32_t flags;
    size_t record_freed;
  } cases[] = {{"destroy", true, 0, 0}, {"delete", false, 0, 0}, {"delete and free", false, 3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Call(slots::IdMapInit, {kMap});
    for (uint32_t k : {5u, 2u, 9u}) Insert(k);
    const uint32_t block = Tree().blocks;
    ASSERT_EQ(Find(9), Handle(9));  // cached
    const size_t frees = frees_->count();
    if (c.destroy) {
      Call(slots::IdMapDestroy, {kMap});
    } else {
      EXPECT_EQ(Call(slots::IdMapDelete, {kMap, c.flags}).u32(), kMap);
    }
    ASSERT_EQ(frees_->count(), frees + 1 + c.record_freed);
    EXPECT_EQ(frees_->calls[frees].r[0], block);
    if (c.record_freed) {
      EXPECT_EQ(frees_->last().r[0], kMap);
    }
    EXPECT_EQ(Tree().root, Tree().nil);
    EXPECT_EQ(Tree().cache, 0u);
    EXPECT_EQ(Tree().blocks, 0u);
  }
}

TEST_F(IdMapsTest, AFailedBlockRefusesTheInsert) {
  Double(slots::GameAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  InstallFunctionTable();
  for (uint32_t at = 0; at < sizeof(IdMap); at += 4) WriteU32(kMap + at, 0x5ED00200);
  Call(slots::IdMapInit, {kMap});
  EXPECT_EQ(Tree().blocks, 0u) << "no block, not the old word";
  EXPECT_EQ(Insert(1), 0u);
  EXPECT_EQ(Find(1), 0u);
}

}  // namespace
}  // namespace tb::test
