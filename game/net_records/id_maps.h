#pragma once
// Id lists (a fixed pool of keys handed out from the front and given back at
// the end) and id maps (a red-black tree from a key to a handle, with a
// one-entry cache and nodes pooled 128 to a block).
#include <vector>

#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

struct IdListNode {
  be<uint32_t> key;
  be<uint32_t> next;
};

struct IdList {
  be<uint32_t> class_word;
  be<uint32_t> storage;
  be<uint32_t> first;
  be<uint32_t> last;
  be<uint32_t> free;
  be<uint32_t> first_key;
  be<uint32_t> count;
};
static_assert(sizeof(IdList) == 28);

struct IdNode {
  be<uint32_t> left;
  be<uint32_t> right;
  be<uint32_t> parent;  // 0 at the root
  be<uint32_t> colour;  // 0 red, 1 black
  uint8_t flag;
  uint8_t pad17[3];
  be<uint32_t> key;
  be<uint32_t> value;
};
static_assert(sizeof(IdNode) == 28);

inline constexpr uint32_t kIdRed = 0;
inline constexpr uint32_t kIdBlack = 1;
inline constexpr uint32_t kIdNodesPerBlock = 128;

struct IdNodeBlock {
  IdNode nodes[kIdNodesPerBlock];
  // The block's slot list: free nodes chain through their left word.
  be<uint32_t> slot_base;
  be<uint32_t> slot_free;
  be<uint32_t> slot_size;
  be<uint32_t> slot_capacity;
  be<uint32_t> slot_taken;
  be<uint32_t> zero;
  be<uint32_t> next;
};
static_assert(sizeof(IdNodeBlock) == 128 * 28 + 28);

struct IdTree {
  uint8_t flag;
  uint8_t pad1[3];
  be<uint32_t> root;
  be<uint32_t> nil;
  be<uint32_t> cache;
  be<uint32_t> blocks;
  IdNode nil_node;
  be<uint32_t> allocate;
  be<uint32_t> free;
};

struct IdMap {
  be<uint32_t> class_word;
  IdTree tree;
};
static_assert(sizeof(IdMap) == 60 && offsetof(IdMap, tree) == 4);

inline constexpr uint32_t kIdMapTree = 4;
// The object map: registered network objects by object index.
inline constexpr uint32_t kObjectIdMap = 0x83078D00;

// Host views for checks and tests: the list's keys in order; the tree's
// black height, 0 when a red node has a red child or the black heights differ.
std::vector<uint32_t> IdListKeys(const uint8_t* base, uint32_t list);
uint32_t IdTreeBlackHeight(const uint8_t* base, uint32_t tree);

}  // namespace tb

// (list, first key, count): first .. first + count - 1 in order.
TB_DECLARE_GUEST_SIGNED(IdListInit, 0, void(uint32_t, uint32_t, uint32_t))
// (list, key): appended unless present; a full list keeps its keys.
TB_DECLARE_GUEST_SIGNED(IdListAddUnique, 0, void(uint32_t, uint32_t))
// (list, key): the first key takes the removed one's place.
TB_DECLARE_GUEST_SIGNED(IdListRemove, 0, void(uint32_t, uint32_t))
// (list, key) -> 1 when absent.
TB_DECLARE_GUEST_SIGNED(IdListLacks, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(IdListDestroy, 0, void(uint32_t))
// (list, flags) -> list.
TB_DECLARE_GUEST_SIGNED(IdListDelete, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(IdMapInit, 0, void(uint32_t))
// (map, key) -> the handle filed under it, or 0.
TB_DECLARE_GUEST_SIGNED(IdMapFind, 0x8216ABF8, uint32_t(uint32_t, uint32_t))
// (tree, key, out) -> 1 and the value through out, else 0.
TB_DECLARE_GUEST_SIGNED(IdMapLookup, 0, uint32_t(uint32_t, uint32_t, uint32_t))
// (map, handle) -> 1 filed under the handle's key (+4), 0 when present or no node.
TB_DECLARE_GUEST_SIGNED(IdMapInsertObject, 0, uint32_t(uint32_t, uint32_t))
// (map, handle) -> 1 removed, 0 absent.
TB_DECLARE_GUEST_SIGNED(IdMapEraseObject, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(IdMapDestroy, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(IdMapDelete, 0, uint32_t(uint32_t, uint32_t))
