/*
 * Keeps two id containers in guest memory: a linked list of keys with a fixed set of nodes, and a
 * red-black tree that maps an id to one word. The guest routines at the end are mostly thin
 * wrappers over the helpers in the unnamed namespace, and each container must go through its init
 * routine before any other call. Links are guest addresses: 0 ends a list, while the tree marks a
 * missing child with the address of a nil node stored inside the map, so an initialised map cannot
 * be copied or moved. Tree nodes come from blocks that are allocated on demand and freed when
 * empty. A one-entry cache speeds up repeated lookups and is dropped whenever the tree changes.
 */
#include "net_records/id_maps.h"

#include "game_pools/pools.h"

using namespace tb;

namespace {

IdList& list_of(uint8_t* base, uint32_t a) { return View<IdList>(base, a); }
IdListNode& lnode(uint8_t* base, uint32_t a) { return View<IdListNode>(base, a); }

// Appends at the tail after a linear search for the key; a key already present changes nothing.
// Nodes come only from the list's own free chain, so adding never allocates.
void list_add_unique(uint8_t* base, uint32_t l, uint32_t key) {
  auto& list = list_of(base, l);
  for (uint32_t n = list.first; n != 0; n = lnode(base, n).next)
    if (lnode(base, n).key == key) return;
  const uint32_t n = list.free;
  // A key past the list's range finds no node: it is not kept.
  if (n == 0) return;
  // The free chain runs through the same next word that the list uses, so it must be advanced
  // before next is cleared.
  list.free = lnode(base, n).next;
  lnode(base, n).key = key;
  lnode(base, n).next = 0;
  if (list.last != 0) lnode(base, list.last).next = n;
  list.last = n;
  if (list.first == 0) list.first = n;
}

// Unlinks without needing a predecessor: the found key trades places with the first node's key,
// and the first node is then taken off. Removing 7 from 5, 6, 7 leaves 6, 5, so the order of the
// remaining keys is not kept.
void list_remove(uint8_t* base, uint32_t l, uint32_t key) {
  auto& list = list_of(base, l);
  uint32_t found = 0;
  for (uint32_t n = list.first; n != 0; n = lnode(base, n).next)
    if (lnode(base, n).key == key) {
      found = n;
      break;
    }
  if (found == 0) return;
  const uint32_t first = list.first;
  if (found != first) {
    lnode(base, found).key = lnode(base, first).key;
    lnode(base, first).key = key;
  }
  list.first = lnode(base, first).next;
  // True only when the list had a single node. The last word must then go to 0, or the next add
  // would link behind a node that is on the free chain.
  if (list.last == first) list.last = 0;
  lnode(base, first).next = list.free;
  list.free = first;
}

// The tree, its nil node standing for every missing child.
struct Tree {
  // A light handle of host base and guest address; copies of it act on the same tree in guest
  // memory.
  uint8_t* base;
  uint32_t at;
  IdTree& t() const { return View<IdTree>(base, at); }
  IdNode& n(uint32_t a) const { return View<IdNode>(base, a); }
  uint32_t nil() const { return t().nil; }
};

// Lifts x's right child y into x's place, and y's left subtree becomes x's right one. With x = 10,
// y = 20 and 15 below y on the left, 15 ends up right of 10, so the key order holds. The right
// child must be a real node.
void rotate_left(const Tree& tr, uint32_t x) {
  const uint32_t y = tr.n(x).right;
  tr.n(x).right = tr.n(y).left;
  // The nil node's parent word is left alone here, since erase_fixup may be using it.
  if (tr.n(y).left != tr.nil()) tr.n(tr.n(y).left).parent = x;
  const uint32_t p = tr.n(x).parent;
  tr.n(y).parent = p;
  // The root's parent is 0, not nil, so that case has to update the tree's root word.
  if (p == 0)
    tr.t().root = y;
  else if (tr.n(p).left == x)
    tr.n(p).left = y;
  else
    tr.n(p).right = y;
  tr.n(y).left = x;
  tr.n(x).parent = y;
}

// Mirror image of rotate_left; the left child must be a real node.
void rotate_right(const Tree& tr, uint32_t x) {
  const uint32_t y = tr.n(x).left;
  tr.n(x).left = tr.n(y).right;
  if (tr.n(y).right != tr.nil()) tr.n(tr.n(y).right).parent = x;
  const uint32_t p = tr.n(x).parent;
  tr.n(y).parent = p;
  if (p == 0)
    tr.t().root = y;
  else if (tr.n(p).right == x)
    tr.n(p).right = y;
  else
    tr.n(p).left = y;
  tr.n(y).right = x;
  tr.n(x).parent = y;
}

// Restores the rule that no red node has a red child, without changing the number of black nodes
// on any path. The grandparent always exists, because a red parent cannot be the root. Inserting
// 10, 20, 30 puts red 30 under red 20; one left rotation at 10 makes 20 the black root with two
// red children.
void insert_fixup(const Tree& tr, uint32_t z) {
  while (tr.n(z).parent != 0 && tr.n(tr.n(z).parent).colour == kIdRed) {
    const uint32_t p = tr.n(z).parent, g = tr.n(p).parent;
    const bool left = tr.n(g).left == p;
    const uint32_t uncle = left ? tr.n(g).right : tr.n(g).left;
    // With a red uncle, recolouring is enough at this level, but the grandparent turns red and may
    // now clash with its own parent, so the loop goes on from there.
    if (uncle != tr.nil() && tr.n(uncle).colour == kIdRed) {
      tr.n(p).colour = kIdBlack;
      tr.n(uncle).colour = kIdBlack;
      tr.n(g).colour = kIdRed;
      z = g;
      continue;
    }
    // An inner grandchild is first rotated to the outside, because the final rotation only repairs
    // a straight line of two red nodes.
    if (left && z == tr.n(p).right) {
      z = p;
      rotate_left(tr, z);
    } else if (!left && z == tr.n(p).left) {
      z = p;
      rotate_right(tr, z);
    }
    // Read again because the rotation above may have changed which node is the parent.
    const uint32_t p2 = tr.n(z).parent, g2 = tr.n(p2).parent;
    tr.n(p2).colour = kIdBlack;
    tr.n(g2).colour = kIdRed;
    if (left)
      rotate_right(tr, g2);
    else
      rotate_left(tr, g2);
  }
  // Recolouring can leave the root red; blackening it adds one to every path alike.
  tr.n(tr.t().root).colour = kIdBlack;
}

// x may be the nil node; its parent word then carries the walk up.
void erase_fixup(const Tree& tr, uint32_t x) {
  // The paths through x are one black node short. A red x or the root ends the loop, as blackening
  // x then settles the count.
  while (x != tr.t().root && tr.n(x).colour == kIdBlack) {
    const uint32_t p = tr.n(x).parent;
    const bool left = tr.n(p).left == x;
    uint32_t w = left ? tr.n(p).right : tr.n(p).left;
    // A red sibling is rotated above the parent, which gives x a black sibling and leads into one
    // of the cases below.
    if (tr.n(w).colour == kIdRed) {
      tr.n(w).colour = kIdBlack;
      tr.n(p).colour = kIdRed;
      if (left)
        rotate_left(tr, p);
      else
        rotate_right(tr, p);
      w = left ? tr.n(p).right : tr.n(p).left;
    }
    const uint32_t near = left ? tr.n(w).left : tr.n(w).right;
    const uint32_t far = left ? tr.n(w).right : tr.n(w).left;
    // With no red child to borrow from, the sibling turns red, so both sides are equally short and
    // the shortage moves up to the parent.
    if (tr.n(near).colour == kIdBlack && tr.n(far).colour == kIdBlack) {
      tr.n(w).colour = kIdRed;
      x = p;
      continue;
    }
    // Only the near child is red here; rotating it up puts a red node on the far side, which the
    // last step needs.
    if (tr.n(far).colour == kIdBlack) {
      tr.n(near).colour = kIdBlack;
      tr.n(w).colour = kIdRed;
      if (left)
        rotate_right(tr, w);
      else
        rotate_left(tr, w);
      w = left ? tr.n(p).right : tr.n(p).left;
    }
    // The last rotation brings an extra black node to x's side, and the far child turns black to
    // make up for the one its side gives away. Setting x to the root ends the loop.
    tr.n(w).colour = tr.n(p).colour;
    tr.n(p).colour = kIdBlack;
    const uint32_t far2 = left ? tr.n(w).right : tr.n(w).left;
    tr.n(far2).colour = kIdBlack;
    if (left)
      rotate_left(tr, p);
    else
      rotate_right(tr, p);
    x = tr.t().root;
  }
  tr.n(x).colour = kIdBlack;
}

// Free nodes are chained through their left word, ending in 0. The node array starts at the
// block's own address, which is why slot_free begins as b and why node_free can find a block by
// address range.
void block_init(uint8_t* base, uint32_t b) {
  auto& block = View<IdNodeBlock>(base, b);
  for (uint32_t i = 0; i < kIdNodesPerBlock; ++i) {
    block.nodes[i].flag = 0;
    block.nodes[i].left = i + 1 < kIdNodesPerBlock ? b + (i + 1) * sizeof(IdNode) : 0;
  }
  block.slot_base = b;
  block.slot_free = b;
  block.slot_size = sizeof(IdNode);
  block.slot_capacity = kIdNodesPerBlock;
  block.slot_taken = 0;
  block.zero = 0;
  block.next = 0;
}

uint32_t new_block(PPCContext& ctx, uint8_t* base) {
  const uint32_t b = slots::GameAlloc.Call(ctx, base, static_cast<uint32_t>(sizeof(IdNodeBlock)));
  if (b != 0) block_init(base, b);
  return b;
}

// Takes a node from the first block with room, or puts a new block at the head of the chain.
// Returns 0 when no memory is to be had, with the tree unchanged.
uint32_t node_alloc(PPCContext& ctx, const Tree& tr) {
  uint32_t b = tr.t().blocks;
  while (b != 0 && View<IdNodeBlock>(tr.base, b).slot_taken >= View<IdNodeBlock>(tr.base, b).slot_capacity)
    b = View<IdNodeBlock>(tr.base, b).next;
  if (b == 0) {
    b = new_block(ctx, tr.base);
    if (b == 0) return 0;
    View<IdNodeBlock>(tr.base, b).next = tr.t().blocks;
    tr.t().blocks = b;
  }
  auto& block = View<IdNodeBlock>(tr.base, b);
  const uint32_t node = block.slot_free;
  block.slot_free = tr.n(node).left;
  block.slot_taken += 1;
  return node;
}

// Finds the owning block by address; a node that belongs to none is ignored. When its last node
// comes back, the block is unlinked and freed, so the chain can become empty and node_alloc then
// starts a new one.
void node_free(PPCContext& ctx, const Tree& tr, uint32_t node) {
  uint32_t previous = 0, b = tr.t().blocks;
  while (b != 0 && !(node >= b && node < b + kIdNodesPerBlock * sizeof(IdNode))) {
    previous = b;
    b = View<IdNodeBlock>(tr.base, b).next;
  }
  if (b == 0) return;
  auto& block = View<IdNodeBlock>(tr.base, b);
  tr.n(node).left = block.slot_free;
  block.slot_free = node;
  block.slot_taken -= 1;
  if (block.slot_taken != 0) return;
  if (previous != 0)
    View<IdNodeBlock>(tr.base, previous).next = block.next;
  else
    tr.t().blocks = block.next;
  slots::GameFree.Call(ctx, tr.base, b);
}

// Keys compare as unsigned. A miss returns 0, not the nil address, so callers can test the result
// directly.
uint32_t find_node(const Tree& tr, uint32_t key) {
  uint32_t x = tr.t().root;
  while (x != tr.nil()) {
    const uint32_t k = tr.n(x).key;
    if (k == key) return x;
    x = key < k ? tr.n(x).left : tr.n(x).right;
  }
  return 0;
}

// Returns 0 both for a key already present, whose value stays as it was, and for a failed
// allocation. The search comes first, so a duplicate takes no node.
uint32_t tree_insert(PPCContext& ctx, const Tree& tr, uint32_t key, uint32_t value) {
  uint32_t parent = 0, x = tr.t().root;
  while (x != tr.nil()) {
    if (tr.n(x).key == key) return 0;
    parent = x;
    x = key < tr.n(x).key ? tr.n(x).left : tr.n(x).right;
  }
  const uint32_t z = node_alloc(ctx, tr);
  if (z == 0) return 0;
  auto& node = tr.n(z);
  node.key = key;
  node.value = value;
  node.parent = parent;
  node.left = tr.nil();
  node.right = tr.nil();
  // A new node starts red because that leaves the black count of each path as it was; only a red
  // parent then needs repair.
  node.colour = kIdRed;
  if (parent == 0)
    tr.t().root = z;
  else if (key < tr.n(parent).key)
    tr.n(parent).left = z;
  else
    tr.n(parent).right = z;
  insert_fixup(tr, z);
  tr.t().cache = 0;
  return 1;
}

// Returns 0 when the key is absent. The node taken out is y: z itself when it lacks a child,
// otherwise the smallest node of its right subtree. Erasing 20 from a root 20 with children 10 and
// 30 copies 30 into the root and frees the old node of 30, so a node's address does not stay tied
// to its key.
uint32_t tree_erase(PPCContext& ctx, const Tree& tr, uint32_t key) {
  const uint32_t cache = tr.t().cache;
  const uint32_t z = cache != 0 && tr.n(cache).key == key ? cache : find_node(tr, key);
  if (z == 0) return 0;
  uint32_t y = z;
  if (tr.n(z).left != tr.nil() && tr.n(z).right != tr.nil()) {
    y = tr.n(z).right;
    while (tr.n(y).left != tr.nil()) y = tr.n(y).left;
  }
  const uint32_t x = tr.n(y).left != tr.nil() ? tr.n(y).left : tr.n(y).right;
  const uint32_t yp = tr.n(y).parent;
  // Written even when x is the nil node, because erase_fixup climbs from x through this word.
  tr.n(x).parent = yp;
  if (yp == 0)
    tr.t().root = x;
  else if (tr.n(yp).left == y)
    tr.n(yp).left = x;
  else
    tr.n(yp).right = x;
  if (y != z) {
    tr.n(z).key = tr.n(y).key;
    tr.n(z).value = tr.n(y).value;
  }
  // Taking out a red node shortens no path's black count, so only a black one needs the fix-up.
  if (tr.n(y).colour == kIdBlack) erase_fixup(tr, x);
  // The fix-up may leave a parent word on the nil node; the root has none.
  tr.n(tr.nil()).parent = 0;
  node_free(ctx, tr, y);
  // The cached node may be the one just freed or may now hold a different pair.
  tr.t().cache = 0;
  return 1;
}

// Children go before their parent, because node_free overwrites the left word and may release the
// whole block. The caller must not pass the nil node.
void free_subtree(PPCContext& ctx, const Tree& tr, uint32_t x) {
  if (tr.n(x).left != tr.nil()) free_subtree(ctx, tr, tr.n(x).left);
  if (tr.n(x).right != tr.nil()) free_subtree(ctx, tr, tr.n(x).right);
  node_free(ctx, tr, x);
}

// Takes the address of the tree, not of the map. A hit is remembered in the cache; a miss leaves
// both the cache and the output untouched.
uint32_t lookup(uint8_t* base, uint32_t tree, uint32_t key, uint32_t* value) {
  const Tree tr{base, tree};
  const uint32_t cache = tr.t().cache;
  if (cache != 0 && tr.n(cache).key == key) {
    *value = tr.n(cache).value;
    return 1;
  }
  const uint32_t x = find_node(tr, key);
  if (x == 0) return 0;
  *value = tr.n(x).value;
  tr.t().cache = x;
  return 1;
}

// Frees the nodes one by one, which releases their blocks as they empty, and leaves an empty tree
// behind. The values are not touched, so objects they refer to remain the caller's.
void map_destroy(PPCContext& ctx, uint8_t* base, uint32_t map) {
  const Tree tr{base, map + kIdMapTree};
  if (tr.t().root != tr.nil()) free_subtree(ctx, tr, tr.t().root);
  tr.t().root = tr.nil();
  tr.t().cache = 0;
}

// All nodes sit in one allocation. Clearing storage makes a second call do nothing.
void list_destroy(PPCContext& ctx, uint8_t* base, uint32_t l) {
  auto& list = list_of(base, l);
  if (list.storage == 0) return;
  slots::GameFree.Call(ctx, base, static_cast<uint32_t>(list.storage));
  list.storage = 0;
  list.first = 0;
  list.last = 0;
  list.free = 0;
}

// Returns 0 for a broken tree: a red node with a red child, or two sides with different counts.
// Nil counts as 1, so an empty tree gives 1 and a lone black root gives 2. The order of the keys
// is not checked.
uint32_t black_height(const uint8_t* base, const IdTree& t, uint32_t x) {
  if (x == t.nil) return 1;
  const auto& n = View<IdNode>(const_cast<uint8_t*>(base), x);
  if (n.colour == kIdRed && ((n.left != t.nil && View<IdNode>(const_cast<uint8_t*>(base), n.left).colour == kIdRed) ||
                             (n.right != t.nil && View<IdNode>(const_cast<uint8_t*>(base), n.right).colour == kIdRed)))
    return 0;
  const uint32_t l = black_height(base, t, n.left), r = black_height(base, t, n.right);
  if (l == 0 || l != r) return 0;
  return l + (n.colour == kIdBlack ? 1 : 0);
}

}  // namespace

namespace tb {

std::vector<uint32_t> IdListKeys(const uint8_t* base, uint32_t l) {
  std::vector<uint32_t> keys;
  uint8_t* b = const_cast<uint8_t*>(base);
  // Stops after count + 1 keys, so a chain that loops back on itself still ends, and a result
  // longer than count shows that the chain is damaged.
  for (uint32_t n = list_of(b, l).first; n != 0 && keys.size() <= list_of(b, l).count; n = lnode(b, n).next)
    keys.push_back(lnode(b, n).key);
  return keys;
}

uint32_t IdTreeBlackHeight(const uint8_t* base, uint32_t tree) {
  const auto& t = View<IdTree>(const_cast<uint8_t*>(base), tree);
  return black_height(base, t, t.root);
}

}  // namespace tb

// The list starts full: first = 8 and count = 3 give the keys 8, 9, 10. The free chain is empty at
// that point, so a new key can be added only after one has been removed.
TB_GUEST_SIGNED_FUNCTION(IdListInit, uint32_t l, uint32_t first, uint32_t count) {
  auto& list = list_of(base, l);
  list.first_key = first;
  list.count = count;
  const uint32_t storage = slots::GameAlloc.Call(ctx, base, count * static_cast<uint32_t>(sizeof(IdListNode)));
  list.storage = storage;
  list.free = 0;
  // A failed allocation leaves an empty list with no nodes to hand out.
  if (storage == 0) {
    list.first = 0;
    list.last = 0;
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    auto& n = lnode(base, storage + i * sizeof(IdListNode));
    n.key = first + i;
    n.next = i + 1 < count ? storage + (i + 1) * sizeof(IdListNode) : 0;
  }
  list.first = storage;
  list.last = storage + (count - 1) * sizeof(IdListNode);
}

TB_GUEST_SIGNED_FUNCTION(IdListAddUnique, uint32_t arg1, uint32_t arg2) { list_add_unique(base, arg1, arg2); }
TB_GUEST_SIGNED_FUNCTION(IdListRemove, uint32_t arg1, uint32_t arg2) { list_remove(base, arg1, arg2); }

// Returns 1 when the key is absent, hence also for an empty list.
TB_GUEST_SIGNED_FUNCTION(IdListLacks, uint32_t arg1, uint32_t key) {
  uint32_t lacks = 1;
  for (uint32_t n = list_of(base, arg1).first; n != 0; n = lnode(base, n).next)
    if (lnode(base, n).key == key) {
      lacks = 0;
      break;
    }
  return lacks;
}

TB_GUEST_SIGNED_FUNCTION(IdListDestroy, uint32_t arg1) { list_destroy(ctx, base, arg1); }

// Bit 0 of flags also frees the list record itself. The address is returned in either case, but
// after that it no longer refers to a live record.
TB_GUEST_SIGNED_FUNCTION(IdListDelete, uint32_t l, uint32_t flags) {
  list_destroy(ctx, base, l);
  if (flags & 1) slots::GameFree.Call(ctx, base, l);
  return l;
}

// Sets up the nil node inside the map and points the root at it, which is what an empty tree looks
// like. Nil must be black, because the fix-ups read its colour like that of any other node.
TB_GUEST_SIGNED_FUNCTION(IdMapInit, uint32_t map) {
  auto& t = View<IdMap>(base, map).tree;
  const uint32_t nil = map + kIdMapTree + uint32_t{offsetof(IdTree, nil_node)};
  t.nil_node.left = 0;
  t.nil_node.right = 0;
  t.nil_node.parent = 0;
  t.nil_node.colour = kIdBlack;
  t.nil_node.flag = 0;
  t.cache = 0;
  t.blocks = 0;
  t.flag = 0;
  t.nil = nil;
  t.root = nil;
  // A failed allocation is tolerated here: blocks stays 0 and the first insert tries again.
  const uint32_t b = new_block(ctx, base);
  if (b != 0) View<IdMap>(base, map).tree.blocks = b;
}

// arg1 is the tree's own address, while IdMapFind takes the map and adds the offset. The output
// word is written only on a hit.
TB_GUEST_SIGNED_FUNCTION(IdMapLookup, uint32_t arg1, uint32_t arg2, uint32_t out) {
  uint32_t value = 0;
  const uint32_t found = lookup(base, arg1, arg2, &value);
  if (found) Store32(base, out, value);
  return found;
}

// Returns 0 for a missing key, which cannot be told apart from a stored 0.
TB_GUEST_SIGNED_FUNCTION(IdMapFind, uint32_t arg1, uint32_t arg2) {
  uint32_t value = 0;
  lookup(base, arg1 + kIdMapTree, arg2, &value);
  return value;
}

// The key is the word at offset 4 of the object and the stored value is the object's address.
// IdMapEraseObject reads that word again, so it must not change while the object is in the map.
TB_GUEST_SIGNED_FUNCTION(IdMapInsertObject, uint32_t map, uint32_t handle) {
  return tree_insert(ctx, Tree{base, map + kIdMapTree}, Load32(base, handle + 4), handle);
}

TB_GUEST_SIGNED_FUNCTION(IdMapEraseObject, uint32_t map, uint32_t handle) {
  return tree_erase(ctx, Tree{base, map + kIdMapTree}, Load32(base, handle + 4));
}

TB_GUEST_SIGNED_FUNCTION(IdMapDestroy, uint32_t arg1) { map_destroy(ctx, base, arg1); }

// Follows the flag rule of IdListDelete: the nodes always go, the map record only with bit 0.
TB_GUEST_SIGNED_FUNCTION(IdMapDelete, uint32_t map, uint32_t flags) {
  map_destroy(ctx, base, map);
  if (flags & 1) slots::GameFree.Call(ctx, base, map);
  return map;
}
