/*
 * Links and unlinks messages on a doubly linked list kept in the messages' own headers; neither
 * routine checks membership, so a message must be on no queue before an insert and on the given
 * queue before a remove.
 */
#include "net_records/ordered_queue.h"

#include "net_records/net_message.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(OrderedQueueInsert, uint32_t queue, uint32_t node) {
  auto& q = View<MessageList>(base, queue);
  auto& n = View<NetMessage>(base, node);
  // With keys 1, 3, 3, 5 and a new 3, the walk passes 5 and stops at the second 3, so the new
  // message follows its equals. A key below them all ends at 0 and takes the head.
  uint32_t at = q.last;
  while (at != 0 && View<NetMessage>(base, at).queue_key > n.queue_key) at = View<NetMessage>(base, at).previous;
  if (at != 0) {
    auto& current = View<NetMessage>(base, at);
    n.next = current.next.get();
    if (current.next != 0) View<NetMessage>(base, current.next).previous = node;
    current.next = node;
    n.previous = at;
    if (q.last == at) q.last = node;
  } else {
    if (q.first != 0) View<NetMessage>(base, q.first).previous = node;
    n.next = q.first.get();
    q.first = node;
    n.previous = 0;
    if (q.last == 0) q.last = node;
  }
  q.count = q.count + 1;
  n.list = queue;
}

TB_GUEST_SIGNED_FUNCTION(OrderedQueueRemove, uint32_t queue, uint32_t node) {
  auto& q = View<MessageList>(base, queue);
  auto& n = View<NetMessage>(base, node);
  if (n.next != 0) View<NetMessage>(base, n.next).previous = n.previous.get();
  if (n.previous != 0) View<NetMessage>(base, n.previous).next = n.next.get();
  if (q.first == node) q.first = n.next.get();
  if (q.last == node) q.last = n.previous.get();
  n.next = 0;
  n.previous = 0;
  q.count = q.count - 1;
  n.list = 0;
}
