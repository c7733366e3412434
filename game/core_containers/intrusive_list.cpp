// Intrusive lists: records whose first two words link them; a head is the
// node whose previous word is 0.
#include "core_containers/containers.h"

namespace {
using tb::ListNode;
using tb::View;
}  // namespace

// The loop finds the tail from whichever node is given, so the cost grows with the list's length.
TB_GUEST_SIGNED_FUNCTION(LinkedListAppend, uint32_t last, uint32_t node) {
  while (uint32_t next = View<ListNode>(base, last).next) last = next;
  View<ListNode>(base, last).next = node;
  auto& n = View<ListNode>(base, node);
  n.prev = last;
  n.next = 0;
}

// A node in mid-list will do as head, since the loop climbs prev to the real one.
TB_GUEST_SIGNED_FUNCTION(ListInsertFront, uint32_t head, uint32_t node) {
  while (uint32_t prev = View<ListNode>(base, head).prev) head = prev;
  auto& h = View<ListNode>(base, head);
  uint32_t first = h.next;
  h.next = node;
  auto& n = View<ListNode>(base, node);
  n.prev = head;
  n.next = first;
  if (first) View<ListNode>(base, first).prev = node;
}

// The node must be on a list, because prev is written through untested; only next may be 0.
TB_GUEST_SIGNED_FUNCTION(ListUnlink, uint32_t n_address) {
  auto& n = View<ListNode>(base, n_address);
  uint32_t prev = n.prev;
  uint32_t next = n.next;
  View<ListNode>(base, prev).next = next;
  if (next) View<ListNode>(base, next).prev = prev;
  n.prev = 0;
  n.next = 0;
}

TB_GUEST_SIGNED_FUNCTION(NodeFirstChild, uint32_t arg1, uint32_t arg2) {
  tb::Store32(base, arg2, View<ListNode>(base, arg1).next);
}

TB_GUEST_SIGNED_FUNCTION(LinkedListFind, uint32_t start, uint32_t test, uint32_t context, uint32_t out) {
  tb::Store32(base, out, 0);
  const auto& s = View<ListNode>(base, start);
  // Starting at a head skips the head itself, while another start node is tested too.
  uint32_t node = s.prev == 0u ? s.next.get() : start;
  while (node) {
    if (CallGuestAddress(ctx, base, test, {node, context}) != 0) {
      tb::Store32(base, out, node);
      return;
    }
    // next is read after the test has run, so a test that unlinks its node clears that word and
    // ends the search.
    node = View<ListNode>(base, node).next;
  }
}
