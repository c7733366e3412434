/*
 * Exercises the guest's list of peer records and the list of players that hangs off each peer.
 * Listed takes a record, gives it a state and links it; Walk then drives a guest iterator over the
 * list and can change the list at each visit. The bench's own record is linked from the start, so
 * mode 0 walks can meet it while mode 1 walks leave it out. The player tests call the guest's
 * append, remove and iterator functions directly, on players that are bare guest addresses.
 */
#include <vector>

#include "game/net_transport/peer_bench.h"

namespace tb::test {
namespace {

class PeerSlotsTest : public PeerBench {
 protected:
  // Every record a walk visits, with `during` run on each visit.
  std::vector<uint32_t> Walk(uint32_t mode, uint8_t all_states, const std::function<void(uint32_t)>& during = {}) {
    const uint32_t it = 0x5E300000;
    auto& iterator = View<SlotIterator>(base(), it);
    // The iterator is plain guest memory here, so its class word and state filter are written by
    // hand before the first guest call.
    iterator.class_word = kSlotIteratorClass;
    iterator.all_states = all_states;
    std::vector<uint32_t> seen;
    Call(slots::SafeIterFirst, {it, mode});
    // A list linked into a loop would never end the walk; after 70 records it stops and the
    // comparison fails instead.
    while (iterator.current != 0 && seen.size() < 70) {
      seen.push_back(iterator.current);
      // Runs while the iterator still stands on this record, so a change made here is in place
      // before the next step reads the list.
      if (during) during(iterator.current);
      Call(slots::SafeIterNext, {it});
    }
    return seen;
  }
  uint32_t Listed(uint32_t state) {
    const uint32_t r = Take(0, -1);
    Peer(base(), r).live_state = state;
    Call(slots::SlotListLink, {r});
    return r;
  }
};

TEST_F(PeerSlotsTest, ModesAndStatesPickTheRecordsOfAWalk) {
  const uint32_t l = Own();
  const uint32_t a = Listed(2), b = Listed(2);
  EXPECT_EQ(Walk(0, 0), (std::vector<uint32_t>{l, a, b}));
  EXPECT_EQ(Walk(1, 0), (std::vector<uint32_t>{a, b}));
  // State 4 leaves the record linked but hides it from a filtered walk; only all_states 1 still
  // shows it.
  Peer(base(), a).live_state = 4;
  EXPECT_EQ(Walk(1, 0), (std::vector<uint32_t>{b}));
  EXPECT_EQ(Walk(1, 1), (std::vector<uint32_t>{a, b}));
  // Now l is in state 1 and a in state 4, so the walk must pass over two records before it reaches
  // b.
  Peer(base(), l).live_state = 1;
  EXPECT_EQ(Walk(0, 0), (std::vector<uint32_t>{b})) << "a first record in another state is skipped";
}

TEST_F(PeerSlotsTest, EmptyListsAndAListOfThisConsoleAlone) {
  EXPECT_TRUE(Walk(1, 0).empty());
  EXPECT_EQ(Walk(0, 0), (std::vector<uint32_t>{Own()}));
  Call(slots::SlotListUnlink, {Own()});
  EXPECT_TRUE(Walk(0, 1).empty());
  // With this console's record unlinked there is no local peer, and both ends of the list and its
  // count must be back at 0.
  EXPECT_EQ(Call(slots::NetSessionObjectGet).u32(), 0u);
  EXPECT_EQ(PeerList(base()).count, 0u);
  EXPECT_EQ(PeerList(base()).oldest, 0u);
  EXPECT_EQ(PeerList(base()).newest, 0u);
}

TEST_F(PeerSlotsTest, WalksSurviveRecordsUnlinkedAndLinkedOnTheWay) {
  const uint32_t a = Listed(2), b = Listed(2), c = Listed(2);
  // The current record unlinked: the walk ends at its next step.
  EXPECT_EQ(Walk(1, 0, [&](uint32_t r) { if (r == a) Call(slots::SlotListUnlink, {a}); }), (std::vector<uint32_t>{a}));
  // A record not yet reached is skipped; one linked on the way is visited.
  uint32_t d = 0;
  const auto seen_bd = Walk(1, 0, [&](uint32_t r) {
    if (r != b) return;
    // The walk stands on b when c goes and d comes in behind it. An iterator that had fetched its
    // next record in advance would still visit c.
    Call(slots::SlotListUnlink, {c});
    d = Listed(2);
  });
  EXPECT_EQ(seen_bd, (std::vector<uint32_t>{b, d}));
  // The host walk keeps going through a removal of a later record too.
  std::vector<uint32_t> seen;
  ForEachLivePeer(ctx(), base(), 0, [&](uint32_t r) {
    seen.push_back(r);
    if (r == Own()) Call(slots::SlotListUnlink, {b});
  });
  EXPECT_EQ(seen, (std::vector<uint32_t>{Own(), d}));
}

TEST_F(PeerSlotsTest, ATakeFromAnEmptyFreeListAnswersNoRecordAndWritesNothing) {
  PeerList(base()).free = 0;
  EXPECT_EQ(Call(slots::SlotTake, {0, 5}).u32(), 0u);
  // A take that did not check for the empty list would treat address 0 as a record; the first 1
  // KiB is read word by word to show that nothing landed there.
  for (uint32_t a = 0; a < 0x400; a += 4) ASSERT_EQ(ReadU32(a), 0u) << "guest address " << a;
}

TEST_F(PeerSlotsTest, ALocalRecordLinkedLaterIsTheLocalPeer) {
  const uint32_t second = Take(1, -1);
  Call(slots::SlotListLink, {second});
  // The bench's own record is still linked, but the local record linked last is the answer.
  // Unlinking a remote record leaves that answer alone; unlinking the second record gives 0, with
  // no return to the first.
  EXPECT_EQ(Call(slots::NetSessionObjectGet).u32(), second);
  const uint32_t remote = Listed(2);
  Call(slots::SlotListUnlink, {remote});
  EXPECT_EQ(Call(slots::NetSessionObjectGet).u32(), second);
  Call(slots::SlotListUnlink, {second});
  EXPECT_EQ(Call(slots::NetSessionObjectGet).u32(), 0u);
}

TEST_F(PeerSlotsTest, PlayerListsAppendRemoveAndEndAWalkAtTheRemovedChild) {
  const uint32_t peer = Own(), it = 0x5E300100;
  const uint32_t p1 = 0x5E310000, p2 = 0x5E311000, p3 = 0x5E312000;
  for (uint32_t p : {p1, p2, p3}) EXPECT_EQ(Call(slots::ChildListAppend, {peer, p}).u32(), peer);
  // Word 12 of a player holds the peer whose list it is on, and a removal sets it back to 0.
  EXPECT_EQ(ReadU32(p2 + 12), peer);
  EXPECT_EQ(Call(slots::ListIterBegin, {it, peer}).u32(), p1);
  // The iterator stands on p1 as it is removed, so its walk ends even though p2 and p3 are still
  // listed.
  Call(slots::ChildListRemove, {peer, p1});
  EXPECT_EQ(Call(slots::ListIterNext, {it}).u32(), 0u) << "the removed child's next is cleared";
  EXPECT_EQ(Peer(base(), peer).first_player, p2);
  // Taking the tail off must move last_player back to p2, which is then both first and last.
  Call(slots::ChildListRemove, {peer, p3});
  EXPECT_EQ(Peer(base(), peer).last_player, p2);
  EXPECT_EQ(ReadU32(p3 + 12), 0u);
  EXPECT_EQ(Call(slots::ListIterBegin, {it, peer}).u32(), p2);
  EXPECT_EQ(Call(slots::ListIterNext, {it}).u32(), 0u);
}

// A player appended again (a host change handing its players over twice)
// stands once, last, so a walk of the list ends.
TEST_F(PeerSlotsTest, APlayerAppendedAgainStandsOnceAndTheWalkEnds) {
  const uint32_t peer = Own(), it = 0x5E300100;
  const uint32_t p1 = 0x5E310000, p2 = 0x5E311000;
  // The second p2 is already the tail: linked behind itself it would make a loop. The second p1
  // moves from the front to the end, which leaves p2, p1.
  for (uint32_t p : {p1, p2, p2, p1}) Call(slots::ChildListAppend, {peer, p});
  std::vector<uint32_t> walked;
  for (uint32_t p = Call(slots::ListIterBegin, {it, peer}).u32(); p != 0 && walked.size() < 4;
       p = Call(slots::ListIterNext, {it}).u32())
    walked.push_back(p);
  EXPECT_EQ(walked, (std::vector<uint32_t>{p2, p1}));
  EXPECT_EQ(Peer(base(), peer).first_player, p2);
  EXPECT_EQ(Peer(base(), peer).last_player, p1);
}

// Players handed between two peers and back (host changes) each stand on
// the list of the peer they were handed to last, and nowhere else.
TEST_F(PeerSlotsTest, APlayerHandedToAnotherPeerLeavesTheFirstsList) {
  const uint32_t a = Own(), b = Take(0, 1), it = 0x5E300100;
  const uint32_t c = 0x5E310000, x = 0x5E311000;
  auto walk = [&](uint32_t peer) {
    std::vector<uint32_t> walked;
    for (uint32_t p = Call(slots::ListIterBegin, {it, peer}).u32(); p != 0 && walked.size() < 4;
         p = Call(slots::ListIterNext, {it}).u32())
      walked.push_back(p);
    return walked;
  };
  Call(slots::ChildListAppend, {a, c});
  Call(slots::ChildListAppend, {a, x});
  // c is still on a's list here, so the append has to take it off there first; a is left with x
  // alone.
  Call(slots::ChildListAppend, {b, c});
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{x}));
  EXPECT_EQ(walk(b), (std::vector<uint32_t>{c}));
  Call(slots::ChildListAppend, {b, x});
  // c goes back while x stays with b, so each peer ends with one player that is both its first and
  // its last.
  Call(slots::ChildListAppend, {a, c});
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{c}));
  EXPECT_EQ(walk(b), (std::vector<uint32_t>{x}));
  EXPECT_EQ(ReadU32(c + 12), a);
  EXPECT_EQ(ReadU32(x + 12), b);
  EXPECT_EQ(Peer(base(), b).first_player, x);
  EXPECT_EQ(Peer(base(), b).last_player, x);
}

}  // namespace
}  // namespace tb::test
