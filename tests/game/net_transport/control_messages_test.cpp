/*
 * Exercises the message classes that carry one 32-bit value or nothing but their id: how they are
 * made, written, read and registered. Makers and factories fill a message header, and the header's
 * class word leads to a table of operations in guest memory, through which write, read and
 * identity are dispatched. Tests therefore plant table entries before the registration routines
 * run, since those fill empty entries and keep occupied ones. Wire checks share one stream over
 * one buffer, which is set up again between writing and reading.
 */
#include "net_replication/net_replication.h"
#include "net_replication/peer_key_messages.h"
#include "net_core/peer_status_messages.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_objects.h"
#include "net_session/transport_classes.h"
#include "net_session/class_registrations.h"
#include "transport_bench.h"

namespace tb::test {
namespace {

constexpr uint32_t kStream = 0x5E000000, kBuffer = 0x5E000100;

class ControlMessagesTest : public TransportBench {
 protected:
  void SetUp() override {
    TransportBench::SetUp();
    // The image's class table of class 0, as far as the writer uses it: a
    // routine of the image that answers the class id.
    Double(slots::NetObjectIsRemote, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // Table entries are 32-bit guest addresses, hence the factor of 4. Without this entry the
    // writer would have no class id to put in front of a class 0 value.
    WriteU32(kDatagramNumberClass + 4 * kMessageOpClassId, slots::NetObjectIsRemote.guest_address());
  }
  // A routine of the image standing in for class 77's class-id operation.
  uint32_t StandInClassId() {
    // Borrows a different slot from the one in SetUp, so class 0 goes on answering 0 while this
    // one answers 77.
    Double(slots::NetObjectIsLocal, [](PPCContext& c, uint8_t*) { c.r3.u64 = 77; });
    return slots::NetObjectIsLocal.guest_address();
  }
  // Capacity is in bytes. Calling this again rewinds to bit 0 but leaves the buffer's bytes alone,
  // which is how a test reads back what it has just written.
  void Stream(uint32_t capacity) { Call(slots::BitStreamInit, {kStream, kBuffer, capacity}); }
};

TEST_F(ControlMessagesTest, MakersAndFactoriesFillTheHeader) {
  struct Case {
    rex::GuestFunctionSlot* routine;
    uint32_t class_word, value;
  };
  // The A routines belong to the class 0 table and the B routines to class 1. 0xFFFFFFFF shows
  // that all 32 bits of the value are kept; a factory's message starts with value 0.
  const Case cases[] = {{&slots::TransportValueMessageMakeA, kDatagramNumberClass, 0x12345678},
                        {&slots::TransportValueMessageMakeB, kAcknowledgementClass, 0xFFFFFFFF},
                        {&slots::TransportValueMessageCreateA, kDatagramNumberClass, 0},
                        {&slots::TransportValueMessageCreateB, kAcknowledgementClass, 0}};
  for (const Case& k : cases) {
    const uint32_t m = Call(*k.routine, {k.value}).u32();
    ASSERT_NE(m, 0u);
    const auto& message = View<NetMessage>(base(), m);
    EXPECT_EQ(message.class_word.get(), k.class_word);
    // A new message belongs to no connection yet, which is -1 because 0 could be a real connection
    // index.
    EXPECT_EQ(message.connection.get(), -1);
    EXPECT_EQ(message.value.get(), k.value);
    EXPECT_EQ(message.delivery.get(), 0u);
    EXPECT_EQ(message.list.get(), 0u);
  }
}

TEST_F(ControlMessagesTest, MakerWithoutMemoryAnswersZero) {
  // With the pool answering 0, a maker has to return that 0 instead of filling in a header at
  // guest address 0.
  Double(slots::PoolAllocRaw, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  EXPECT_EQ(Call(slots::TransportValueMessageMakeA, {7}).u32(), 0u);
  EXPECT_EQ(Call(slots::TransportValueMessageCreateB).u32(), 0u);
}

TEST_F(ControlMessagesTest, ValueCrossesAStreamAndAShortStreamFails) {
  const uint32_t sent = Call(slots::TransportValueMessageMakeA, {0xA5C30F01}).u32();
  Stream(5);
  Call(slots::ReferenceMessageWrite, {sent, kStream});
  // 8 bits of class id and 32 bits of value make 40, so the 5-byte stream is filled exactly.
  EXPECT_EQ(Call(slots::BitStreamBitPosition, {kStream}).u32(), 40u);
  EXPECT_EQ(ReadU8(kBuffer), 0u);  // the class id leads

  // The factory's value is 0, so finding 0xA5C30F01 afterwards proves that it came from the
  // stream.
  const uint32_t got = Call(slots::TransportValueMessageCreateA).u32();
  Stream(5);
  Call(slots::TransportValueMessageRead, {got, kStream});
  EXPECT_EQ(View<NetMessage>(base(), got).value.get(), 0xA5C30F01u);
  EXPECT_FALSE(bitstream::Failed(View<BitStream>(base(), kStream)));

  // 4 bytes hold 32 bits; the id takes 8 and leaves 24 for a 32-bit value, so the read must mark
  // the stream as failed.
  Stream(4);  // one byte short of the value
  Call(slots::TransportValueMessageRead, {got, kStream});
  EXPECT_TRUE(bitstream::Failed(View<BitStream>(base(), kStream)));
}

TEST_F(ControlMessagesTest, EmptyMessageReadTakesOnlyTheClassId) {
  // Guest words are big-endian, so the id 2 is the first byte and set bits follow it. Stopping at
  // bit 8 of 32 shows the rest is left unread. The message address passed below is 0, so the read
  // must not touch the message.
  WriteU32(kBuffer, 0x02FFFFFF);
  Stream(4);
  Call(slots::TransportEmptyMessageRead, {0, kStream});
  EXPECT_EQ(Call(slots::BitStreamBitPosition, {kStream}).u32(), 8u);
}

TEST_F(ControlMessagesTest, ReceiveErrorHookNamesClassesOfPeerConnectionsOnly) {
  const int32_t peer = Open();
  ASSERT_GE(peer, 0);
  // Fetched while the real routine is still in place; the double installed further down replaces
  // it and only counts calls.
  const uint32_t name = Call(slots::MessageClassName, {5}).u32();
  EXPECT_EQ(Call(slots::ReceiveErrorHook, {static_cast<uint32_t>(peer), 5}).u32(), name);
  EXPECT_EQ(Call(slots::ReceiveErrorHook, {static_cast<uint32_t>(peer), 0}).u32(),
            Call(slots::MessageClassName, {0}).u32());
  // Class -1 (a datagram too large) and the broadcast connection look no name up.
  auto& named = Double(slots::MessageClassName);
  Call(slots::ReceiveErrorHook, {static_cast<uint32_t>(peer), 0xFFFFFFFF});
  Call(slots::ReceiveErrorHook, {0xFFFFFFFF, 5});  // no broadcast connection is open: -1
  EXPECT_EQ(named.count(), 0u);
  // The counter-check: a non-negative class on a peer connection does reach the double, so the
  // count of 0 above means the lookup was really skipped.
  Call(slots::ReceiveErrorHook, {static_cast<uint32_t>(peer), 93});
  EXPECT_EQ(named.count(), 1u);
}

TEST_F(ControlMessagesTest, FillerIsItsClassIdAloneOnTheBaseClass) {
  constexpr uint32_t kBaseOnQueued = 0x82300000;
  // Must be planted before registration, which copies the base class's entry into the filler's
  // table. The address is only compared here, never called.
  WriteU32(kMessageBaseClass + 4 * kMessageOpOnQueued, kBaseOnQueued);
  Call(slots::TransportClassesRegister);
  EXPECT_EQ(ReadU32(kFillerClass + 4 * kMessageOpOnQueued), kBaseOnQueued);

  const uint32_t sent = Call(slots::TransportEmptyMessageMake).u32();
  ASSERT_NE(sent, 0u);
  EXPECT_EQ(View<NetMessage>(base(), sent).class_word.get(), kFillerClass);
  EXPECT_EQ(View<NetMessage>(base(), sent).connection.get(), -1);
  Stream(4);
  // Dispatches through the message's class word, so this runs whatever registration put in the
  // table instead of a routine named by the test.
  CallMessageOp(ctx(), base(), sent, kMessageOpWrite, {kStream});
  EXPECT_EQ(Call(slots::BitStreamBitPosition, {kStream}).u32(), 8u);
  EXPECT_EQ(ReadU8(kBuffer), kTransportEmptyClassId);

  const uint32_t got = Call(slots::TransportEmptyMessageCreate).u32();
  // Rewinds onto the id byte written above, so the read consumes the filler's own output.
  Stream(4);
  CallMessageOp(ctx(), base(), got, kMessageOpRead, {kStream});
  EXPECT_EQ(Call(slots::BitStreamBitPosition, {kStream}).u32(), 8u);
  EXPECT_EQ(CallMessageOp(ctx(), base(), got, kMessageOpClassId), kTransportEmptyClassId);
  EXPECT_EQ(CallMessageOp(ctx(), base(), got, kMessageOpIsFiller), 1u);
}

// An image that leaves operations of classes 0 and 1 empty gets the port's
// for their identity, wire form and roles and the base class's for the
// rest; what the image holds is kept.
TEST_F(ControlMessagesTest, EmptyOperationsOfClassesZeroAndOneAreFilledAndTheImagesKept) {
  constexpr uint32_t kBaseOnQueued = 0x82300000;
  WriteU32(kMessageBaseClass + 4 * kMessageOpOnQueued, kBaseOnQueued);
  const uint32_t image_id = ReadU32(kDatagramNumberClass + 4 * kMessageOpClassId);
  // Guards the premise: SetUp filled this entry, and if it were 0 the "kept" check below would
  // prove nothing.
  ASSERT_NE(image_id, 0u);
  Call(slots::TransportClassesRegister);
  auto op = [&](uint32_t table, uint32_t slot) { return ReadU32(table + 4 * slot); };
  auto at = [](rex::GuestFunctionSlot& s) { return rex::GuestRoutineAddress(s); };
  EXPECT_EQ(op(kDatagramNumberClass, kMessageOpClassId), image_id) << "the image's own";
  // Class 1 can use ReturnOne as its id operation because its id happens to be 1; the same routine
  // also serves as a plain "yes" for readiness and roles.
  EXPECT_EQ(op(kAcknowledgementClass, kMessageOpClassId), at(slots::ReturnOne));
  for (uint32_t table : {kDatagramNumberClass, kAcknowledgementClass}) {
    SCOPED_TRACE(table == kDatagramNumberClass ? "class 0" : "class 1");
    EXPECT_EQ(op(table, kMessageOpDestroy), at(slots::NetMessageDestroy));
    EXPECT_EQ(op(table, kMessageOpWrite), at(slots::ReferenceMessageWrite));
    EXPECT_EQ(op(table, kMessageOpRead), at(slots::TransportValueMessageRead));
    EXPECT_EQ(op(table, kMessageOpIsReady), at(slots::ReturnOne));
    EXPECT_EQ(op(table, kMessageOpOnQueued), kBaseOnQueued) << "the base class's";
  }
  // Each asks for or is an acknowledgement, not both.
  EXPECT_EQ(op(kDatagramNumberClass, kMessageOpWantsAck), at(slots::ReturnOne));
  // Only rules out the "yes" routine; which routine fills the entry instead is left open.
  EXPECT_NE(op(kDatagramNumberClass, kMessageOpIsAck), at(slots::ReturnOne));
  EXPECT_EQ(op(kAcknowledgementClass, kMessageOpIsAck), at(slots::ReturnOne));
  EXPECT_NE(op(kAcknowledgementClass, kMessageOpWantsAck), at(slots::ReturnOne));
  // A class-1 message answers its id through the filled table.
  const uint32_t sent = Call(slots::TransportValueMessageCreateB).u32();
  ASSERT_NE(sent, 0u);
  EXPECT_EQ(CallMessageOp(ctx(), base(), sent, kMessageOpClassId), 1u);
}

TEST_F(ControlMessagesTest, StartUpRegistersTheBuiltClasses) {
  // A class word already set (an image table) is kept.
  constexpr uint32_t kImageTable = 0x5E100000;
  // Has to be set before registration, which would otherwise supply a table of its own. The class
  // id is the one operation the loop below calls on class 77, so it is the one entry filled.
  WriteU32(kRefValuesClassWord, kImageTable);
  WriteU32(kImageTable + 4 * kMessageOpClassId, StandInClassId());
  Call(slots::TransportClassesRegister);
  Call(slots::PeerKeyClassesRegister);
  Call(slots::NetClassListInstall);
  const TransportBlock& t = Block();
  auto factory = [&](uint32_t id) { return ReadU32(t.factories + 4 * id); };
  const std::pair<uint32_t, rex::GuestFunctionSlot*> registered[] = {
      {0, &slots::TransportValueMessageCreateA}, {1, &slots::TransportValueMessageCreateB},
      {2, &slots::TransportEmptyMessageCreate},  {9, &slots::PeerKeyMessageCreate},
      {10, &slots::PeerKeyAckMessageCreate},     {18, &slots::PeerIntroMessageCreate},
      {20, &slots::PeerFlagAMessageCreate},      {21, &slots::PlayerAnnounceMessageCreate},
      {22, &slots::ObjectFlagMessageCreate},     {23, &slots::PeerFlagBMessageCreate},
      {77, &slots::RefValuesMessageCreate}};
  // The factory is called through the address stored in the table, as a receiver would do, and the
  // new message must then answer the same id it was registered under.
  for (const auto& [id, slot] : registered) {
    EXPECT_EQ(factory(id), rex::GuestRoutineAddress(*slot)) << id;
    ASSERT_NE(factory(id), 0u) << id;
    // Classes 0 and 1 keep the image's tables; the others get the port's.
    if (id >= 2) {
      const uint32_t m = CallGuestAddress(ctx(), base(), factory(id), {});
      ASSERT_NE(m, 0u) << id;
      EXPECT_EQ(CallMessageOp(ctx(), base(), m, kMessageOpClassId), id);
    }
    EXPECT_EQ(Call(slots::ClassIsSequenced, {id}).u32(), 0u) << id;
    // One byte per class, indexed by id; among the classes listed here only the filler, 2, has it
    // set.
    EXPECT_EQ(ReadU8(t.broadcast_bytes + id), id == 2 ? 1u : 0u) << id;
  }
  EXPECT_EQ(ReadU32(kRefValuesClassWord), kImageTable);
  EXPECT_EQ(factory(16), 0u);  // never registered
  EXPECT_EQ(ReadString(Call(slots::MessageClassName, {2}).u32()), "Filler");
  EXPECT_EQ(ReadString(Call(slots::MessageClassName, {10}).u32()), "PeerKeyAck");
}

}  // namespace
}  // namespace tb::test
