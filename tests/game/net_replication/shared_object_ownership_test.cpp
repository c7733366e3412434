// Ownership of shared objects between this console (peer id 4, bit 0) and
// remote peers: requests, replies, announcements, takes and their replies
// applied as they arrive, what a leaving peer changes, and the lock.
#include "net_transport/net_transport.h"
#include "shared_object_bench.h"

namespace tb::test {
namespace {

// Each test puts an object into guest memory with a chosen owner, sequence and state. It then
// builds an arrived message with one of the helpers, passes it to Apply, and checks both the
// object's fields and the messages left queued on the connections. A message reaches its sender
// only through its arrival connection, so the connection number given to a helper decides which
// peer is speaking. Queues are not drained between steps, so tests that loop over cases count on
// them growing.
class SharedObjectOwnershipTest : public SharedObjectBench {
 protected:
  void SetUp() override {
    SharedObjectBench::SetUp();
    // Connection 3 carries peer id 2 with record index 1; connection 5 carries id 7 with index 2.
    // The ids lie on either side of this console's 4, so a tie on peer id can be tried both ways,
    // and the indexes pick the bits in the per-peer sets.
    a_ = Remote(3, 2, 1);
    b_ = Remote(5, 7, 2);
  }
  bool Bit(const uint8_t* bits, uint32_t peer) { return PeerBit(bits, Peer(base(), peer).record_index); }
  // Bits count from the low end of each byte: index 1 is mask 0x02 of byte 0, index 9 would be
  // mask 0x02 of byte 1.
  static bool PeerBit(const uint8_t* bits, int32_t i) { return (bits[i / 8] >> (i % 8)) & 1; }
  // Builds the message without applying it, so a test can change conditions, such as failing
  // allocations, between arrival and Apply.
  uint32_t Request(uint32_t id, uint32_t sequence, int32_t connection) {
    const uint32_t m = Arrived(slots::OwnershipRequestMessageCreate, connection);
    View<OwnershipRequestMessage>(base(), m).ref.id = id;
    View<OwnershipRequestMessage>(base(), m).sequence = sequence;
    return m;
  }
  // The arrival connection is fixed at 3, while the new owner is named by owner_id in the message.
  uint32_t Announcement(uint32_t id, uint32_t owner_id, uint32_t sequence) {
    const uint32_t m = Arrived(slots::OwnershipAnnounceMessageCreate, 3);
    auto& a = View<OwnershipAnnounceMessage>(base(), m);
    a.ref.id = id;
    a.owner_id = owner_id;
    a.sequence = sequence;
    return m;
  }
  uint32_t Take(uint32_t id, uint32_t sequence, int32_t connection, uint8_t flag = 0) {
    const uint32_t m = Arrived(slots::OwnershipTakeMessageCreate, connection);
    View<OwnershipTakeMessage>(base(), m).ref.id = id;
    View<OwnershipTakeMessage>(base(), m).sequence = sequence;
    View<OwnershipTakeMessage>(base(), m).flag = flag;
    return m;
  }
  // The only message queued on a connection, of the expected class.
  uint32_t Only(int32_t connection, uint32_t class_id) {
    // A wrong count is reported without ending the test, because the fatal gtest checks cannot be
    // used in a function that returns a value; the caller then gets 0.
    const auto q = Queued(connection);
    EXPECT_EQ(q.size(), 1u) << "connection " << connection;
    if (q.size() != 1) return 0;
    EXPECT_EQ(ClassOf(q[0]), class_id);
    return q[0];
  }
  uint32_t a_ = 0, b_ = 0;
};

TEST_F(SharedObjectOwnershipTest, ARequestWithTheOwnersSequenceHandsTheObjectOverAndTellsTheOthers) {
  const uint32_t o = Object(9, Own(), 30);
  EXPECT_EQ(Apply(Request(9, 30, 3)), 1u);
  EXPECT_EQ(O(o).owner, a_);
  EXPECT_EQ(O(o).sequence, 31u);
  const uint32_t reply = Only(3, kReplyClassId);
  EXPECT_EQ(View<OwnershipReplyMessage>(base(), reply).result, 0u);
  // The reply repeats the sequence asked with, 30, not the stepped 31. The requester steps its own
  // copy when the reply arrives, as RepliesToOurRequestMoveTheState shows with 10 becoming 11; the
  // third peer is told 31 outright.
  EXPECT_EQ(View<OwnershipReplyMessage>(base(), reply).sequence, 30u);
  const uint32_t told = Only(5, kAnnounceClassId);
  EXPECT_EQ(View<OwnershipAnnounceMessage>(base(), told).owner_id, 2u);
  EXPECT_EQ(View<OwnershipAnnounceMessage>(base(), told).sequence, 31u);
  EXPECT_EQ(View<OwnershipAnnounceMessage>(base(), told).ref.id, 9u);
}

TEST_F(SharedObjectOwnershipTest, RequestsAreRefusedWhenLockedNotOursOrUnknown) {
  struct Case {
    uint32_t owner_is_own, sequence, lock, id, result;
  };
  // Result 1 is a locked object. Result 2 covers both a sequence that does not match (29 against
  // 30) and an object owned by someone else. Result 3 is an id with no object.
  const Case cases[] = {{1, 30, 1, 9, 1}, {1, 29, 0, 9, 2}, {0, 30, 0, 9, 2}, {1, 30, 0, 99, 3}};
  uint32_t n = 0;
  for (const Case& c : cases) {
    const uint32_t o = Object(9 + 100 * n, c.owner_is_own ? Own() : b_, 30);
    O(o).lock = static_cast<uint8_t>(c.lock);
    // Objects get ids 9, 109, 209 and 309 so that cases do not collide. An id of 9 in the table
    // means this case's own object; 99 matches none of them.
    Apply(Request(c.id == 9 ? 9 + 100 * n : c.id, c.sequence, 3));
    const auto q = Queued(3);
    // One reply is added per case, so the newest is at the back. The check is fatal because back()
    // on an empty queue is undefined.
    ASSERT_EQ(q.size(), n + 1);
    EXPECT_EQ(View<OwnershipReplyMessage>(base(), q.back()).result, c.result) << n;
    EXPECT_EQ(O(o).sequence, 30u);
    EXPECT_EQ(O(o).owner, c.owner_is_own ? Own() : b_);
    ++n;
  }
  EXPECT_TRUE(Queued(5).empty());
}

TEST_F(SharedObjectOwnershipTest, RequestsAndTakesFromAConnectionWithoutAPeerAreDropped) {
  const uint32_t o = Object(9, Own(), 30);
  // No peer was set up on connection 9. Sequence 30 would be granted from a known peer, so the
  // missing peer alone stops it; Apply still returns 1.
  EXPECT_EQ(Apply(Request(9, 30, 9)), 1u);
  EXPECT_EQ(Apply(Take(9, 31, 9)), 1u);
  EXPECT_EQ(O(o).owner, Own());
  EXPECT_EQ(O(o).sequence, 30u);
  EXPECT_TRUE(Queued(9).empty());
  EXPECT_TRUE(Queued(5).empty());
}

// The step after 255 skips 0.
TEST_F(SharedObjectOwnershipTest, ASequenceOf255StepsTo1) {
  const uint32_t o = Object(9, Own(), 255);
  Apply(Request(9, 255, 3));
  EXPECT_EQ(O(o).sequence, 1u);
}

TEST_F(SharedObjectOwnershipTest, AnAcceptedRequestWhoseReplyCannotBeMadeSendsNothing) {
  const uint32_t o = Object(9, Own(), 30);
  // Made before the failures are armed, so the arriving message does not use up one of the two.
  const uint32_t m = Request(9, 30, 3);
  FailAllocations(2);  // the announcement to b and the reply
  EXPECT_EQ(Apply(m), 1u);
  // The handover stands even though nobody could be told of it.
  EXPECT_EQ(O(o).owner, a_);
  EXPECT_TRUE(Queued(3).empty());
  EXPECT_TRUE(Queued(5).empty());
}

TEST_F(SharedObjectOwnershipTest, AnnouncementsAreTakenWhenNewerByTheWrappingWindow) {
  struct Case {
    uint32_t held, incoming;
    bool owned, accepted;
  };
  // An owned object accepts a sequence up to 126 ahead: 10 takes 136 but not 137. Counting wraps,
  // so 250 takes 10, while 9 after 10 is far ahead and refused. An equal sequence is accepted only
  // when the object has no owner.
  const Case cases[] = {{250, 10, true, true},  {10, 200, true, false}, {5, 5, false, true},
                        {5, 5, true, false},    {0, 7, true, true},     {10, 136, true, true},
                        {10, 137, true, false}, {10, 9, true, false}};
  uint32_t n = 0;
  for (const Case& c : cases) {
    const uint32_t id = 10 + n++;
    const uint32_t o = Object(id, c.owned ? b_ : 0, c.held);
    // Starting in a state other than idle lets the test tell an accepted announcement, which
    // resets it, from a refused one, which must leave it alone.
    O(o).state = kSharedOwnerGone;
    Apply(Announcement(id, 2, c.incoming));
    EXPECT_EQ(O(o).owner == a_, c.accepted) << c.held << " <- " << c.incoming;
    if (c.accepted) {
      EXPECT_EQ(O(o).sequence, c.incoming);
      EXPECT_EQ(O(o).state, kSharedIdle);
    } else {
      EXPECT_EQ(O(o).sequence, c.held);
      EXPECT_EQ(O(o).state, kSharedOwnerGone);
    }
  }
}

TEST_F(SharedObjectOwnershipTest, AnAnnouncementNamingAnUnknownPeerOrObjectChangesNothing) {
  const uint32_t o = Object(9, b_, 10);
  // Sequence 11 is newer than the held 10, so only the unknown peer id can be the reason for
  // refusal; the next line has a known peer but no such object.
  Apply(Announcement(9, 99, 11));
  Apply(Announcement(10, 2, 11));
  EXPECT_EQ(O(o).owner, b_);
  EXPECT_EQ(O(o).sequence, 10u);
  EXPECT_TRUE(owner_sets_.empty());
}

TEST_F(SharedObjectOwnershipTest, AnAcceptedAnnouncementLeavesTheWaitingStateAndPurgesPendingMessages) {
  const uint32_t o = Object(9, 0, 10);
  O(o).state = kSharedWaiting;
  // The state is written directly, so the global count of waiting objects has to be raised by hand
  // to match. Leaving the state must lower it again.
  WriteU32(kSharedObjectsWaitingCount, 1);
  const uint32_t pending = Call(slots::OwnershipRequestMessageCreate).u32();
  Call(slots::SharedObjectMessageInit, {pending, o});
  WriteU32(pending, kRequestMessageClass);
  Apply(Announcement(9, 2, 11));
  EXPECT_EQ(ReadU32(kSharedObjectsWaitingCount), 0u);
  EXPECT_EQ(O(o).messages, 0u);
}

TEST_F(SharedObjectOwnershipTest, ATakeWithEqualSequencesGoesToTheLowerPeerId) {
  // This console is peer id 4: a (id 2) wins, b (id 7) loses.
  const uint32_t lose = Object(9, 0, 0), win = Object(10, 0, 0);
  // Both sides ask with 20, so the sequence cannot decide. Id 7 is above 4 and is refused, leaving
  // our own take running; id 2 is below 4 and wins, which ends ours.
  for (uint32_t o : {lose, win}) {
    O(o).state = kSharedTakeOut;
    O(o).asked_sequence = 20;
  }
  Apply(Take(9, 20, 5));
  Apply(Take(10, 20, 3));
  EXPECT_EQ(View<OwnershipTakeReplyMessage>(base(), Only(5, kTakeReplyClassId)).accepted, 0);
  EXPECT_EQ(View<OwnershipTakeReplyMessage>(base(), Only(3, kTakeReplyClassId)).accepted, 1);
  EXPECT_EQ(O(lose).state, kSharedTakeOut);
  EXPECT_EQ(O(win).state, kSharedIdle);
}

TEST_F(SharedObjectOwnershipTest, ATakeInTheTakeStatesIsAcceptedOnlyWithANewerSequence) {
  struct Case {
    uint32_t state, sequence;
    uint8_t accepted;
  };
  uint32_t id = 30;
  // Our own take asked with 20 in each case: 19 is older and refused with the state kept, 21 is
  // newer and returns the object to idle.
  for (const Case& c : {Case{kSharedWaiting, 19, 0}, Case{kSharedWaiting, 21, 1}, Case{kSharedTakeOut, 19, 0},
                        Case{kSharedTakeOut, 21, 1}}) {
    const uint32_t o = Object(id, 0, 20);
    O(o).state = c.state;
    O(o).asked_sequence = 20;
    const size_t before = Queued(3).size();
    Apply(Take(id++, c.sequence, 3));
    const auto q = Queued(3);
    ASSERT_EQ(q.size(), before + 1);
    EXPECT_EQ(ClassOf(q.back()), kTakeReplyClassId);
    EXPECT_EQ(View<OwnershipTakeReplyMessage>(base(), q.back()).accepted, c.accepted) << c.state << " " << c.sequence;
    EXPECT_EQ(O(o).state, c.accepted ? uint32_t{kSharedIdle} : c.state) << c.state << " " << c.sequence;
  }
}

TEST_F(SharedObjectOwnershipTest, ATakeWithItsFlagSetIsRefusedInTheTakeStates) {
  for (uint32_t state : {kSharedWaiting, kSharedTakeOut}) {
    const uint32_t o = Object(20 + state, 0, 5);
    O(o).state = state;
    O(o).asked_sequence = 5;
    // Sequence 40 is well ahead of 5 and would win without the flag, so the refusal comes from the
    // flag.
    Apply(Take(20 + state, 40, 3, 1));
    EXPECT_EQ(O(o).state, state);
  }
  for (uint32_t m : Queued(3)) EXPECT_EQ(View<OwnershipTakeReplyMessage>(base(), m).accepted, 0);
}

TEST_F(SharedObjectOwnershipTest, ATakeOfAnObjectOwnedHereIsRefusedAndAnsweredWithTheOwner) {
  const uint32_t o = Object(9, Own(), 12);
  // Being newer (40 against 12) does not help against a live owner. The announcement is queued
  // ahead of the refusal, and the refusal carries the held 12.
  Apply(Take(9, 40, 3));
  const auto q = Queued(3);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(ClassOf(q[0]), kAnnounceClassId);
  EXPECT_EQ(ClassOf(q[1]), kTakeReplyClassId);
  EXPECT_EQ(View<OwnershipTakeReplyMessage>(base(), q[1]).accepted, 0);
  EXPECT_EQ(View<OwnershipTakeReplyMessage>(base(), q[1]).held, 12u);
  EXPECT_EQ(O(o).owner, Own());
}

TEST_F(SharedObjectOwnershipTest, ATakeOfAnUnknownObjectIsAcceptedWithItsOwnSequence) {
  Apply(Take(99, 40, 3));
  const uint32_t r = Only(3, kTakeReplyClassId);
  EXPECT_EQ(View<OwnershipTakeReplyMessage>(base(), r).accepted, 1);
  // With no object to read a sequence from, the reply gives back the 40 that was asked with.
  EXPECT_EQ(View<OwnershipTakeReplyMessage>(base(), r).held, 40u);
}

TEST_F(SharedObjectOwnershipTest, ANewerTakeClearsAnOwnerGoneObject) {
  const uint32_t o = Object(9, 0, 30);
  O(o).state = kSharedOwnerGone;
  O(o).lock = 1;
  // One step past the held 30 is enough: the sequence is adopted and the old lock dropped. The
  // second object shows that an equal sequence is not.
  Apply(Take(9, 31, 3));
  EXPECT_EQ(O(o).state, kSharedIdle);
  EXPECT_EQ(O(o).lock, 0);
  EXPECT_EQ(O(o).sequence, 31u);
  const uint32_t stale = Object(10, 0, 30);
  O(stale).state = kSharedOwnerGone;
  Apply(Take(10, 30, 3));
  EXPECT_EQ(O(stale).state, kSharedOwnerGone);
}

TEST_F(SharedObjectOwnershipTest, TakeRepliesCountAnswersAndTheLatestDifferingSequence) {
  const uint32_t o = Object(9, 0, 0);
  O(o).state = kSharedTakeOut;
  // Replies are matched against this value; the last one below carries 21 and is ignored, so its
  // held 50 never reaches reported.
  O(o).asked_sequence = 20;
  O(o).reported = 7;
  auto reply = [&](int32_t connection, uint8_t accepted, uint32_t held, uint32_t sequence = 20) {
    const uint32_t m = Arrived(slots::OwnershipTakeReplyMessageCreate, connection);
    auto& r = View<OwnershipTakeReplyMessage>(base(), m);
    r.ref.id = 9;
    r.sequence = sequence;
    r.accepted = accepted;
    r.held = held;
    Apply(m);
  };
  reply(3, 1, 0);
  EXPECT_EQ(O(o).reported, 7u) << "a reported 0 keeps 7";
  EXPECT_TRUE(Bit(O(o).answered, a_));
  EXPECT_EQ(O(o).refused, 0);
  reply(5, 0, 9);
  EXPECT_EQ(O(o).reported, 9u);
  EXPECT_EQ(O(o).refused, 1);
  EXPECT_TRUE(Bit(O(o).answered, b_));
  // Cleared by hand to show that a held 0 also leaves an empty value at 0, not only that it keeps
  // an earlier 7.
  O(o).reported = 0;
  reply(3, 1, 0);
  EXPECT_EQ(O(o).reported, 0u);
  reply(3, 1, 50, 21);  // answers another take
  EXPECT_EQ(O(o).reported, 0u);
}

TEST_F(SharedObjectOwnershipTest, RepliesToOurRequestMoveTheState) {
  struct Case {
    uint32_t result;
    bool owner_match;
    uint32_t state, owner_is;  // owner_is: 0 none, 1 a, 2 own
    uint32_t sequence;
  };
  // A grant counts only while the asked peer is still the owner here; otherwise the object just
  // goes idle at 10. Result 2 from the recorded owner means it no longer holds the object, so the
  // owner is cleared and the state becomes owner gone. Result 4 leaves the request out and changes
  // nothing.
  const Case cases[] = {{0, true, kSharedIdle, 2, 11}, {0, false, kSharedIdle, 0, 10}, {1, false, kSharedIdle, 0, 10},
                        {2, true, kSharedOwnerGone, 0, 10}, {2, false, kSharedIdle, 0, 10}, {3, false, kSharedIdle, 0, 10},
                        {4, true, kSharedRequestOut, 1, 10}};
  uint32_t n = 0;
  for (const Case& c : cases) {
    const uint32_t id = 30 + n++;
    const uint32_t o = Object(id, c.owner_match ? a_ : 0, 10);
    O(o).state = kSharedRequestOut;
    O(o).asked_peer = a_;
    O(o).asked_sequence = 10;
    const uint32_t m = Arrived(slots::OwnershipReplyMessageCreate, 3);
    View<OwnershipReplyMessage>(base(), m).ref.id = id;
    View<OwnershipReplyMessage>(base(), m).sequence = 10;
    View<OwnershipReplyMessage>(base(), m).result = c.result;
    EXPECT_EQ(Apply(m), 1u);
    EXPECT_EQ(O(o).state, c.state) << "result " << c.result;
    EXPECT_EQ(O(o).owner, c.owner_is == 0 ? 0 : c.owner_is == 1 ? a_ : Own()) << "result " << c.result;
    EXPECT_EQ(O(o).sequence, c.sequence) << "result " << c.result;
  }
}

TEST_F(SharedObjectOwnershipTest, ALeavingPeerLeavesItsObjectsWaitingAndCountsAsAnswered) {
  const uint32_t owned = Object(9, a_, 10), taking = Object(10, 0, 0), asking = Object(11, 0, 0);
  // With this set, losing the owner leads to the owner-gone state, and the sequence stays at 10.
  O(owned).wait_on_leave = 1;
  O(taking).state = kSharedTakeOut;
  O(asking).state = kSharedRequestOut;
  O(asking).asked_peer = a_;
  for (uint32_t o : {owned, taking, asking}) {
    // All bits start set, so the result 0xFD shows that only bit 1, the record index of a, was
    // cleared.
    O(o).present[0] = 0xFF;
    O(o).query[0] = 0xFF;
    Call(slots::SharedObjectPeerRemoved, {o, a_});
  }
  EXPECT_EQ(O(owned).owner, 0u);
  EXPECT_EQ(O(owned).sequence, 10u);
  EXPECT_EQ(O(owned).state, kSharedOwnerGone);
  // A take that is out must not go on waiting for a peer that can no longer reply.
  EXPECT_TRUE(Bit(O(taking).answered, a_));
  EXPECT_EQ(O(asking).state, kSharedIdle);
  EXPECT_EQ(O(owned).present[0], 0xFD);
  EXPECT_EQ(O(owned).query[0], 0xFD);
}

TEST_F(SharedObjectOwnershipTest, TheLockStaysOnWhileAPinnedObjectIsOwnedHere) {
  const uint32_t o = Object(9, Own(), 1);
  // The call returns the lock that results, not the one asked for: asking for 0 yields 1 while the
  // object is both pinned and owned here, and 0 once a owns it.
  EXPECT_EQ(Call(slots::SharedObjectLockSet, {o, 0}).u32(), 0u);
  O(o).pinned = 1;
  EXPECT_EQ(Call(slots::SharedObjectLockSet, {o, 0}).u32(), 1u);
  EXPECT_EQ(O(o).lock, 1);
  O(o).owner = a_;
  EXPECT_EQ(Call(slots::SharedObjectLockSet, {o, 0}).u32(), 0u);
}

TEST_F(SharedObjectOwnershipTest, AnAnnouncementToOnePeerHoldsItsBitUntilItIsDone) {
  const uint32_t o = Object(9, Own(), 3);
  O(o).announce[0] = 0xFF;
  // Guest memory is big-endian, so the top byte of this word is the one at the lowest address.
  Peer(base(), a_).connect_retries = 0x01000000;  // its byte +136
  Call(slots::PeerFlagMessageSend, {o, a_});
  const uint32_t m = Only(3, kAnnounceClassId);
  EXPECT_FALSE(Bit(O(o).announce, a_));
  EXPECT_EQ(View<OwnershipAnnounceMessage>(base(), m).cleared_bit, 1);
  // Destroying the message gives the bit back, because cleared_bit records that sending took it
  // away.
  DestroyMessage(ctx(), base(), m);
  EXPECT_TRUE(Bit(O(o).announce, a_));
  // The announce bit of b is set too, from the 0xFF above, so its clear byte alone keeps the
  // message from being sent.
  Call(slots::PeerFlagMessageSend, {o, b_});  // b's byte +136 is clear
  EXPECT_TRUE(Queued(5).empty());
}

}  // namespace
}  // namespace tb::test
