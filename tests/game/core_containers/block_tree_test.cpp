/*
 * Runs the guest's red-black tree routines on node records laid out in guest memory and checks
 * them by reading the link, colour and key words back. The fixture sets up a root record that is
 * itself a node of the tree, and its helpers insert, find and walk by calling the guest routines.
 * The tests compare the tree with a model set, check the colour and balance rules, and pin down
 * how the iterator chooses between a caller's stack and parent links. Results come back through
 * one shared output word, so each has to be read before the next call.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "core_containers/containers.h"
#include "core_heap/heap.h"
#include "support/guest_bench.h"

namespace {

using tb::kTreeSentinel;

constexpr uint32_t kRootRecord = 0x20000000;
// Words of a record as the helpers below read them: parent at 0, left at 4, right at 8, colour at
// 12, key at 28. The largest user takes 600 records, 28800 bytes, well short of the scratch
// addresses from 0x20E00000 on.
constexpr uint32_t kNodes = 0x20001000;  // 48-byte node records
constexpr uint32_t kOut = 0x20F00000;
// The first word holds the stack's address while the walk uses the stack, and 0 once it goes by
// parent links.
constexpr uint32_t kIterator = 0x20F00010;
constexpr uint32_t kProbe = 0x20F00100;
constexpr uint32_t kStack = 0x20F01000;
constexpr uint32_t kKeyOffset = 28;  // the key of the heap's block order

class BlockTreeTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // The root record takes the largest key, so the first node inserted goes to its left. It also
    // counts as a node: walks end with 0xFFFFFFFF, and the expected counts are one above the
    // number of inserts.
    WriteU32(kRootRecord + kKeyOffset, 0xFFFFFFFF);
    Call(tb::slots::BlockTreeInit, {kRootRecord});
  }

  uint32_t Parent(uint32_t n) { return ReadU32(n); }
  uint32_t Left(uint32_t n) { return ReadU32(n + 4); }
  uint32_t Right(uint32_t n) { return ReadU32(n + 8); }
  uint32_t Colour(uint32_t n) { return ReadU32(n + 12); }
  uint32_t Key(uint32_t n) { return ReadU32(n + kKeyOffset); }

  // The key has to be in the node before the call, because the order routine reads it from there.
  // Answers 1 when the node was linked and 0 when its key is already in the tree.
  uint32_t Insert(uint32_t node, uint32_t key) {
    WriteU32(node + kKeyOffset, key);
    return Call(tb::slots::TreeInsert,
                {kRootRecord, node, tb::slots::BlockOrderInsert.guest_address(), 0})
        .u32();
  }
  // The probe is a record of which only the key word is filled in; it is never linked. Answers the
  // matching node's address, or 0 when no node has the key.
  uint32_t Find(uint32_t key) {
    WriteU32(kProbe + kKeyOffset, key);
    Call(tb::slots::TreeFind, {kRootRecord, kOut, tb::slots::BlockOrderFind.guest_address(), kProbe});
    return ReadU32(kOut);
  }
  // The top node need not be the root record: a rebalancing insert can lift another node above it.
  uint32_t Root() {
    Call(tb::slots::TreeRoot, {kRootRecord, kOut});
    return ReadU32(kOut);
  }

  // Checks every red-black rule below n; answers the black height.
  int CheckSubtree(uint32_t n, uint32_t low, uint32_t high, size_t* count) {
    // An empty child counts as one black level, so a black leaf answers 2 and a red leaf 1.
    if (n == kTreeSentinel) return 1;
    ++*count;
    uint32_t key = Key(n);
    EXPECT_TRUE(key >= low && key <= high) << std::hex << n;
    EXPECT_TRUE(Colour(n) == tb::kTreeRed || Colour(n) == tb::kTreeBlack);
    if (Colour(n) == tb::kTreeRed) {
      // An empty child needs no special case here: its link names the sentinel, whose colour word
      // is black.
      EXPECT_EQ(Colour(Left(n)), tb::kTreeBlack);
      EXPECT_EQ(Colour(Right(n)), tb::kTreeBlack);
    }
    // The sentinel stands for every empty child at once, so its parent word cannot match them all
    // and is left out.
    if (Left(n) != kTreeSentinel) {
      EXPECT_EQ(Parent(Left(n)), n);
    }
    if (Right(n) != kTreeSentinel) {
      EXPECT_EQ(Parent(Right(n)), n);
    }
    // Both bounds are inclusive, so the left side ends at key - 1. Key 0 keeps 0 as its bound,
    // since 0 - 1 would wrap to 0xFFFFFFFF and let every key pass.
    int lh = CheckSubtree(Left(n), low, key == 0 ? 0 : key - 1, count);
    int rh = CheckSubtree(Right(n), key + 1, high, count);
    EXPECT_EQ(lh, rh) << "black heights differ below 0x" << std::hex << n;
    return lh + (Colour(n) == tb::kTreeBlack ? 1 : 0);
  }
  void CheckInvariants(size_t expected_count) {
    uint32_t root = Root();
    EXPECT_EQ(Parent(root), kTreeSentinel);
    EXPECT_EQ(Colour(root), tb::kTreeBlack);
    EXPECT_EQ(Colour(kTreeSentinel), tb::kTreeBlack);
    EXPECT_EQ(Left(kTreeSentinel), kTreeSentinel);
    EXPECT_EQ(Right(kTreeSentinel), kTreeSentinel);
    size_t count = 0;
    CheckSubtree(root, 0, 0xFFFFFFFF, &count);
    EXPECT_EQ(count, expected_count);
  }

  // Keys in walk order through the iterator (stack_slots 0: no stack).
  std::vector<uint32_t> Walk(uint32_t stack_slots) {
    uint32_t stack = stack_slots ? kStack : 0;
    Call(tb::slots::TreeIterBegin, {kIterator, kRootRecord, stack, 4 * stack_slots});
    std::vector<uint32_t> keys;
    // The guard ends the loop if broken links make the walk go in circles; the largest tree here
    // has 601 nodes.
    for (int guard = 0; guard < 100000; ++guard) {
      Call(tb::slots::TreeIterNext, {kIterator, kOut});
      uint32_t n = ReadU32(kOut);
      if (n == 0) break;
      keys.push_back(Key(n));
    }
    return keys;
  }
  // Walks without an iterator: each step needs only the node before it. The next address is read
  // from the output word after the call, and 0 ends the walk.
  std::vector<uint32_t> WalkByNext() {
    std::vector<uint32_t> keys;
    Call(tb::slots::TreeFirst, {kRootRecord, kOut});
    for (uint32_t n = ReadU32(kOut); n != 0; n = ReadU32(kOut)) {
      keys.push_back(Key(n));
      Call(tb::slots::TreeNext, {n, kOut});
    }
    return keys;
  }
};

TEST_F(BlockTreeTest, RandomOperationsMatchAnOrderedSet) {
  std::mt19937 rng(77);
  // Holds the root record's key from the start. node_of does not list that key, so the root record
  // is never picked for removal.
  std::set<uint32_t> model{0xFFFFFFFF};
  std::map<uint32_t, uint32_t> node_of;  // key -> node
  std::vector<uint32_t> free_nodes;
  for (uint32_t i = 0; i < 600; ++i) free_nodes.push_back(kNodes + 48 * i);

  for (int step = 0; step < 3000; ++step) {
    bool insert = node_of.empty() || rng() % 100 < 55;
    // With no free node left the step removes instead. node_of cannot be empty there, since all
    // 600 nodes are then in the tree.
    if (insert && !free_nodes.empty()) {
      // 700 possible keys over 600 nodes give both fresh and repeated keys. A refused node stays
      // on the free list and is tried again with another key.
      uint32_t key = rng() % 700;
      uint32_t node = free_nodes.back();
      bool fresh = model.insert(key).second;
      uint32_t root_before = Root();
      ASSERT_EQ(Insert(node, key), fresh ? 1u : 0u) << "step " << step;
      if (fresh) {
        free_nodes.pop_back();
        node_of[key] = node;
      } else {
        EXPECT_EQ(Root(), root_before);
      }
    } else {
      auto it = node_of.begin();
      std::advance(it, rng() % node_of.size());
      uint32_t node = it->second;
      Call(tb::slots::TreeRemove, {node});
      // A removed node's three links are cleared.
      EXPECT_EQ(Parent(node), 0u);
      EXPECT_EQ(Left(node), 0u);
      EXPECT_EQ(Right(node), 0u);
      model.erase(it->first);
      free_nodes.push_back(node);
      node_of.erase(it);
    }
    CheckInvariants(model.size());
    // The checks inside CheckInvariants do not stop the test, so this ends it at the first step
    // that broke the tree.
    if (HasFailure()) FAIL() << "at step " << step;
    uint32_t probe = rng() % 700;
    uint32_t found = Find(probe);
    // Comparing addresses, not just presence, shows that a removal leaves every other key in its
    // own node. node_of is indexed only for keys in the model, so the lookup adds no entry.
    ASSERT_EQ(found, model.count(probe) ? node_of[probe] : 0u);
    if (step % 25 == 0) {
      std::vector<uint32_t> expected(model.begin(), model.end());
      ASSERT_EQ(Walk(0), expected);
      // 64 slots hold any path: a red-black tree of 601 nodes is at most 18 levels deep.
      ASSERT_EQ(Walk(64), expected);
      ASSERT_EQ(WalkByNext(), expected);
    }
  }
}

TEST_F(BlockTreeTest, StackWalkStaysInsideAShortStack) {
  std::vector<uint32_t> expected;
  for (uint32_t i = 0; i < 200; ++i) {
    ASSERT_EQ(Insert(kNodes + 48 * i, i * 3), 1u);
    expected.push_back(i * 3);
  }
  expected.push_back(0xFFFFFFFF);
  for (uint32_t slots : {1u, 2u, 3u, 5u}) {
    // Eight pattern words directly behind the stack show any write past its last slot.
    for (uint32_t i = 0; i < 8; ++i) WriteU32(kStack + 4 * slots + 4 * i, 0xA5A5A5A5);
    EXPECT_EQ(Walk(slots), expected) << slots << " slots";
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ReadU32(kStack + 4 * slots + 4 * i), 0xA5A5A5A5u);
  }
  // A stack whose size holds no whole slot walks by parent links and is
  // never written; one of a single slot takes the root before it gives up.
  WriteU32(kStack, 0xA5A5A5A5);
  // Filled beforehand so that the 0 read below must have been written by TreeIterBegin.
  WriteU32(kIterator + 4, 0xA5A5A5A5);
  Call(tb::slots::TreeIterBegin, {kIterator, kRootRecord, kStack, 3});
  EXPECT_EQ(ReadU32(kIterator), 0u);
  EXPECT_EQ(ReadU32(kIterator + 4), 0u);
  EXPECT_EQ(ReadU32(kStack), 0xA5A5A5A5u);
  Call(tb::slots::TreeIterBegin, {kIterator, kRootRecord, kStack, 4});
  EXPECT_EQ(ReadU32(kIterator), 0u);
  EXPECT_NE(ReadU32(kStack), 0xA5A5A5A5u);
}

TEST_F(BlockTreeTest, StackJustDeepEnoughForThePathIsKept) {
  // One node under the root record: the path to it and the empty left
  // child below it take three slots.
  ASSERT_EQ(Insert(kNodes, 7), 1u);
  const std::vector<uint32_t> expected = {7, 0xFFFFFFFF};
  Call(tb::slots::TreeIterBegin, {kIterator, kRootRecord, kStack, 12});
  EXPECT_EQ(ReadU32(kIterator), kStack) << "three slots";
  EXPECT_EQ(Walk(3), expected);
  Call(tb::slots::TreeIterBegin, {kIterator, kRootRecord, kStack, 8});
  EXPECT_EQ(ReadU32(kIterator), 0u) << "two slots: parent links";
  EXPECT_EQ(ReadU32(kIterator + 4), 0u) << "two slots: parent links";
  EXPECT_EQ(Walk(2), expected);
}

// The first path fits the stack but a later left spine does not: the walk
// goes on by parent links from there and writes nothing past the stack. A
// later path that just fills the stack keeps it.
TEST_F(BlockTreeTest, ALaterPathDeeperThanTheStackIsWalkedByParentLinks) {
  // Without rebalancing the shape follows from the insert order alone: 1 hangs left of the root
  // record, 10 right of 1, and 9, 8, 7 and 6 form a left spine below 10.
  WriteU32(kRootRecord + 12, tb::kTreeNoRebalance);
  const uint32_t keys[] = {1, 10, 9, 8, 7, 6};
  for (uint32_t i = 0; i < 2; ++i) ASSERT_EQ(Insert(kNodes + 48 * i, keys[i]), 1u);
  Call(tb::slots::TreeIterBegin, {kIterator, kRootRecord, kStack, 12});
  Call(tb::slots::TreeIterNext, {kIterator, kOut});
  EXPECT_EQ(ReadU32(kOut), kNodes);
  EXPECT_EQ(ReadU32(kIterator), kStack) << "the step to 10 fills the three slots";
  for (uint32_t i = 2; i < 6; ++i) ASSERT_EQ(Insert(kNodes + 48 * i, keys[i]), 1u);
  for (uint32_t i = 0; i < 8; ++i) WriteU32(kStack + 12 + 4 * i, 0xA5A5A5A5);
  // The first path is still the root record, 1 and its empty left child, three slots. Stepping
  // right from 1 then meets 10, 9, 8, 7 and 6, which cannot fit.
  Call(tb::slots::TreeIterBegin, {kIterator, kRootRecord, kStack, 12});
  ASSERT_EQ(ReadU32(kIterator), kStack) << "the first path fits";
  EXPECT_EQ(Walk(3), (std::vector<uint32_t>{1, 6, 7, 8, 9, 10, 0xFFFFFFFF}));
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ReadU32(kStack + 12 + 4 * i), 0xA5A5A5A5u) << i;
}

// The compare routine is a guest call and may spoil its argument registers:
// the insert and the find hand it the node and the key again at every step.
TEST_F(BlockTreeTest, CompareThatSpoilsItsArgumentsStillOrdersTheTree) {
  const auto spoiling = [](tb::PPCContext& c, uint8_t* b) {
    const uint32_t node = rex::Load32(b, c.r3.u32 + kKeyOffset), key = rex::Load32(b, c.r4.u32 + kKeyOffset);
    c.r3.s64 = node > key ? -1 : (node < key ? 1 : 0);
    // The address names a readable record with key 0x7FFFFFFF, above all the keys inserted. A
    // search that reused the spoilt r4 would go wrong quietly: inserting 30, it would find 50
    // smaller than the key and turn right.
    for (unsigned r = 4; r <= 10; ++r) c.gpr(r).u64 = 0x20E00000;
  };
  auto& compares = Double(tb::slots::HeapHookPassResult, spoiling);
  WriteU32(0x20E00000 + kKeyOffset, 0x7FFFFFFF);  // what a spoilt register would name
  const uint32_t keys[] = {50, 30, 70, 20, 40, 60, 80, 35};
  for (uint32_t i = 0; i < 8; ++i) {
    WriteU32(kNodes + 48 * i + kKeyOffset, keys[i]);
    ASSERT_EQ(Call(tb::slots::TreeInsert, {kRootRecord, kNodes + 48 * i,
                                           tb::slots::HeapHookPassResult.guest_address(), 0}).u32(), 1u);
  }
  CheckInvariants(9);
  for (uint32_t i = 0; i < 8; ++i) {
    WriteU32(kProbe + kKeyOffset, keys[i]);
    const size_t before = compares.count();
    Call(tb::slots::TreeFind, {kRootRecord, kOut, tb::slots::HeapHookPassResult.guest_address(), kProbe});
    EXPECT_EQ(ReadU32(kOut), kNodes + 48 * i) << keys[i];
    // One compare per node on the path, none past the match.
    size_t path = 1;
    // Counts the nodes from the match up to the top, whose parent is the sentinel. The top node
    // itself costs one compare.
    for (uint32_t n = kNodes + 48 * i; Parent(n) != kTreeSentinel; n = Parent(n)) ++path;
    EXPECT_EQ(compares.count() - before, path) << keys[i];
  }
}

// The insert repair's four shapes under a black grandparent with no uncle:
// an outer child takes one rotation at the grandparent, an inner one first
// a rotation at the parent; the node that rises ends black over two red.
TEST_F(BlockTreeTest, InsertRepairRotatesEachShapeOnce) {
  constexpr uint32_t g = kNodes, p = kNodes + 48, z = kNodes + 96;
  std::vector<std::pair<char, uint32_t>> rotations;
  for (char dir : {'L', 'R'}) {
    auto& slot = dir == 'L' ? tb::slots::TreeRotateLeft : tb::slots::TreeRotateRight;
    Double(slot, [&rotations, dir](tb::PPCContext& c, uint8_t* b) {
      // The node is recorded before the real rotation runs, because the rotation hands back the
      // risen node in r3.
      rotations.emplace_back(dir, c.r3.u32);
      (dir == 'L' ? tb::TreeRotateLeft : tb::TreeRotateRight)(c, b);  // the real rotation
    });
  }
  struct Case {
    const char* what;
    bool parent_left, node_left;
    std::vector<std::pair<char, uint32_t>> rotations;
    uint32_t top, top_left, top_right;
  };
  // In the left-right case, rotating left at p lifts z above p, then rotating right at g lifts z
  // above g, leaving p on its left and g on its right.
  const Case cases[] = {
      {"left-left", true, true, {{'R', g}}, p, z, g},
      {"left-right", true, false, {{'L', p}, {'R', g}}, z, p, g},
      {"right-right", false, false, {{'L', g}}, p, g, z},
      {"right-left", false, true, {{'R', p}, {'L', g}}, z, g, p},
  };
  for (const Case& c : cases) {
    const auto link = [&](uint32_t node, uint32_t parent, uint32_t colour) {
      WriteU32(node, parent);
      WriteU32(node + 4, kTreeSentinel);
      WriteU32(node + 8, kTreeSentinel);
      WriteU32(node + 12, colour);
    };
    // Every case links the three nodes afresh, as the one before left them rotated. The child
    // links are written after this, since link resets them to the sentinel.
    link(g, kTreeSentinel, tb::kTreeBlack);
    link(p, g, tb::kTreeRed);
    link(z, p, tb::kTreeRed);
    WriteU32(g + (c.parent_left ? 4 : 8), p);
    WriteU32(p + (c.node_left ? 4 : 8), z);
    rotations.clear();
    Call(tb::slots::TreeInsertFixup, {z});
    EXPECT_EQ(rotations, c.rotations) << c.what;
    EXPECT_EQ(Parent(c.top), kTreeSentinel) << c.what;
    EXPECT_EQ(Colour(c.top), tb::kTreeBlack) << c.what;
    EXPECT_EQ(Left(c.top), c.top_left) << c.what;
    EXPECT_EQ(Right(c.top), c.top_right) << c.what;
    for (uint32_t child : {c.top_left, c.top_right}) {
      EXPECT_EQ(Parent(child), c.top) << c.what;
      EXPECT_EQ(Colour(child), tb::kTreeRed) << c.what;
      EXPECT_EQ(Left(child), kTreeSentinel) << c.what;
      EXPECT_EQ(Right(child), kTreeSentinel) << c.what;
    }
  }
}

TEST_F(BlockTreeTest, EqualKeyIsRefusedAndChangesNothing) {
  ASSERT_EQ(Insert(kNodes, 10), 1u);
  WriteU32(kNodes + 48 + 0, 0x11111111);
  EXPECT_EQ(Insert(kNodes + 48, 10), 0u);
  // The two nodes are the root record and the first node with key 10.
  CheckInvariants(2);
  EXPECT_EQ(Find(10), kNodes);
}

TEST_F(BlockTreeTest, TreeOfTheRootRecordAloneWalksOnce) {
  EXPECT_EQ(Walk(0), std::vector<uint32_t>{0xFFFFFFFF});
  // A node's address in the word below the stack: an ended walk never reads it.
  WriteU32(kStack - 4, kNodes);
  EXPECT_EQ(Walk(4), std::vector<uint32_t>{0xFFFFFFFF});
  // One more step after the end answers 0 again; a pop below the empty stack would hand out
  // kNodes.
  Call(tb::slots::TreeIterNext, {kIterator, kOut});
  EXPECT_EQ(ReadU32(kOut), 0u);
  EXPECT_EQ(ReadU32(kStack - 4), kNodes);
}

// The child routines answer 0 for an empty child, while the link word itself, as Left and Right
// read it, holds the sentinel.
TEST_F(BlockTreeTest, ChildrenOfALeafReadZero) {
  Insert(kNodes, 5);
  Call(tb::slots::TreeLeftChild, {kNodes, kOut});
  EXPECT_EQ(ReadU32(kOut), 0u);
  Call(tb::slots::TreeRightChild, {kNodes, kOut});
  EXPECT_EQ(ReadU32(kOut), 0u);
  Call(tb::slots::TreeLeftChild, {kRootRecord, kOut});
  EXPECT_EQ(ReadU32(kOut), kNodes);
}

TEST_F(BlockTreeTest, RootColourTwoSkipsRebalancing) {
  WriteU32(kRootRecord + 12, tb::kTreeNoRebalance);
  // Descending keys would rotate at the third insertion.
  for (uint32_t i = 0; i < 3; ++i) Insert(kNodes + 48 * i, 100 - i);
  EXPECT_EQ(Root(), kRootRecord);
  EXPECT_EQ(Left(kRootRecord), kNodes);
  EXPECT_EQ(Left(kNodes), kNodes + 48);
  EXPECT_EQ(Left(kNodes + 48), kNodes + 96);
  EXPECT_EQ(Colour(kNodes + 96), tb::kTreeRed);
}

TEST_F(BlockTreeTest, RotationsHandBackTheRisenNode) {
  // Keys 10, 11 and 12 leave 11 on top, with 10 on its left and the root record on its right, and
  // 12 left of the root record. The left rotation therefore lifts the root record.
  for (uint32_t i = 0; i < 3; ++i) Insert(kNodes + 48 * i, 10 + i);
  uint32_t root = Root();
  uint32_t right = Right(root);
  EXPECT_EQ(Call(tb::slots::TreeRotateLeft, {root}).u32(), right);
  EXPECT_EQ(Parent(right), kTreeSentinel);
  EXPECT_EQ(Left(right), root);
  // The opposite rotation at the risen node undoes the first, so the old top comes back.
  EXPECT_EQ(Call(tb::slots::TreeRotateRight, {right}).u32(), root);
  EXPECT_EQ(Root(), root);
}

}  // namespace
