// The property messages, the per-frame send to peers and the lobby's main
// step, on the property bench: messages are queued on the transport's real
// connection queues and taken apart again from there.
#include "lobby_control/match_flow.h"
#include "net_transport/property_core.h"
#include "net_transport/property_messages.h"
#include "net_transport/property_sync.h"
#include "net_core/link_upkeep.h"
#include "net_transport/bit_stream.h"
#include "net_transport/property_send.h"
#include "net_transport/sync_states.h"
#include "net_transport/lobby_handlers.h"
#include "game/net_transport/property_bench.h"

namespace tb::test {
namespace {

// Tests drive one machine. Remote makes peer records, Tick runs the send for one of them, and
// Deliver plays the transport finishing with a message, which is what ends its outstanding state.
class PropertySendTest : public PropertyBench {
 protected:
  void SetUp() override {
    PropertyBench::SetUp();
    // The double notes the message and its connection, then runs the real queueing, so a test can
    // check sent_ and the connection's own queue against each other.
    Double(slots::NetMessageQueue, [this](PPCContext& c, uint8_t* b) {
      sent_.push_back({c.r3.u32, c.r4.s32});
      slots::NetMessageQueue.implementation()(c, b);
    });
  }
  // Makes a property this machine owns. Its state starts with nothing to send; a test has to set
  // the value or mark the property dirty first.
  uint32_t Owned(uint32_t cls, uint32_t minimum, uint32_t maximum, uint32_t bits = 8) {
    const uint32_t p = NewProperty(Definition(cls, minimum, maximum, bits));
    Call(slots::PropertyStateInit, {p, 1, Own()});
    return p;
  }
  void Tick(uint32_t peer) { Call(slots::LobbyPropertyTick, {peer}); }
  // The transport is done with a message: its deleting destructor runs.
  void Deliver(uint32_t m) { DestroyMessage(ctx(), base(), m); }
  // The reference points into guest memory, so it must not be used after the message is delivered
  // or replaced.
  PropertyValueMessage& M(uint32_t m) { return View<PropertyValueMessage>(base(), m); }

  struct Sent {
    uint32_t message;
    int32_t connection;
  };
  // Entries stay after their message is destroyed. The size counts everything ever queued, and an
  // old entry's address may no longer be a live message.
  std::vector<Sent> sent_;
};

// ---- Messages ---------------------------------------------------------------

TEST_F(PropertySendTest, AFreshValueMessageNamesNothingYet) {
  const uint32_t m = Call(slots::PropertyValueMessageCreate).u32();
  EXPECT_EQ(M(m).value.kind, kValueNone);
  // A domain is written in 2 bits, so real ones run from 0 to 3 and 4 can stand for none.
  EXPECT_EQ(M(m).owner.domain, 4u);
  EXPECT_EQ(M(m).sequence, 0);
  EXPECT_EQ(M(m).peer_index, 0xFFFFFFFFu);
  EXPECT_EQ(M(m).header.connection, -1);
  EXPECT_EQ(CallMessageOp(ctx(), base(), m, kMessageOpClassId), kPropertyValueClassId);
  // With the next allocation failing, creation returns null, and callers have to be ready for
  // that.
  FailAllocations(1);
  EXPECT_EQ(Call(slots::PropertyValueMessageCreate).u32(), 0u);
}

TEST_F(PropertySendTest, AValueMessageWritesDomainReferenceSequenceAndValueAndReadsBack) {
  WriteU32(kOwnerRef + 12, 3);
  // This first definition only takes index 0, so the one under test gets index 1 and its reference
  // cannot be mistaken for zeroed bits.
  NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  // The range 10 to 40 spans 30, which fits in 5 bits because values are sent as an offset from
  // the minimum.
  const uint32_t p = Owned(kUInt8DefinitionClass, 10, 40, 5);
  WriteU8(p + 12, 33);
  const uint32_t m = Call(slots::PropertyValueMessageCreate).u32();
  // p + 4 is the value inside the property, with its byte at p + 12. 0xA5 is the sequence and 5
  // the peer index; the peer index is not among the bits written.
  Call(slots::PropertyValueMessageInit, {m, p, p + 4, 0xA5, 5});
  const uint32_t s = Stream();
  EXPECT_EQ(CallMessageOp(ctx(), base(), m, kMessageOpWrite, {s}), 1u);
  auto& st = View<BitStream>(base(), s);
  // Class id, domain, reference, sequence and value make 31 bits in all.
  EXPECT_EQ(bitstream::BitPosition(st), 8u + 2 + 8 + 8 + 5);
  st.byte_index = 0;
  st.bit_offset = 0;
  EXPECT_EQ(bitstream::Read(base(), s, 8), 0x37u);
  EXPECT_EQ(bitstream::Read(base(), s, 2), 3u);
  EXPECT_EQ(bitstream::Read(base(), s, 8), 1u) << "the test domain's reference: definition index";
  EXPECT_EQ(bitstream::Read(base(), s, 8), 0xA5u);
  EXPECT_EQ(bitstream::Read(base(), s, 5), 23u) << "33 - 10";
  st.byte_index = 0;
  st.bit_offset = 0;
  // The stream is rewound to the class id because the message's read takes that too. Reading adds
  // the minimum back: 23 + 10 gives 33.
  const uint32_t r = Call(slots::PropertyValueMessageCreate).u32();
  CallMessageOp(ctx(), base(), r, kMessageOpRead, {s});
  EXPECT_FALSE(bitstream::Failed(st));
  EXPECT_EQ(M(r).definition, P(p).definition);
  EXPECT_EQ(M(r).owner.domain, 3u);
  EXPECT_EQ(M(r).sequence, 0xA5);
  EXPECT_EQ(M(r).value.kind, kValueUInt8);
  EXPECT_EQ(M(r).value.bytes[0], 33);
  EXPECT_EQ(M(r).property, 0u) << "the receiver's copy names no property";
}

TEST_F(PropertySendTest, AMessageNamingNoDefinitionOrNoHandlerIsUnreadable) {
  // Domain 1 holds a single definition at index 0, so both index 1, just past the end, and index
  // 200 name nothing.
  NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  struct Case {
    uint32_t domain, index;
  } cases[] = {{1, 1}, {1, 200}, {2, 0}};
  WriteU32(kLobbyHandlerTable + 8, 0);  // domain 2 has no handler
  for (const Case& c : cases) {
    const uint32_t s = Stream();
    bitstream::Write(base(), s, 0x37, 8);
    bitstream::Write(base(), s, c.domain, 2);
    bitstream::Write(base(), s, c.index, 8);
    // Sixteen more bits follow, enough for a sequence and an 8-bit value, so the read fails
    // because of the reference and not because the stream ran out.
    bitstream::Write(base(), s, 7, 16);
    auto& st = View<BitStream>(base(), s);
    st.byte_index = 0;
    st.bit_offset = 0;
    const uint64_t before = PropertyDrops().bad_reference;
    const uint32_t r = Call(slots::PropertyValueMessageCreate).u32();
    CallMessageOp(ctx(), base(), r, kMessageOpRead, {s});
    EXPECT_TRUE(bitstream::Failed(st)) << c.domain << "/" << c.index;
    EXPECT_EQ(PropertyDrops().bad_reference, before + 1);
    EXPECT_EQ(CallMessageOp(ctx(), base(), r, kMessageOpApply), 1u) << "finished, nothing applied";
  }
  // Nor is such a message written: the stream stays where it was.
  const uint32_t s = Stream();
  const uint32_t w = Call(slots::PropertyValueMessageCreate).u32();
  EXPECT_EQ(CallMessageOp(ctx(), base(), w, kMessageOpWrite, {s}), 0u);
  EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), s)), 0u);
}

TEST_F(PropertySendTest, DestroyingMessagesTouchesOnlyThePropertyThatStillPointsAtThem) {
  auto& clear = Double(slots::PropertyOutstandingClear);
  const uint32_t v = Call(slots::PropertyValueMessageCreate).u32();
  Deliver(v);
  EXPECT_EQ(clear.count(), 0u) << "no property on the receiving side";
  const uint32_t p = Owned(kUInt8DefinitionClass, 0, 255);
  const uint32_t a = Call(slots::PropertyAnnounceMessageCreate).u32(), other = Call(slots::PropertyAnnounceMessageCreate).u32();
  Call(slots::PropertyAnnounceMessageInit, {a, p, p + 4});
  // The property points at the other message while the first one is destroyed, so the first must
  // leave both the pointer and the pending flag alone.
  P(p).announcement = other;
  P(p).announce_pending = 1;
  Deliver(a);
  EXPECT_EQ(P(p).announcement, other);
  EXPECT_EQ(P(p).announce_pending, 1);
  // Once the message that the property does point at is destroyed, both fields are cleared.
  Call(slots::PropertyAnnounceMessageInit, {other, p, p + 4});
  Deliver(other);
  EXPECT_EQ(P(p).announcement, 0u);
  EXPECT_EQ(P(p).announce_pending, 0);
}

// ---- Sending ----------------------------------------------------------------

TEST_F(PropertySendTest, AnEmptyDirtyListSendsNothing) {
  const uint32_t peer = Remote(3, 5);
  Owned(kUInt8DefinitionClass, 0, 255);
  Tick(peer);
  EXPECT_TRUE(sent_.empty());
}

TEST_F(PropertySendTest, AValueGoesOnceToThePeerThatLacksItAndThenNothingFrameAfterFrame) {
  const uint32_t peer = Remote(3, 5);
  const uint32_t p = Owned(kUInt8DefinitionClass, 0, 255);
  Call(slots::PropertySetUInt8, {p, 9});
  Tick(peer);
  ASSERT_EQ(sent_.size(), 1u);
  const uint32_t m = sent_[0].message;
  EXPECT_EQ(sent_[0].connection, 3);
  EXPECT_EQ(M(m).value.bytes[0], 9);
  // The sequence starts at 0 and is raised for each new value sent, so the first message carries
  // 1.
  EXPECT_EQ(M(m).sequence, 1);
  EXPECT_EQ(M(m).peer_index, 5u);
  EXPECT_EQ(Queued(3), (std::vector<uint32_t>{m}));
  EXPECT_EQ(Call(slots::PropertyPeerOutstandingTest, {p, peer}).u32(), 1u);
  Tick(peer);
  EXPECT_EQ(sent_.size(), 1u) << "the queued message carries the current value";
  EXPECT_EQ(Dirty(), (std::vector<uint32_t>{p})) << "kept while outstanding";
  // Delivery ends the outstanding state but does not touch the dirty list. The next tick finds
  // that the peer holds the value and takes the property off.
  Deliver(m);
  Tick(peer);
  EXPECT_TRUE(Dirty().empty());
  // Marking dirty without a change only causes a comparison: the peer holds 9 already, so the
  // property leaves the list with nothing sent.
  Call(slots::PropertyMarkDirty, {p});
  for (int f = 0; f < 3; ++f) Tick(peer);
  EXPECT_EQ(sent_.size(), 1u) << "unchanged: nothing more";
  EXPECT_TRUE(Dirty().empty());
}

TEST_F(PropertySendTest, AValueChangedTwiceBeforeSendingLeavesOneMessageWithTheNewest) {
  const uint32_t peer = Remote(3, 5);
  const uint32_t p = Owned(kUInt8DefinitionClass, 0, 255);
  Call(slots::PropertySetUInt8, {p, 9});
  Tick(peer);
  // The address is kept for comparison only, because the next tick destroys this message.
  const uint32_t first = sent_.at(0).message;
  Call(slots::PropertySetUInt8, {p, 10});
  Tick(peer);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(destroyed_->count(), 1u);
  EXPECT_EQ(destroyed_->last().r[0], first) << "the stale one is deleted";
  EXPECT_EQ(M(sent_[1].message).value.bytes[0], 10);
  EXPECT_EQ(M(sent_[1].message).sequence, 2);
}

TEST_F(PropertySendTest, APerPeerValueGoesOnlyWhereItDiffersAndItsSequenceWraps) {
  const uint32_t five = Remote(3, 5), four = Remote(4, 4);
  const uint32_t p = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  // This kind of state keeps a separate value for each peer index, so setting one peer's value
  // leaves the others with nothing to send.
  Call(slots::PropertyStateInitTable, {p, 1, Own()});
  const uint32_t e = State(p);
  // The sequences lie one byte per index from state + 12, so this is the byte for index 5. The
  // next value sent raises 255 to 0.
  WriteU8(e + 12 + 5, 255);
  Call(slots::PropertySetByteForPeer, {p, 6, five});
  Tick(four);
  EXPECT_TRUE(sent_.empty()) << "index 4 holds its value";
  Tick(five);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(M(sent_[0].message).sequence, 0) << "255 -> 0";
  EXPECT_EQ(M(sent_[0].message).value.bytes[0], 6);
  // The values last sent lie four bytes per index from state + 332, which puts index 5 at + 352.
  EXPECT_EQ(ReadU8(e + 332 + 4 * 5), 6) << "taken to hold what was sent";
  EXPECT_EQ(Call(slots::PropertyPeerOutstandingTest, {p, five}).u32(), 1u) << "the sent value awaits its peer";
  EXPECT_EQ(Call(slots::PropertyPeerOutstandingTest, {p, four}).u32(), 0u);
  Tick(five);
  EXPECT_EQ(sent_.size(), 1u);
}

TEST_F(PropertySendTest, AnAnnouncementGoesToTheOwnerAndIsCancelledWhenItLeavesTheScope) {
  const uint32_t owner = Remote(3, 5), other = Remote(4, 6);
  const uint32_t p = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  // The state is set up while the value is 0, and 8 is written afterwards. The local value then
  // differs from the one the state was given, so there is something to announce to the owner.
  WriteU8(p + 12, 0);
  Call(slots::PropertyStateInit, {p, 0, owner});
  WriteU8(p + 12, 8);
  P(p).announce_pending = 1;
  Call(slots::PropertyMarkDirty, {p});
  WriteU8(kLobbyHandlersPending, 1);
  Tick(other);
  EXPECT_TRUE(sent_.empty()) << "only the owner hears it";
  Tick(owner);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(CallMessageOp(ctx(), base(), sent_[0].message, kMessageOpClassId), kPropertyAnnounceClassId);
  EXPECT_EQ(P(p).announcement, sent_[0].message);
  Tick(owner);
  EXPECT_EQ(sent_.size(), 1u) << "under way";
  // Leaving the scope withdraws the announcement already queued: the next tick to the owner clears
  // the pointer and the pending flag and takes the property off the dirty list.
  in_scope_ = false;
  Tick(owner);
  EXPECT_EQ(P(p).announcement, 0u);
  EXPECT_EQ(P(p).announce_pending, 0);
  EXPECT_TRUE(Dirty().empty());
}

TEST_F(PropertySendTest, AValueThatCannotBeAllocatedIsSentAgainNextFrame) {
  const uint32_t peer = Remote(3, 5);
  const uint32_t p = Owned(kUInt8DefinitionClass, 0, 255);
  Call(slots::PropertySetUInt8, {p, 9});
  FailAllocations(1);
  Tick(peer);
  EXPECT_TRUE(sent_.empty());
  // The sequence is back at 0 after the failed attempt, so the retry sends 1 as if the first try
  // had not happened. The property stays dirty, which is what brings about the retry.
  EXPECT_EQ(CallVirtual(ctx(), base(), State(p), kSyncSeqGetSlot, {5}), 0u) << "the sequence is given back";
  EXPECT_EQ(Call(slots::PropertyPeerOutstandingTest, {p, peer}).u32(), 0u);
  EXPECT_EQ(Dirty(), (std::vector<uint32_t>{p}));
  Tick(peer);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(M(sent_[0].message).sequence, 1);
}

TEST_F(PropertySendTest, NoValuesWhileSuspendedOrWhileThePeerTakesNoPart) {
  const uint32_t peer = Remote(3, 5);
  const uint32_t p = Owned(kUInt8DefinitionClass, 0, 255);
  Call(slots::PropertySetUInt8, {p, 9});
  P(p).suspended = 1;
  Tick(peer);
  // The suspension is lifted before the participation flag is cleared, so each tick meets exactly
  // one obstacle.
  P(p).suspended = 0;
  Peer(base(), peer).flag_a = 0;
  Tick(peer);
  EXPECT_TRUE(sent_.empty());
  // The participation flag is still 0 here, so it is the early mark alone that lets the value
  // through.
  P(p).early = 1;
  Tick(peer);
  EXPECT_EQ(sent_.size(), 1u) << "early properties go regardless";
}

// ---- The lobby main step ----------------------------------------------------

class LobbyMainStepTest : public PropertySendTest {
 protected:
  // The lobby is just an address with three properties at their offsets; the step needs those and
  // the instance pointer.
  static constexpr uint32_t kLobby = 0x5E080000;
  void SetUp() override {
    PropertySendTest::SetUp();
    // Builds one lobby property in place: record, class word, link to its definition, then a state
    // owned by this machine, so that the step may change it.
    auto property = [this](uint32_t at, uint32_t cls, uint32_t maximum) {
      const uint32_t d = Definition(cls, 0, maximum, 2);
      Call(slots::PropertyRecordInit, {at, View<PropertyDefinition>(base(), d).default_value.kind});
      WriteU32(at, kBytePropertyClass);
      Call(slots::PropertyLinkInit, {at, kScope, d, kOwnerRef});
      Call(slots::PropertyStateInit, {at, 1, Own()});
    };
    property(kLobby + kLobbyHandlersReadyProperty, kBoolDefinitionClass, 1);
    property(kLobby + kLobbySyncPhaseProperty, kUInt8DefinitionClass, 2);
    property(kLobby + kLobbyStepDoneProperty, kBoolDefinitionClass, 1);
    WriteU32(kLobbyManagerInstance, kLobby);
    const uint32_t call_a = OwnStandIn({});
    call_a_ = &Double(call_a);
    WriteU32(kHandlers + 64 + kHandlerCallASlot, call_a);
    // The answer is read on each call, so a test can hold phase 1 with 0 and release it with 1
    // between two steps.
    catch_up_ = &Double(slots::LobbyStateCatchUp, [this](PPCContext& c, uint8_t*) { c.r3.u64 = catch_up_answer_; });
    Double(slots::PeerConnectStep, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // The walk over the peers stays real; the double only counts it, which lets a test tell
    // waiting without asking from asking and being refused.
    PPCFunc* built = slots::AllPeersPropertyTest.implementation();
    all_test_ = &Double(slots::AllPeersPropertyTest, [built](PPCContext& c, uint8_t* b) { built(c, b); });
    InstallFunctionTable();
  }
  uint8_t Phase() { return ReadU8(kLobby + kLobbySyncPhaseProperty + 12); }
  uint8_t Ready() { return ReadU8(kLobby + kLobbyHandlersReadyProperty + 12); }
  void Step() { Call(slots::LobbyMainStep); }

  CallRecorder* call_a_ = nullptr;
  CallRecorder* catch_up_ = nullptr;
  CallRecorder* all_test_ = nullptr;
  uint32_t catch_up_answer_ = 1;
};

TEST_F(LobbyMainStepTest, NothingPendingAndNoSessionChangesNothing) {
  // Clearing the local record's lobby owner flag is how these tests take the session away.
  Peer(base(), Own()).lobby_owner = 0;
  Step();
  EXPECT_EQ(Ready(), 0);
  EXPECT_EQ(Phase(), 0);
  EXPECT_EQ(ready_->count(), 0u);
}

TEST_F(LobbyMainStepTest, AHandlerNotReadyStopsTheAskingForThatFrame) {
  Peer(base(), Own()).lobby_owner = 0;
  WriteU8(kLobbyHandlersPending, 1);
  // Handlers are asked in order. Handler 0 answers yes and handler 1 no, so the count stops at 2.
  ready_answer_[1] = 0;
  Step();
  EXPECT_EQ(ready_->count(), 2u) << "handlers 2 and 3 not asked";
  EXPECT_EQ(Ready(), 0);
  ready_answer_[1] = 1;
  Step();
  EXPECT_EQ(Ready(), 1);
}

// The host's own record is one of the participating peers the walk asks:
// while its handlers are not ready it is not either, and phase 0 holds.
TEST_F(LobbyMainStepTest, AHostWhoseHandlersAreNotReadyHoldsPhaseZero) {
  WriteU8(kLobbyHandlersPending, 1);
  ready_answer_[1] = 0;
  Step();
  EXPECT_EQ(Ready(), 0);
  EXPECT_EQ(Phase(), 0);
  ready_answer_[1] = 1;
  Step();
  // Phases 0 and 1 can pass in one step because the catch-up answers 1 and there is no remote
  // peer, but phase 2 then holds until a later step.
  EXPECT_EQ(Phase(), 2) << "ready, then phase 1 and 2 in the same frame";
}

TEST_F(LobbyMainStepTest, WithNoParticipatingPeersPhaseZeroMovesOnAtOnce) {
  // With its own flag cleared, this machine does not count as participating either, so the walk
  // over the peers has nobody left to wait for.
  Peer(base(), Own()).flag_a = 0;
  WriteU8(kLobbyHandlersPending, 1);
  catch_up_answer_ = 0;  // holds phase 1 for this frame
  Step();
  EXPECT_EQ(Phase(), 1);
  EXPECT_EQ(ReadU8(kLobbyHandlersPending), 0) << "cleared in the same frame";
}

TEST_F(LobbyMainStepTest, PhaseOneWaitsForTheLobbyStepWithoutAskingThePeers) {
  // The phase byte is written directly, so the test starts in phase 1 without going through phase
  // 0.
  WriteU8(kLobby + kLobbySyncPhaseProperty + 12, 1);
  catch_up_answer_ = 0;
  Step();
  EXPECT_EQ(Phase(), 1);
  // The peers are asked only once this machine's own lobby step is done, so a held catch-up causes
  // no walk at all.
  EXPECT_EQ(all_test_->count(), 0u);
  catch_up_answer_ = 1;
  Step();
  EXPECT_EQ(Phase(), 2) << "no remote peer to wait for";
}

// Without a session, or without the lobby, the phase is not stepped.
TEST_F(LobbyMainStepTest, WithoutASessionOrALobbyPhaseOneHolds) {
  WriteU8(kLobby + kLobbySyncPhaseProperty + 12, 1);
  // The session and then the lobby are taken away in turn. Neither the catch-up nor the walk over
  // the peers may run in either case, and the final step shows that nothing else held the phase.
  Peer(base(), Own()).lobby_owner = 0;
  Step();
  EXPECT_EQ(Phase(), 1);
  Peer(base(), Own()).lobby_owner = 1;
  WriteU32(kLobbyManagerInstance, 0);
  Step();
  EXPECT_EQ(Phase(), 1);
  EXPECT_EQ(catch_up_->count(), 0u);
  EXPECT_EQ(all_test_->count(), 0u);
  WriteU32(kLobbyManagerInstance, kLobby);
  Step();
  EXPECT_EQ(Phase(), 2) << "with both, the same phase moves on";
}

TEST_F(LobbyMainStepTest, PhaseTwoWaitsForEveryParticipatingPeer) {
  const uint32_t peer = Remote(3, 5);
  WriteU8(kLobby + kLobbySyncPhaseProperty + 12, 2);
  // The peer at index 5 has not been recorded as holding phase 2, so repeating the step changes
  // nothing however often it runs.
  for (int f = 0; f < 3; ++f) Step();
  EXPECT_EQ(Phase(), 2);
  const uint32_t state = State(kLobby + kLobbySyncPhaseProperty);
  // Records in the phase's sync state that index 5 now holds 2, as its answer would. The next step
  // finds everyone agreed and returns to phase 0.
  CallVirtual(ctx(), base(), state, kSyncUInt8SetSlot, {5, 2});
  Step();
  EXPECT_EQ(Phase(), 0);
  (void)peer;
}

TEST_F(LobbyMainStepTest, ThePhaseDoneNoticeGoesOutOnlyInPhaseTwo) {
  for (uint8_t phase : {0, 1}) {
    WriteU8(kLobby + kLobbySyncPhaseProperty + 12, phase);
    Call(slots::LobbyPhaseDoneNotify);
  }
  EXPECT_EQ(call_a_->count(), 0u);
  WriteU8(kLobby + kLobbySyncPhaseProperty + 12, 2);
  Call(slots::LobbyPhaseDoneNotify);
  ASSERT_EQ(call_a_->count(), 4u) << "each of the four handlers";
  // The handlers receive 1 as the second argument.
  EXPECT_EQ(call_a_->last().r[1], 1u);
}

}  // namespace
}  // namespace tb::test
