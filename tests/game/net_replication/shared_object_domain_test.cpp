// Owner domain 3: the handler's walks over the shared-object list, how it
// names an object in property messages (and that such a message without a
// definition is dropped), whose values it takes, and the presence query,
// pin and notification applies.
#include "net_transport/property_messages.h"
#include "net_records/properties.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_lists.h"
#include "net_transport/property_sync.h"
#include "shared_object_bench.h"

namespace tb::test {
namespace {

class SharedObjectDomainTest : public SharedObjectBench {
 protected:
  void SetUp() override {
    SharedObjectBench::SetUp();
    // Answers 1, nothing flagged, for every list but flagged_list_. That starts at 0, which no
    // fixture list equals, so by default every list passes.
    flagged_ = &Double(slots::NoneFlaggedTest, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == flagged_list_ ? 0 : 1; });
    rebuilt_ = &Double(slots::PropertyListRebuild);
    Double(slots::NetFloatGet, [this](PPCContext& c, uint8_t*) { c.f1.f64 = frame_; });
    Double(slots::NetSessionActiveGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = host_ ? 1 : 0; });
    InstallFunctionTable();
    // Bit index 1 gives this peer the mask 1 << 1 = 0x02 in an object's present and query bytes,
    // which the presence tests look for.
    a_ = Remote(3, 2, 1);
  }
  uint32_t WithList(uint32_t object) {
    // The list lies inside the object's own 256 bytes, in the 40 bytes from +160 to the id word at
    // +200. Fields written through it must stay below that.
    const uint32_t list = object + 160;
    O(object).property_list = list;
    return list;
  }
  uint32_t Presence(uint32_t id, uint8_t query, uint8_t present, int32_t connection = 3) {
    // The reference's kind is left as the factory set it. With query 1 the message asks. With
    // query 0 it is an answer and present is its content.
    const uint32_t m = Arrived(slots::PresenceQueryMessageCreate, connection);
    auto& q = View<PresenceQueryMessage>(base(), m);
    q.query = query;
    q.present = present;
    q.ref.id = id;
    return m;
  }
  uint32_t Handler() { return kSharedObjectHandler; }

  CallRecorder* flagged_ = nullptr;
  CallRecorder* rebuilt_ = nullptr;
  uint32_t flagged_list_ = 0, a_ = 0;
  double frame_ = 0.75;
  bool host_ = true;
};

TEST_F(SharedObjectDomainTest, ReadyStopsAtTheFirstFlaggedListAndEmptyIsReady) {
  EXPECT_EQ(Call(slots::SharedObjectsReady, {Handler()}).u32(), 1u);
  const uint32_t first = Object(1), second = Object(2), third = Object(3);
  WithList(first);
  flagged_list_ = WithList(second);
  WithList(third);
  EXPECT_EQ(Call(slots::SharedObjectsReady, {Handler()}).u32(), 0u);
  // The call on the empty list tested nothing, so the count of 2 is the first list, which passes,
  // and the second, which ends the walk with 0.
  EXPECT_EQ(flagged_->count(), 2u) << "the third list is not tested";
}

TEST_F(SharedObjectDomainTest, WalksSkipObjectsWithoutAListAndRebuildSetsOnlyOwnedOnes) {
  const uint32_t bare = Object(1), lone = Object(2), owned = Object(3, a_);
  (void)bare;
  const uint32_t lone_list = WithList(lone), owned_list = WithList(owned);
  const uint32_t list_class = 0x5E0F1000;
  WriteU32(lone_list, list_class);
  WriteU32(owned_list, list_class);
  const uint32_t set_owner = StandIn({});
  CallRecorder& slot24 = Double(set_owner);
  // The word at +24 of the lists' class is the owner setter. Both lists share this class, so a
  // call for the unowned object would be recorded too.
  WriteU32(list_class + 24, set_owner);
  InstallFunctionTable();
  Call(slots::SharedObjectsRebuild, {Handler()});
  // Three objects are linked but the first has no list, hence two rebuilds. They come in list
  // order, the unowned object's list first.
  ASSERT_EQ(rebuilt_->count(), 2u);
  EXPECT_EQ(rebuilt_->calls[0].r[0], lone_list);
  ASSERT_EQ(slot24.count(), 1u);
  EXPECT_EQ(slot24.last().r[0], owned_list);
  EXPECT_EQ(slot24.last().r[1], a_);
}

TEST_F(SharedObjectDomainTest, AReferenceTakesSixteenBitsForKindZeroAndFiveOtherwise) {
  const uint32_t ref = 0x5E0F2000;
  struct Case {
    uint16_t kind, id;
    uint64_t bits;
  };
  // Kind 0 sends 5 bits of kind and 11 of id, 16 in all. Kind 2 sends the 5 bits alone, so the id
  // 5 stays behind and reads back as 0.
  for (const Case& c : {Case{0, 5, 16}, Case{2, 5, 5}}) {
    WriteU16(ref + kDomainRefKind, c.kind);
    WriteU16(ref + kDomainRefId, c.id);
    Stream();
    Call(slots::SharedObjectRefWrite, {Handler(), kStream, ref, 0});
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), kStream)), c.bits);
    // Writing and reading share one position, so both its byte and bit parts go back to zero
    // before the reference is read.
    View<BitStream>(base(), kStream).byte_index = 0;
    View<BitStream>(base(), kStream).bit_offset = 0;
    const uint32_t back = 0x5E0F2100, definition_word = 0x5E0F2200;
    // A marker: with no definition in the stream, the reader must leave the caller's definition
    // word as it was.
    WriteU32(definition_word, 0x1234);
    Call(slots::SharedObjectRefRead, {Handler(), kStream, back, definition_word});
    EXPECT_EQ(ReadU16(back + kDomainRefKind), c.kind);
    EXPECT_EQ(ReadU16(back + kDomainRefId), c.kind == 0 ? c.id : 0);
    EXPECT_EQ(ReadU32(back + kDomainRefDomain), 3u);
    EXPECT_EQ(ReadU32(definition_word), 0x1234u);
  }
}

// A handler with property definitions writes the definition's index first;
// the reader steps over it whatever its width, down to one bit.
TEST_F(SharedObjectDomainTest, AReferenceBehindADefinitionIndexReadsBackAtEveryIndexWidth) {
  const uint32_t ref = 0x5E0F2000, definition = 0x5E0F2300, back = 0x5E0F2100;
  View<PropertyDefinition>(base(), definition).index = 1;
  WriteU16(ref + kDomainRefKind, 0);
  WriteU16(ref + kDomainRefId, 5);
  // Index 1 fits even the one-bit width. The totals are 16 + 1 = 17 and 16 + 3 = 19 bits.
  for (int32_t bits : {1, 3}) {
    View<LobbyHandler>(base(), Handler()).index_bits = bits;
    Stream();
    Call(slots::SharedObjectRefWrite, {Handler(), kStream, ref, definition});
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), kStream)), 16u + static_cast<uint32_t>(bits));
    View<BitStream>(base(), kStream).byte_index = 0;
    View<BitStream>(base(), kStream).bit_offset = 0;
    // A kind that was not sent, so the 0 found afterwards must come from the stream and not from
    // earlier contents.
    WriteU16(back + kDomainRefKind, 7);
    Call(slots::SharedObjectRefRead, {Handler(), kStream, back, 0});
    EXPECT_EQ(ReadU16(back + kDomainRefKind), 0u) << bits;
    EXPECT_EQ(ReadU16(back + kDomainRefId), 5u) << bits;
  }
}

TEST_F(SharedObjectDomainTest, APropertyMessageOfTheDomainIsDroppedForWantOfADefinition) {
  // Domain 3 in 2 bits, then a reference to object 5.
  Stream();
  bitstream::Write(base(), kStream, kPropertyValueClassId, 8);
  bitstream::Write(base(), kStream, 3, 2);
  bitstream::Write(base(), kStream, 0, 5);
  bitstream::Write(base(), kStream, 5, 11);
  // More bits follow the reference, so the stream does not end right where the definition is found
  // wanting.
  bitstream::Write(base(), kStream, 0xAB, 8);
  View<BitStream>(base(), kStream).byte_index = 0;
  View<BitStream>(base(), kStream).bit_offset = 0;
  // The table holds one 4-byte handler address per domain, so domain 3 is at byte 12. The
  // message's read gets from there, through the handler's class, to the reference reader set
  // below.
  WriteU32(kLobbyHandlerTable + 4 * kSharedObjectDomain, kSharedObjectHandler);
  WriteU32(kSharedObjectHandlerClass + kHandlerReadRefSlot, slots::SharedObjectRefRead.guest_address());
  const uint32_t m = Call(slots::PropertyValueMessageCreate).u32();
  Call(slots::PropertyValueMessageRead, {m, kStream});
  EXPECT_TRUE(bitstream::Failed(View<BitStream>(base(), kStream)));
}

TEST_F(SharedObjectDomainTest, ValuesAreTakenFromTheOwnerOrWhenTheObjectIsOwnedHere) {
  WriteU32(kSharedObjectHandlerClass + kHandlerFindSlot, slots::SharedObjectPropertyFind.guest_address());
  // Answers 7, unlike the 1 a refused value gives, so the apply's result shows whether the value
  // was passed on.
  CallRecorder& received = Double(slots::PropertyReceiveValue, [](PPCContext& c, uint8_t*) { c.r3.u64 = 7; });
  InstallFunctionTable();
  const uint32_t b = Remote(5, 7, 2);
  const uint32_t o = Object(5, a_);
  const uint32_t list = WithList(o), array = 0x5E0F2400, property = 0x5E0F2500, definition = 0x5E0F2600;
  // The list's word at +12 points at an array of property addresses. It has one entry, matching
  // the count of 1 in the block below.
  WriteU32(list + 12, array);
  WriteU32(list + 4, 0x5E0F2700);  // its block: one definition
  WriteU32(0x5E0F2700 + 8, 1);
  WriteU32(array, property);
  WriteU32(definition + 8, 0);
  auto value_message = [&](int32_t connection) {
    const uint32_t m = Call(slots::PropertyValueMessageCreate).u32();
    // The message did not come off the wire, so its connection is set by hand. The apply tells the
    // sender by it: 3 is the owner's, 5 another peer's.
    View<NetMessage>(base(), m).connection = connection;
    WriteU32(m + kMessageDefinitionAt, definition);
    WriteU16(m + kMessageOwnerAt + kDomainRefId, 5);
    WriteU16(m + kMessageOwnerAt + kDomainRefKind, 0);
    return m;
  };
  EXPECT_EQ(Call(slots::SharedObjectPropertyValueApply, {Handler(), value_message(3)}).u32(), 7u);
  EXPECT_EQ(Call(slots::SharedObjectPropertyValueApply, {Handler(), value_message(5)}).u32(), 1u);
  EXPECT_EQ(received.count(), 1u);
  // With the local peer as owner, the same sender that was refused above is now accepted.
  O(o).owner = Own();
  EXPECT_EQ(Call(slots::SharedObjectPropertyValueApply, {Handler(), value_message(5)}).u32(), 7u);
  (void)b;
}

TEST_F(SharedObjectDomainTest, AQueryIsAnsweredOnItsConnectionWhetherOrNotTheObjectIsHere) {
  Object(5);
  EXPECT_EQ(Apply(Presence(5, 1, 0)), 1u);
  // No object 6 is filed, yet the apply still answers 1, so the query is finished with and not
  // held for later.
  EXPECT_EQ(Apply(Presence(6, 1, 0)), 1u);
  const auto q = Queued(3);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(View<PresenceQueryMessage>(base(), q[0]).present, 1);
  EXPECT_EQ(View<PresenceQueryMessage>(base(), q[1]).present, 0);
  EXPECT_EQ(View<PresenceQueryMessage>(base(), q[1]).query, 0);
  EXPECT_EQ(View<PresenceQueryMessage>(base(), q[1]).waited, -1.0f);
}

TEST_F(SharedObjectDomainTest, APresentAnswerSetsThePeersBitAtOnce) {
  const uint32_t o = Object(5);
  EXPECT_EQ(Apply(Presence(5, 0, 1)), 1u);
  // The peer on connection 3 has bit index 1, so its mark is 0x02 in the first byte.
  EXPECT_EQ(O(o).present[0], 0x02);
}

TEST_F(SharedObjectDomainTest, AnAbsentAnswerIsHeldUntilItsWaitPassesTheHoldEnd) {
  const uint32_t o = Object(5);
  const uint32_t m = Presence(5, 0, 0);
  EXPECT_EQ(Apply(m), 0u);
  // The first apply only turns the factory's -1 into 0 and adds no frame time. Each later one adds
  // 0.75, and an answer of 0 keeps the message for another try.
  EXPECT_EQ(View<PresenceQueryMessage>(base(), m).waited, 0.0f);
  EXPECT_EQ(Apply(m), 0u);  // 0.75
  EXPECT_EQ(Apply(m), 0u);  // 1.5
  EXPECT_EQ(Apply(m), 1u);  // 2.25 > 2
  EXPECT_EQ(O(o).present[0], 0);
}

TEST_F(SharedObjectDomainTest, AClientDropsAnswersAndADestroyedQueryClearsItsBit) {
  const uint32_t o = Object(5);
  host_ = false;
  EXPECT_EQ(Apply(Presence(5, 0, 1)), 1u);
  EXPECT_EQ(O(o).present[0], 0);
  // Bits 0 and 1 are set, and the query's connection belongs to bit 1. Destroying it must take
  // away 0x02 and leave the other peer's 0x01.
  O(o).query[0] = 0x03;
  DestroyMessage(ctx(), base(), Presence(5, 1, 0));
  EXPECT_EQ(O(o).query[0], 0x01);
}

TEST_F(SharedObjectDomainTest, APinMarksTheObjectAndANotificationPassesItsValueOnlyInModeOne) {
  const uint32_t o = Object(5);
  const uint32_t pin = Arrived(slots::SharedObjectPinMessageCreate, 3);
  View<SharedObjectPinMessage>(base(), pin).ref.id = 5;
  EXPECT_EQ(Apply(pin), 1u);
  EXPECT_EQ(O(o).pinned, 1);
  for (uint32_t mode : {1u, 0u}) {
    const uint32_t n = Arrived(slots::SharedObjectNotifyMessageCreate, 3);
    View<SharedObjectNotifyMessage>(base(), n).ref.id = 5;
    View<SharedObjectNotifyMessage>(base(), n).mode = mode;
    EXPECT_EQ(Apply(n), 1u);
    ASSERT_FALSE(notes_.empty());
    EXPECT_EQ(notes_.back().object, o);
    EXPECT_EQ(notes_.back().mode, mode);
    // In mode 1 the object gets the address of the value inside the message, at +56, so it is the
    // message's own storage. In mode 0 it gets 0.
    EXPECT_EQ(notes_.back().value_at, mode == 1 ? n + 56 : 0u);
  }
  const uint32_t other = Arrived(slots::SharedObjectNotifyMessageCreate, 3);
  // The id is one that exists, but the kind is not 0, so no object is found and the two notes from
  // the loop stay the last.
  View<SharedObjectNotifyMessage>(base(), other).ref.kind = 1;
  View<SharedObjectNotifyMessage>(base(), other).ref.id = 5;
  Apply(other);
  EXPECT_EQ(notes_.size(), 2u);
}

TEST_F(SharedObjectDomainTest, DeleteAllEmptiesTheList) {
  const uint32_t a = Object(1), b = Object(2), c = Object(3);
  Call(slots::SharedObjectsDeleteAll);
  EXPECT_EQ(ReadU32(kSharedObjectList), 0u);
  // The objects are deleted in the order they were linked, and the list head ends at 0.
  EXPECT_EQ(deleted_, (std::vector<uint32_t>{a, b, c}));
}

}  // namespace
}  // namespace tb::test
