// Walks of the block tree: root, children, in-order first and next, and an
// iterator that keeps its path on a caller's stack or follows parent links.
#include "core_containers/tree_access.h"

namespace {

using tb::kTreeSentinel;
using tb::Load32;
using tb::Store32;
using tb::TreeIterator;
using tb::View;
using tb::tree::FindRoot;
using tb::tree::Node;

constexpr uint32_t kNil = kTreeSentinel;

// The starting node must be a real one: the result goes out as an address and isn't compared with
// kNil.
uint32_t leftmost(uint8_t* base, uint32_t node) {
  while (Node(base, node).left != kNil) node = Node(base, node).left;
  return node;
}

// With a right child, the next node is the leftmost of that right subtree. Otherwise the loop
// climbs until it leaves a left subtree: with root 20, its left child 10 and 15 as right child of
// 10, the successor of 15 climbs past 10 and gives 20, while that of 20 gives 0.
uint32_t successor(uint8_t* base, uint32_t node) {
  if (Node(base, node).right != kNil) return leftmost(base, Node(base, node).right);
  uint32_t parent = Node(base, node).parent;
  while (parent != kNil && Node(base, parent).right == node) {
    node = parent;
    parent = Node(base, parent).parent;
  }
  return parent == kNil ? 0 : parent;
}

// Calls a walk routine of the form (node, out word) into `out`.
void walk_call(tb::PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& fn,
               uint32_t node, uint32_t out) {
  ctx.r3.u64 = node;
  ctx.r4.u64 = out;
  fn.Call(ctx, base);
}

// A stack that would overflow hands the rest of the walk to parent links:
// the next node in order is the same either way.
void continue_without_stack(tb::PPCContext& ctx, uint8_t* base, uint32_t iterator,
                            const rex::GuestFunctionSlot& fn, uint32_t node) {
  auto& it = View<TreeIterator>(base, iterator);
  // A zero stack_base makes later TreeIterNext calls follow parent links, and the word at +8
  // changes from a stack address to the next node's address.
  it.stack_base = 0;
  it.stack_last = 0;
  walk_call(ctx, base, fn, node, iterator + 8);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(TreeRoot, uint32_t arg1, uint32_t arg2) { Store32(base, arg2, FindRoot(base, arg1)); }

TB_GUEST_SIGNED_FUNCTION(TreeLeftChild, uint32_t arg1, uint32_t arg2) {
  uint32_t child = Node(base, arg1).left;
  // The sentinel turns into 0 here, which is what the stack walk tests for.
  Store32(base, arg2, child == kNil ? 0 : child);
}

TB_GUEST_SIGNED_FUNCTION(TreeRightChild, uint32_t arg1, uint32_t arg2) {
  uint32_t child = Node(base, arg1).right;
  Store32(base, arg2, child == kNil ? 0 : child);
}

TB_GUEST_SIGNED_FUNCTION(TreeFirst, uint32_t arg1, uint32_t arg2) {
  Store32(base, arg2, leftmost(base, FindRoot(base, arg1)));
}

TB_GUEST_SIGNED_FUNCTION(TreeNext, uint32_t arg1, uint32_t arg2) { Store32(base, arg2, successor(base, arg1)); }

TB_GUEST_SIGNED_FUNCTION(TreeIterBegin, uint32_t iterator, uint32_t node, uint32_t stack, uint32_t size) {
  auto& it = View<TreeIterator>(base, iterator);
  if (stack == 0 || size < 4) {
    it.stack_base = 0;
    it.stack_last = 0;
    walk_call(ctx, base, tb::slots::TreeFirst, node, iterator + 8);
    return;
  }
  // Rounds size down to whole words: 18 bytes give four slots, the last at stack + 12. The 0 that
  // ends a left path takes a slot too, so four slots hold a path of three nodes.
  uint32_t last = stack + (size & ~3u) - 4;
  it.stack_base = stack;
  it.stack_last = last;
  uint32_t top = stack;
  walk_call(ctx, base, tb::slots::TreeRoot, node, top);
  while (true) {
    if (top + 4 > last) {
      continue_without_stack(ctx, base, iterator, tb::slots::TreeFirst, node);
      return;
    }
    walk_call(ctx, base, tb::slots::TreeLeftChild, Load32(base, top), top + 4);
    top += 4;
    if (Load32(base, top) == 0) break;
  }
  // top is at the 0 that ended the path, so the slot below holds the first node in order.
  it.top = top - 4;
}

TB_GUEST_SIGNED_FUNCTION(TreeIterNext, uint32_t iterator, uint32_t out) {
  auto& it = View<TreeIterator>(base, iterator);
  uint32_t stack = it.stack_base;
  if (stack == 0) {
    uint32_t current = it.top;
    Store32(base, out, current);
    if (current) walk_call(ctx, base, tb::slots::TreeNext, current, iterator + 8);
    return;
  }
  uint32_t top = it.top;
  if (top < stack) {
    Store32(base, out, 0);
    return;
  }
  uint32_t node = Load32(base, top);
  Store32(base, out, node);
  uint32_t last = it.stack_last;
  // The right child replaces the node just returned, while the slots below keep ancestors still to
  // be visited. A child of 0 skips the loop, and the slot is popped.
  walk_call(ctx, base, tb::slots::TreeRightChild, node, top);
  while (Load32(base, top) != 0) {
    if (top + 4 > last) {
      // Going on from the successor of the node already stored in out neither repeats nor skips
      // one.
      continue_without_stack(ctx, base, iterator, tb::slots::TreeNext, node);
      return;
    }
    walk_call(ctx, base, tb::slots::TreeLeftChild, Load32(base, top), top + 4);
    top += 4;
  }
  it.top = top - 4;
}
