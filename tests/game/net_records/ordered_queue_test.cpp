/*
 * Runs the guest's insert and remove on message nodes placed by hand in guest memory and checks
 * the resulting doubly linked list. Node writes a sort key, Insert and Remove hand the node to the
 * guest code together with the one shared queue, and Order walks the forward links while it checks
 * the back links, the owner word, the tail and the count.
 */
#include <vector>

#include "net_records/ordered_queue.h"
#include "net_transport/transport_state.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

class OrderedQueueTest : public GuestBench {
 protected:
  static constexpr uint32_t kQueue = 0x40000000;
  uint32_t Node(uint32_t n, int32_t key) {
    // Nodes stand 64 bytes apart: node 2 is at 0x40001080.
    const uint32_t at = 0x40001000 + 64 * n;
    View<NetMessage>(base(), at).queue_key = key;
    return at;
  }
  void Insert(uint32_t node) { Call(slots::OrderedQueueInsert, {kQueue, node}); }
  void Remove(uint32_t node) { Call(slots::OrderedQueueRemove, {kQueue, node}); }
  MessageList& Queue() { return View<MessageList>(base(), kQueue); }
  std::vector<uint32_t> Order() {
    std::vector<uint32_t> out;
    uint32_t previous = 0;
    for (uint32_t m = Queue().first; m != 0; m = View<NetMessage>(base(), m).next) {
      EXPECT_EQ(View<NetMessage>(base(), m).previous.get(), previous);
      EXPECT_EQ(View<NetMessage>(base(), m).list.get(), kQueue);
      previous = m;
      out.push_back(m);
    }
    // After an empty walk `previous` is still 0, so the tail must be 0 too.
    EXPECT_EQ(Queue().last.get(), previous);
    EXPECT_EQ(Queue().count.get(), out.size());
    return out;
  }
};

TEST_F(OrderedQueueTest, KeysSortSignedAndEqualKeysStayFirstInFirstOut) {
  // An unsigned compare would put -2 last; a, inserted before c, shows the order of the two fives.
  const uint32_t a = Node(0, 5), b = Node(1, 3), c = Node(2, 5), d = Node(3, 1), e = Node(4, -2);
  for (uint32_t n : {a, b, c, d, e}) Insert(n);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{e, d, b, a, c}));
  // The first insert found the queue empty: no head at guest address 0 got a
  // link.
  EXPECT_EQ(View<NetMessage>(base(), 0).previous.get(), 0u);
}

TEST_F(OrderedQueueTest, RemovingHeadTailAndTheOnlyNodeKeepsTheEnds) {
  const uint32_t a = Node(0, 1), b = Node(1, 2), c = Node(2, 3);
  for (uint32_t n : {a, b, c}) Insert(n);
  Remove(a);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{b, c}));
  Remove(c);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{b}));
  Remove(b);
  EXPECT_EQ(Queue().first.get(), 0u);
  EXPECT_EQ(Queue().last.get(), 0u);
  EXPECT_EQ(Queue().count.get(), 0u);
  const auto& node = View<NetMessage>(base(), b);
  // The OR is 0 only when all three words are.
  EXPECT_EQ(node.next.get() | node.previous.get() | node.list.get(), 0u);
}

}  // namespace
}  // namespace tb::test
