// The shared-object classes' format layer: the reference's wire form, each
// class's fields and widths written and read back, the factories' defaults,
// and the owners' message lists.
#include "net_records/properties.h"
#include "net_transport/bit_stream.h"
#include "net_transport/transport_state.h"
#include "shared_object_bench.h"

namespace tb::test {
namespace {

// Checks the shared-object messages as data: how many bits each writes, what a reader gets back,
// and how they are linked and unlinked. Write() puts a message on a fresh stream and returns its
// size in bits. ReadBack() rewinds that same stream and reads it into a new message, so it must
// follow the Write() it checks. The list tests call the init, destroy and delete routines and
// inspect the links on both sides of the removed message.
class SharedObjectMessagesTest : public SharedObjectBench {
 protected:
  uint64_t Bits() { return bitstream::BitPosition(View<BitStream>(base(), kStream)); }
  // Written to a fresh stream; the bits it took.
  uint64_t Write(uint32_t m) {
    Stream();
    CallMessageOp(ctx(), base(), m, kMessageOpWrite, {kStream});
    // The class id's 8 bits count too. They are the 8u that opens each expected sum.
    return Bits();
  }
  // What was written, read into a fresh message of the same factory.
  uint32_t ReadBack(const rex::GuestFunctionSlot& factory) {
    View<BitStream>(base(), kStream).byte_index = 0;
    View<BitStream>(base(), kStream).bit_offset = 0;
    // The fresh message starts with the factory's defaults, so a field that reads back with
    // another value was set from the stream.
    const uint32_t m = Call(factory).u32();
    CallMessageOp(ctx(), base(), m, kMessageOpRead, {kStream});
    return m;
  }
};

TEST_F(SharedObjectMessagesTest, AReferenceTakesAnIdOnlyForKindZeroAndCutsItToElevenBits) {
  struct Case {
    uint32_t kind, id;
    uint64_t bits;
    uint32_t read_id;
  };
  // The id limits: 2047 fills 11 bits, and 2048 is the twelfth bit alone, so it reads back as 0.
  // Kind 31 is the largest that fits 5 bits, and like kind 3 it sends no id.
  const Case cases[] = {{0, 2047, 16, 2047}, {0, 2048, 16, 0}, {0, 5, 16, 5}, {3, 5, 5, 0}, {31, 77, 5, 0}};
  const uint32_t ref = 0x5E0F2000, back = 0x5E0F2010;
  for (const Case& c : cases) {
    WriteU32(ref, c.kind);
    WriteU32(ref + 4, c.id);
    Stream();
    EXPECT_EQ(Call(slots::IndexValuePairWrite, {ref, kStream}).u32(), 1u);
    EXPECT_EQ(Bits(), c.bits) << c.kind << "/" << c.id;
    View<BitStream>(base(), kStream).byte_index = 0;
    View<BitStream>(base(), kStream).bit_offset = 0;
    // Filler, so the 0 expected for kinds other than 0 shows that the reader clears the id and
    // does not just skip it.
    WriteU32(back + 4, 0xABCD);
    Call(slots::IndexValuePairRead, {back, kStream});
    EXPECT_EQ(ReadU32(back), c.kind);
    EXPECT_EQ(ReadU32(back + 4), c.read_id) << c.kind << "/" << c.id;
  }
}

// A take counted in its connection's slot gives the count back once when it
// goes, on connection 0 as on any other; one with no connection counts nowhere.
TEST_F(SharedObjectMessagesTest, ACountedTakeGivesItsConnectionsCountBackOnce) {
  auto count_of = [&](int32_t connection) {
    const uint32_t slot = Call(slots::ConnectionSlotAddr, {static_cast<uint32_t>(connection)}).u32();
    // The slot's fourth word holds the number of counted takes on that connection.
    return View<ConnectionSlot>(base(), slot).words[3].get();
  };
  for (int32_t c : {0, 3}) View<ConnectionSlot>(base(), Call(slots::ConnectionSlotAddr, {static_cast<uint32_t>(c)}).u32()).words[3] = 5;
  // Connection 0 is a real one, so the test for having a connection must be for a negative number
  // and not for zero.
  for (int32_t connection : {0, 3, -1}) {
    const uint32_t m = Call(slots::OwnershipTakeMessageCreate).u32();
    auto& t = View<OwnershipTakeMessage>(base(), m);
    t.header.connection = connection;
    t.counted = 1;
    Call(slots::OwnershipTakeMessageDestroy, {m});
    // The mark is cleared as the count is given back, so a second destroy would not give it back
    // again. With no connection nothing is given back and the mark stays.
    EXPECT_EQ(t.counted, connection >= 0 ? 0 : 1) << connection;
  }
  // Each slot began at 5 and lost one take, so both stand at 4.
  EXPECT_EQ(count_of(0), 4u);
  EXPECT_EQ(count_of(3), 4u);
}

TEST_F(SharedObjectMessagesTest, FactoriesLeaveTheirDefaultsAndAFailedAllocationGivesZero) {
  const uint32_t a = Call(slots::OwnershipAnnounceMessageCreate).u32();
  const auto& m = View<OwnershipAnnounceMessage>(base(), a);
  EXPECT_EQ(m.base.header.class_word, kAnnounceMessageClass);
  EXPECT_EQ(m.base.header.connection, -1);
  EXPECT_EQ(m.ref.id, invalid_id_);
  EXPECT_EQ(m.word, -1);
  EXPECT_EQ(m.owner_id, invalid_id_);
  EXPECT_EQ(ClassOf(a), kAnnounceClassId);
  EXPECT_EQ(View<OwnershipReplyMessage>(base(), Call(slots::OwnershipReplyMessageCreate).u32()).result, 4u);
  EXPECT_EQ(View<SharedObjectNotifyMessage>(base(), Call(slots::SharedObjectNotifyMessageCreate).u32()).mode, 2u);
  EXPECT_EQ(View<SharedObjectPinMessage>(base(), Call(slots::SharedObjectPinMessageCreate).u32()).value, -1);
  EXPECT_EQ(View<PresenceQueryMessage>(base(), Call(slots::PresenceQueryMessageCreate).u32()).waited, -1.0f);
  for (const auto* f : {&slots::SharedObjectPinMessageCreate, &slots::OwnershipRequestMessageCreate,
                        &slots::OwnershipReplyMessageCreate, &slots::OwnershipAnnounceMessageCreate,
                        &slots::OwnershipTakeMessageCreate, &slots::OwnershipTakeReplyMessageCreate,
                        &slots::PresenceQueryMessageCreate, &slots::SharedObjectNotifyMessageCreate}) {
    // Arms one failure, which the factory called next uses up, so it is set again for each
    // factory.
    FailAllocations(1);
    EXPECT_EQ(Call(*f).u32(), 0u) << f->name();
  }
}

TEST_F(SharedObjectMessagesTest, EachClassWritesItsFieldsInTheirWidthsAndReadsThemBack) {
  {
    const uint32_t m = Call(slots::OwnershipAnnounceMessageCreate).u32();
    auto& a = View<OwnershipAnnounceMessage>(base(), m);
    a.ref.id = 300;
    a.word = 31;
    a.owner_id = 0x85;  // 7 bits: 5
    a.sequence = 0x1FE;
    // Class id, reference, word, owner id and sequence make 44 bits. The sequence 0x1FE is 510 and
    // loses its ninth bit, so 0xFE, or 254, comes back.
    EXPECT_EQ(Write(m), 8u + 16 + 5 + 7 + 8);
    const auto& r = View<OwnershipAnnounceMessage>(base(), ReadBack(slots::OwnershipAnnounceMessageCreate));
    EXPECT_EQ(r.ref.id, 300u);
    EXPECT_EQ(r.word, 31);
    EXPECT_EQ(r.owner_id, 5u);
    EXPECT_EQ(r.sequence, 0xFEu);
    // The -1 is turned into 0 before writing. Its low five bits alone would have read back as 31.
    a.word = -1;  // the factory's default goes as 0
    Write(m);
    EXPECT_EQ(View<OwnershipAnnounceMessage>(base(), ReadBack(slots::OwnershipAnnounceMessageCreate)).word, 0);
  }
  {
    const uint32_t m = Call(slots::OwnershipReplyMessageCreate).u32();
    View<OwnershipReplyMessage>(base(), m).ref.kind = 3;
    View<OwnershipReplyMessage>(base(), m).sequence = 9;
    // Kind 3 sends no id, so the reference takes 5 bits where the others here take 16, and the
    // whole message is 23.
    EXPECT_EQ(Write(m), 8u + 5 + 8 + 2);
    const auto& r = View<OwnershipReplyMessage>(base(), ReadBack(slots::OwnershipReplyMessageCreate));
    EXPECT_EQ(r.ref.kind, 3u);
    EXPECT_EQ(r.ref.id, 0u);
    EXPECT_EQ(r.result, 0u) << "the default result 4 goes in 2 bits as 0";
  }
  {
    const uint32_t m = Call(slots::OwnershipTakeReplyMessageCreate).u32();
    auto& t = View<OwnershipTakeReplyMessage>(base(), m);
    t.ref.id = 7;
    t.sequence = 200;
    t.accepted = 9;
    t.held = 201;
    EXPECT_EQ(Write(m), 8u + 16 + 8 + 1 + 8);
    const auto& r = View<OwnershipTakeReplyMessage>(base(), ReadBack(slots::OwnershipTakeReplyMessageCreate));
    EXPECT_EQ(r.sequence, 200u);
    EXPECT_EQ(r.accepted, 1);
    EXPECT_EQ(r.held, 201u);
  }
  {
    const uint32_t m = Call(slots::OwnershipTakeMessageCreate).u32();
    View<OwnershipTakeMessage>(base(), m).ref.id = 1;
    View<OwnershipTakeMessage>(base(), m).sequence = 3;
    // A flag of 2 has a zero low bit but must read back as 1. Any value other than zero is sent as
    // a set bit, not cut to its lowest bit.
    View<OwnershipTakeMessage>(base(), m).flag = 2;
    EXPECT_EQ(Write(m), 8u + 16 + 8 + 1);
    const auto& r = View<OwnershipTakeMessage>(base(), ReadBack(slots::OwnershipTakeMessageCreate));
    EXPECT_EQ(r.sequence, 3u);
    EXPECT_EQ(r.flag, 1);
  }
  {
    const uint32_t m = Call(slots::OwnershipRequestMessageCreate).u32();
    View<OwnershipRequestMessage>(base(), m).ref.id = 2;
    // The largest sequence that 8 bits hold, so it comes back whole.
    View<OwnershipRequestMessage>(base(), m).sequence = 255;
    EXPECT_EQ(Write(m), 8u + 16 + 8);
    EXPECT_EQ(View<OwnershipRequestMessage>(base(), ReadBack(slots::OwnershipRequestMessageCreate)).sequence, 255u);
  }
  {
    const uint32_t m = Call(slots::PresenceQueryMessageCreate).u32();
    View<PresenceQueryMessage>(base(), m).query = 1;
    View<PresenceQueryMessage>(base(), m).ref.id = 12;
    View<PresenceQueryMessage>(base(), m).present = 5;
    // The query bit comes before the reference and the present bit after it, 26 bits with the
    // class id. The present value 5 goes as a single 1.
    EXPECT_EQ(Write(m), 8u + 1 + 16 + 1);
    const auto& r = View<PresenceQueryMessage>(base(), ReadBack(slots::PresenceQueryMessageCreate));
    EXPECT_EQ(r.query, 1);
    EXPECT_EQ(r.ref.id, 12u);
    EXPECT_EQ(r.present, 1);
  }
  {
    const uint32_t m = Call(slots::SharedObjectPinMessageCreate).u32();
    View<SharedObjectPinMessage>(base(), m).ref.id = 4;
    EXPECT_EQ(Write(m), 8u + 16 + 5);
    EXPECT_EQ(View<SharedObjectPinMessage>(base(), ReadBack(slots::SharedObjectPinMessageCreate)).value, 0)
        << "-1 goes as 0";
  }
}

TEST_F(SharedObjectMessagesTest, ANotificationSendsItsValueBitOnlyInModeOne) {
  const uint32_t m = Call(slots::SharedObjectNotifyMessageCreate).u32();
  View<SharedObjectNotifyMessage>(base(), m).ref.id = 3;
  View<SharedObjectNotifyMessage>(base(), m).value = 1;
  EXPECT_EQ(Write(m), 8u + 16 + 1) << "mode 2: one bit, 0";
  // The single bit says whether a value follows. Mode 2 sends 0 there, so the receiver sees mode 0
  // and cannot tell the two apart.
  EXPECT_EQ(View<SharedObjectNotifyMessage>(base(), ReadBack(slots::SharedObjectNotifyMessageCreate)).mode, 0u);
  View<SharedObjectNotifyMessage>(base(), m).mode = 1;
  // In mode 1 the value's bit follows the mode's bit, which makes 26 bits against 25 before.
  EXPECT_EQ(Write(m), 8u + 16 + 2);
  const auto& r = View<SharedObjectNotifyMessage>(base(), ReadBack(slots::SharedObjectNotifyMessageCreate));
  EXPECT_EQ(r.mode, 1u);
  EXPECT_EQ(r.value, 1);
}

TEST_F(SharedObjectMessagesTest, TheEmptyReferenceIsBuiltOnce) {
  const uint32_t a = Call(slots::EmptySharedObjectRefGet).u32();
  EXPECT_EQ(a, kEmptySharedObjectRef);
  EXPECT_EQ(View<SharedObjectRef>(base(), a).id, invalid_id_);
  // Changes the id word of the shared reference. A second build would put the invalid id back, so
  // finding 42 shows that the later call returned the existing one.
  WriteU32(a + 4, 42);
  EXPECT_EQ(Call(slots::EmptySharedObjectRefGet).u32(), a);
  EXPECT_EQ(ReadU32(a + 4), 42u);
}

TEST_F(SharedObjectMessagesTest, DeletingOwnedMessagesMendsTheOwnersList) {
  const uint32_t o = Object(1);
  uint32_t m[3];
  for (auto& x : m) {
    x = Call(slots::OwnershipRequestMessageCreate).u32();
    // Each init puts its message at the head of the object's list, so after the loop the order
    // from newest to oldest is m[2], m[1], m[0].
    Call(slots::SharedObjectMessageInit, {x, o});
    // Written after the init, so that the message has the request's class when it is destroyed.
    WriteU32(x, kRequestMessageClass);
  }
  EXPECT_EQ(O(o).messages, m[2]);
  // Removing the newest moves the head to m[1], which must then have no newer neighbour.
  DestroyMessage(ctx(), base(), m[2]);
  EXPECT_EQ(O(o).messages, m[1]);
  EXPECT_EQ(View<OwnedMessageBase>(base(), m[1]).newer, 0u);
  const uint32_t newest = Call(slots::OwnershipRequestMessageCreate).u32();
  Call(slots::SharedObjectMessageInit, {newest, o});
  WriteU32(newest, kRequestMessageClass);
  // The list is now newest, m[1], m[0], so this takes one from the middle. Its neighbours must
  // point at each other and the head must not move.
  DestroyMessage(ctx(), base(), m[1]);
  EXPECT_EQ(View<OwnedMessageBase>(base(), newest).older, m[0]);
  EXPECT_EQ(View<OwnedMessageBase>(base(), m[0]).newer, newest);
  EXPECT_EQ(O(o).messages, newest);
}

// Each class's delete takes the message out of its list (the owned base's
// and the pin's from their shared object's, newest first; the linked one's
// from its neighbours), clears its links, and gives the message back to its
// pool only when told to; it answers the message.
TEST_F(SharedObjectMessagesTest, EachDeleteMendsItsListAndFreesOnlyWhenTold) {
  // This record runs through the whole test. The count goes from 0 to 4, rising by one at each
  // delete that is told to free.
  auto& freed = Double(slots::PoolFreeDefault);
  const uint32_t o = Object(1);
  const auto make = [&] { return Call(slots::OwnershipRequestMessageCreate).u32(); };
  const auto owned = [&](uint32_t x) -> OwnedMessageBase& { return View<OwnedMessageBase>(base(), x); };
  uint32_t m[3];
  for (auto& x : m) {
    x = make();
    Call(slots::SharedObjectMessageInit, {x, o});
  }
  // The second argument says whether to free. The middle message goes first, so both neighbours
  // need mending while the head stays.
  EXPECT_EQ(Call(slots::SharedObjectMessageDelete, {m[1], 0}).u32(), m[1]);
  EXPECT_EQ(freed.count(), 0u);
  EXPECT_EQ(O(o).messages, m[2]);
  EXPECT_EQ(owned(m[2]).older, m[0]);
  EXPECT_EQ(owned(m[0]).newer, m[2]);
  EXPECT_EQ(owned(m[1]).owner, 0u);
  EXPECT_EQ(owned(m[1]).older, 0u);
  EXPECT_EQ(owned(m[1]).newer, 0u);
  // Now the newest goes, and the head passes to the one message left, m[0].
  EXPECT_EQ(Call(slots::SharedObjectMessageDelete, {m[2], 1}).u32(), m[2]);
  ASSERT_EQ(freed.count(), 1u);
  EXPECT_EQ(freed.last().r[0], m[2]);
  EXPECT_EQ(O(o).messages, m[0]);
  EXPECT_EQ(owned(m[0]).newer, 0u);
  // One made without an owner (a received one) has no links.
  const uint32_t received = make();
  // Filler in all three fields, so the zeros below show that an init without an owner clears them
  // and does not merely leave them alone.
  owned(received).owner = 0xA5A5A5A5;
  owned(received).older = 0xA5A5A5A5;
  owned(received).newer = 0xA5A5A5A5;
  EXPECT_EQ(Call(slots::SharedObjectMessageInit, {received, 0}).u32(), received);
  EXPECT_EQ(owned(received).owner, 0u);
  EXPECT_EQ(owned(received).older, 0u);
  EXPECT_EQ(owned(received).newer, 0u);

  // Pins, linked by hand as the pin's handler links them.
  uint32_t p[3];
  for (auto& x : p) x = Call(slots::SharedObjectPinMessageCreate).u32();
  const auto pin = [&](uint32_t x) -> SharedObjectPinMessage& { return View<SharedObjectPinMessage>(base(), x); };
  for (int i = 0; i < 3; ++i) {
    // Index 0 is the oldest pin and index 2 the newest, and the object's pin head must point at
    // the newest, as set after the loop.
    pin(p[i]).owner = o;
    pin(p[i]).older = i > 0 ? p[i - 1] : 0;
    pin(p[i]).newer = i < 2 ? p[i + 1] : 0;
  }
  O(o).pins = p[2];
  // The pins follow the same rules as the owned messages but hang on a head of their own, so this
  // delete must mend pins and not messages.
  EXPECT_EQ(Call(slots::SharedObjectPinMessageDelete, {p[1], 0}).u32(), p[1]);
  EXPECT_EQ(freed.count(), 1u);
  EXPECT_EQ(O(o).pins, p[2]);
  EXPECT_EQ(pin(p[2]).older, p[0]);
  EXPECT_EQ(pin(p[0]).newer, p[2]);
  EXPECT_EQ(pin(p[1]).owner, 0u);
  EXPECT_EQ(pin(p[1]).older, 0u);
  EXPECT_EQ(pin(p[1]).newer, 0u);
  EXPECT_EQ(Call(slots::SharedObjectPinMessageDelete, {p[2], 1}).u32(), p[2]);
  ASSERT_EQ(freed.count(), 2u);
  EXPECT_EQ(freed.last().r[0], p[2]);
  EXPECT_EQ(O(o).pins, p[0]);
  EXPECT_EQ(pin(p[0]).newer, 0u);

  // A linked message's links at +44 (older) and +48 (newer); the word at
  // +40 before them is not theirs.
  uint32_t l[3];
  for (auto& x : l) {
    x = make();
    WriteU32(x + 40, 0xA5A5A5A5);
  }
  for (int i = 0; i < 3; ++i) {
    WriteU32(l[i] + 44, i > 0 ? l[i - 1] : 0);
    WriteU32(l[i] + 48, i < 2 ? l[i + 1] : 0);
  }
  // Linked messages have no owner or head here, so the delete has just the two neighbours to join.
  EXPECT_EQ(Call(slots::LinkedMessageDelete, {l[1], 0}).u32(), l[1]);
  EXPECT_EQ(freed.count(), 2u);
  EXPECT_EQ(ReadU32(l[0] + 48), l[2]);
  EXPECT_EQ(ReadU32(l[2] + 44), l[0]);
  EXPECT_EQ(ReadU32(l[1] + 44), 0u);
  EXPECT_EQ(ReadU32(l[1] + 48), 0u);
  for (const uint32_t x : l) EXPECT_EQ(ReadU32(x + 40), 0xA5A5A5A5u);
  EXPECT_EQ(ReadU32(l[0] + 44), 0u);
  EXPECT_EQ(ReadU32(l[2] + 48), 0u);
  // The newest has no newer neighbour, so l[0] takes over that 0 as its own newer link and ends up
  // alone.
  EXPECT_EQ(Call(slots::LinkedMessageDelete, {l[2], 1}).u32(), l[2]);
  ASSERT_EQ(freed.count(), 3u);
  EXPECT_EQ(freed.last().r[0], l[2]);
  EXPECT_EQ(ReadU32(l[0] + 48), 0u);

  // No links are set up for the takes, so here only the free argument and the returned address are
  // checked.
  const uint32_t kept = Call(slots::OwnershipTakeMessageCreate).u32();
  EXPECT_EQ(Call(slots::OwnershipTakeMessageDelete, {kept, 0}).u32(), kept);
  EXPECT_EQ(freed.count(), 3u);
  const uint32_t gone = Call(slots::OwnershipTakeMessageCreate).u32();
  EXPECT_EQ(Call(slots::OwnershipTakeMessageDelete, {gone, 1}).u32(), gone);
  ASSERT_EQ(freed.count(), 4u);
  EXPECT_EQ(freed.last().r[0], gone);
}

TEST_F(SharedObjectMessagesTest, RegistrationEntersTheEightClassesWithTheTakeFlag) {
  // The static start-up of the bench registered them already.
  const struct {
    uint32_t record, id;
  } records[] = {{kPinClassRecord, 0x1C},     {kRequestClassRecord, 0x3D}, {kReplyClassRecord, 0x3E},
                 {kAnnounceClassRecord, 0x3F}, {kTakeClassRecord, 0x40},    {kTakeReplyClassRecord, 0x41},
                 {kPresenceClassRecord, 0x53}, {kNotifyClassRecord, 0x57}};
  // Each record must hold the id its class sends as the first 8 bits of a message.
  for (const auto& r : records) EXPECT_EQ(View<NetClassInfo>(base(), r.record).class_id, r.id);
  EXPECT_EQ(View<NetClassInfo>(base(), kTakeClassRecord).sequence_width, 8u);
  // The record holds the factory's guest address, the way to a new message of the class from its
  // record.
  EXPECT_EQ(View<NetClassInfo>(base(), kAnnounceClassRecord).factory, slots::OwnershipAnnounceMessageCreate.guest_address());
  EXPECT_EQ(ReadU32(kSharedObjectHandler), kSharedObjectHandlerClass);
  // The handler is entered under its domain number, where the property message's read looks it up.
  EXPECT_EQ(ReadU32(kLobbyHandlerTable + 4 * kSharedObjectDomain), kSharedObjectHandler);
}

}  // namespace
}  // namespace tb::test
