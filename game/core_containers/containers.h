#pragma once
// The core containers: intrusive lists, the two-level hash table and the
// red-black block tree whose sentinel every tree shares.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The first 8 bytes of any listed record. A head is a node whose previous
// word is 0; its next word is the first element.
struct ListNode {
  be<uint32_t> prev;  // +0
  be<uint32_t> next;  // +4
};
static_assert(sizeof(ListNode) == 8);

struct HashTable {
  be<uint32_t> multiplier;    // +0
  be<uint32_t> bucket_count;  // +4
  be<uint32_t> buckets;       // +8
};
struct HashBucket {
  be<uint32_t> multiplier;  // +0
  be<uint32_t> slot_count;  // +4
  be<uint32_t> unused;      // +8
  be<uint32_t> slots;       // +12
};
struct HashSlot {
  be<uint32_t> key;    // +0
  be<uint32_t> value;  // +4
};
static_assert(sizeof(HashBucket) == 16 && sizeof(HashSlot) == 8);

inline constexpr uint32_t kTreeRed = 0;
inline constexpr uint32_t kTreeBlack = 1;
// A root with this colour word takes insertions without rebalancing.
inline constexpr uint32_t kTreeNoRebalance = 2;

struct BlockTreeNode {
  be<uint32_t> parent;  // +0, the sentinel for the root
  be<uint32_t> left;    // +4, the sentinel when none
  be<uint32_t> right;   // +8
  be<uint32_t> colour;  // +12
};
static_assert(sizeof(BlockTreeNode) == 16);

// One sentinel for every tree; the word before it holds its address.
inline constexpr uint32_t kTreeSentinelWord = 0x830B7F60;
inline constexpr uint32_t kTreeSentinel = 0x830B7F64;

// With a stack: base, last slot, top. Without (base 0): 0, 0, current node.
struct TreeIterator {
  be<uint32_t> stack_base;  // +0
  be<uint32_t> stack_last;  // +4
  be<uint32_t> top;         // +8
};
static_assert(sizeof(TreeIterator) == 12);

}  // namespace tb

TB_DECLARE_GUEST_SIGNED(LinkedListAppend, 0x8239BCE8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ListInsertFront, 0x8239BCB0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ListUnlink, 0x8239BD20, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NodeFirstChild, 0x8239BD48, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(LinkedListFind, 0x8239BD58, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PerfectHashLookup, 0x8239DA00, uint32_t(uint32_t, uint32_t, uint32_t))  // also known as KeyedTableFind

TB_DECLARE_GUEST_SIGNED(BlockTreeInit, 0x823A1398, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TreeInsert, 0x823A1508, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TreeFind, 0x823A15D8, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TreeRemove, 0x823A13E8, void(uint32_t))
TB_DECLARE_GUEST(TreeRotateLeft, 0x823A0FB8)
TB_DECLARE_GUEST(TreeRotateRight, 0x823A1028)
TB_DECLARE_GUEST_SIGNED(TreeInsertFixup, 0x823A1098, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TreeRemoveFixup, 0x823A11D8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TreeRoot, 0x823A1670, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TreeLeftChild, 0x823A1698, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TreeRightChild, 0x823A16C0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TreeFirst, 0x823A1728, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TreeNext, 0x823A1780, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TreeIterBegin, 0x823A1820, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TreeIterNext, 0x823A18C8, void(uint32_t, uint32_t))
