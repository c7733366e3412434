// The red-black block tree: insertion, search and removal with their
// rotations and repairs. Children that are absent point at the shared
// sentinel; the root is the node whose parent is the sentinel.
#include "core_containers/tree_access.h"

namespace {

using tb::kTreeBlack;
using tb::kTreeRed;
using tb::kTreeSentinel;
using tb::tree::FindRoot;
using tb::tree::IsRed;
using tb::tree::Node;

constexpr uint32_t kNil = kTreeSentinel;

// x goes in through r3 and the child that rose into its place comes back the same way, so the call
// overwrites whatever r3 held.
uint32_t rotate(tb::PPCContext& ctx, uint8_t* base, bool left, uint32_t x) {
  ctx.r3.u64 = x;
  if (left)
    TB_CALL(TreeRotateLeft);
  else
    TB_CALL(TreeRotateRight);
  return ctx.r3.u32;
}

// u's parent takes v in u's place.
void transplant(uint8_t* base, uint32_t u, uint32_t v) {
  uint32_t parent = Node(base, u).parent;
  if (parent != kNil) {
    auto& p = Node(base, parent);
    if (p.left == u)
      p.left = v;
    else
      p.right = v;
  }
  // Written even when v is the sentinel, because TreeRemoveFixup may start there and climbs by
  // this parent. u's own links stay readable for TreeRemove.
  Node(base, v).parent = parent;
}

// The rotation towards `left` (true: x's right child rises).
void rotate_body(tb::PPCContext& ctx, uint8_t* base, bool left) {
  uint32_t x = ctx.r3.u32;
  auto& xn = Node(base, x);
  uint32_t y = left ? xn.right : xn.left;
  auto& yn = Node(base, y);
  uint32_t inner = left ? yn.left : yn.right;
  if (left)
    xn.right = inner;
  else
    xn.left = inner;
  // The sentinel is shared, and during a removal its parent marks where the gap is, so a rotation
  // leaves it alone.
  if (inner != kNil) Node(base, inner).parent = x;
  // If x was the root, y inherits the sentinel as its parent and thereby becomes the root.
  uint32_t parent = xn.parent;
  yn.parent = parent;
  if (parent != kNil) {
    auto& p = Node(base, parent);
    if (p.left == x)
      p.left = y;
    else
      p.right = y;
  }
  if (left)
    yn.left = x;
  else
    yn.right = x;
  xn.parent = y;
  ctx.r3.u64 = y;
}

}  // namespace

// The tree starts with one real node, against which TreeInsert makes its first comparison. The
// sentinel is black, so the repairs count absent children as black and the insertion repair stops
// at the root.
TB_GUEST_SIGNED_FUNCTION(BlockTreeInit, uint32_t root) {
  auto& nil = Node(base, kNil);
  nil.colour = kTreeBlack;
  nil.left = kNil;
  nil.right = kNil;
  nil.parent = root;
  tb::Store32(base, tb::kTreeSentinelWord, kNil);
  auto& r = Node(base, root);
  r.parent = kNil;
  r.left = kNil;
  r.right = kNil;
  r.colour = kTreeBlack;
}

TB_GUEST_FUNCTION(TreeRotateLeft) { rotate_body(ctx, base, true); }
TB_GUEST_FUNCTION(TreeRotateRight) { rotate_body(ctx, base, false); }

// Returns 0 when compare finds an equal node; the tree is then unchanged, but the new node's child
// links and colour are already overwritten.
TB_GUEST_SIGNED_FUNCTION(TreeInsert, uint32_t tree, uint32_t node, uint32_t compare, uint32_t context) {
  uint32_t root = FindRoot(base, tree);
  auto& n = Node(base, node);
  n.left = kNil;
  n.right = kNil;
  n.colour = kTreeRed;
  uint32_t current = root;
  while (true) {
    const int32_t r = static_cast<int32_t>(CallGuestAddress(ctx, base, compare, {current, node, context}));
    if (r == 0) return 0;
    auto& c = Node(base, current);
    uint32_t child = r < 0 ? c.left : c.right;
    if (child == kNil) {
      if (r < 0)
        c.left = node;
      else
        c.right = node;
      n.parent = current;
      break;
    }
    current = child;
  }
  // A root with this colour turns rebalancing off: the node stays a red leaf where the search
  // ended.
  if (Node(base, root).colour != tb::kTreeNoRebalance) {
    slots::TreeInsertFixup.Call(ctx, base, node);
  }
  return 1;
}

// Only a red node under a red parent can be wrong here. Inserting 30 (black root), 20, then 10
// gives z=10, p=20, g=30 and a black uncle: 20 turns black, 30 red, and the right rotation puts 20
// on top.
TB_GUEST_SIGNED_FUNCTION(TreeInsertFixup, uint32_t z) {
  while (IsRed(base, Node(base, z).parent)) {
    uint32_t p = Node(base, z).parent;
    uint32_t g = Node(base, p).parent;
    bool parent_is_left = Node(base, g).left == p;
    uint32_t uncle = parent_is_left ? Node(base, g).right : Node(base, g).left;
    if (IsRed(base, uncle)) {
      Node(base, p).colour = kTreeBlack;
      Node(base, uncle).colour = kTreeBlack;
      Node(base, g).colour = kTreeRed;
      z = g;
      continue;
    }
    uint32_t inner = parent_is_left ? Node(base, p).right : Node(base, p).left;
    // An inner grandchild is first turned into an outer one, since the rotation at g would
    // otherwise keep the two reds adjacent.
    if (z == inner) {
      z = p;
      rotate(ctx, base, parent_is_left, z);
      p = Node(base, z).parent;
      g = Node(base, p).parent;
    }
    Node(base, p).colour = kTreeBlack;
    Node(base, g).colour = kTreeRed;
    rotate(ctx, base, !parent_is_left, g);
  }
  Node(base, FindRoot(base, z)).colour = kTreeBlack;
}

// compare must order nodes as it did for TreeInsert, negative meaning left. A miss leaves 0 in the
// out word.
TB_GUEST_SIGNED_FUNCTION(TreeFind, uint32_t tree, uint32_t out, uint32_t compare, uint32_t key) {
  uint32_t current = FindRoot(base, tree);
  tb::Store32(base, out, 0);
  while (current != kNil) {
    const int32_t r = static_cast<int32_t>(CallGuestAddress(ctx, base, compare, {current, key}));
    if (r == 0) {
      tb::Store32(base, out, current);
      return;
    }
    current = r < 0 ? Node(base, current).left : Node(base, current).right;
  }
}

TB_GUEST_SIGNED_FUNCTION(TreeRemove, uint32_t z) {
  auto& zn = Node(base, z);
  uint32_t y = z;
  // What matters is the colour leaving its position: with two children that is the successor's,
  // since the successor takes over z's place and colour.
  uint32_t removed_colour = zn.colour;
  uint32_t x;
  if (zn.left == kNil) {
    x = zn.right;
    transplant(base, z, x);
  } else if (zn.right == kNil) {
    x = zn.left;
    transplant(base, z, x);
  } else {
    y = zn.right;
    while (Node(base, y).left != kNil) y = Node(base, y).left;
    auto& yn = Node(base, y);
    removed_colour = yn.colour;
    x = yn.right;
    // x already hangs below y, but it may be the sentinel with a stale parent, so the parent is
    // set explicitly.
    if (yn.parent == z) {
      Node(base, x).parent = y;
    } else {
      transplant(base, y, x);
      yn.right = zn.right;
      Node(base, yn.right).parent = y;
    }
    transplant(base, z, y);
    yn.left = zn.left;
    Node(base, yn.left).parent = y;
    yn.colour = zn.colour;
  }
  if (removed_colour != kTreeRed) {
    slots::TreeRemoveFixup.Call(ctx, base, x);
  }
  // Cleared last, because the relinking above reads these fields. The links become 0, not the
  // sentinel.
  zn.parent = 0;
  zn.left = 0;
  zn.right = 0;
}

// Paths through x are one black short. Each round either ends the shortage or moves it up to the
// parent; a red x or the root ends it by turning black.
TB_GUEST_SIGNED_FUNCTION(TreeRemoveFixup, uint32_t x) {
  while (Node(base, x).parent != kNil && !IsRed(base, x)) {
    uint32_t p = Node(base, x).parent;
    // This also works when x is the sentinel: the missing black means that in a balanced tree the
    // sibling is a real node.
    bool is_left = Node(base, p).left == x;
    auto sibling = [&] { return is_left ? Node(base, p).right.get() : Node(base, p).left.get(); };
    uint32_t w = sibling();
    // Rotating a red sibling up gives x a black sibling under a now red parent, which the cases
    // below need.
    if (IsRed(base, w)) {
      Node(base, w).colour = kTreeBlack;
      Node(base, p).colour = kTreeRed;
      rotate(ctx, base, is_left, p);
      w = sibling();
    }
    uint32_t near = is_left ? Node(base, w).left : Node(base, w).right;
    uint32_t far = is_left ? Node(base, w).right : Node(base, w).left;
    if (!IsRed(base, near) && !IsRed(base, far)) {
      Node(base, w).colour = kTreeRed;
      x = p;
      continue;
    }
    // With only the near child red, this rotation moves the red to the far side, where the final
    // step needs it.
    if (!IsRed(base, far)) {
      Node(base, near).colour = kTreeBlack;
      Node(base, w).colour = kTreeRed;
      rotate(ctx, base, !is_left, w);
      w = sibling();
      far = is_left ? Node(base, w).right : Node(base, w).left;
    }
    // The sibling takes p's place and colour, p adds the missing black on x's side, and the
    // blackened far child makes up for the sibling's move.
    Node(base, w).colour = Node(base, p).colour;
    Node(base, p).colour = kTreeBlack;
    Node(base, far).colour = kTreeBlack;
    rotate(ctx, base, is_left, p);
    break;
  }
  Node(base, x).colour = kTreeBlack;
}
