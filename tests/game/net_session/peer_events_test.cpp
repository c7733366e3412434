/*
 * Feeds hand-packed bit streams to the readers of the peer messages, delivers the results, and
 * tests the sending side of object-state requests and explosions. A reading test begins a stream,
 * writes the fields in wire order, rewinds, calls the reader and compares the message. The sending
 * tests add a table holding one known object that belongs to a ring of three, and run once as host
 * and once as client. A last test checks which classes are registered and with what operations.
 */
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "net_records/properties.h"
#include "stage_objects/stage_objects.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/bit_stream.h"
#include "net_session/discovery.h"
#include "net_session/join_exchange.h"
#include "net_transport/net_clock.h"
#include "net_session/peer_events.h"
#include "net_session/object_table.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_records.h"
#include "net_session/peer_removal.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "net_session/transport_classes.h"
#include "net_session/join_messages.h"
#include "net_session/system_link_discovery.h"
#include "game/net_transport/peer_bench.h"

namespace tb::test {
namespace {

class PeerEventsTest : public PeerBench {
 protected:
  static constexpr uint32_t kStream = 0x5E800000, kData = 0x5E800100;
  // The stream has room for 128 bytes while a test is writing; Rewind later cuts that down.
  void Begin() { Call(slots::BitStreamInit, {kStream, kData, 128}); }
  void W(uint32_t v, uint32_t n) { bitstream::Write(base(), kStream, v, n); }
  // Back to the start, with the capacity cut to what was written.
  void Rewind() {
    auto& s = View<BitStream>(base(), kStream);
    // The length is rounded up to whole bytes, so 28 written bits give (28 + 7) / 8 = 4 bytes. It
    // must be worked out before the position is set back to 0. With the capacity cut, a reader
    // that wants more bytes than were written runs into the end of the stream.
    s.capacity = static_cast<uint32_t>((bitstream::BitPosition(s) + 7) / 8);
    s.byte_index = 0;
    s.bit_offset = 0;
  }
  // Makes a message look as if it came in over the given connection, which is what the handlers
  // use to find the sender.
  uint32_t Arrived(uint32_t size, int32_t connection) {
    const uint32_t m = Alloc(size);
    View<NetMessage>(base(), m).connection = connection;
    return m;
  }
};

TEST_F(PeerEventsTest, AnExplosionReadsItsFieldsInWireOrder) {
  struct Case {
    uint32_t width;  // the 5-bit field; coordinates take one bit more
    int32_t x, y, z;
    uint32_t count;
    bool has_f;
  };
  // The two rows are the extremes. Width field 0 means one-bit signed coordinates, which can hold
  // just 0 and -1, and 15 means 16 bits, from -32768 to 32767. The rooms go from none to seven,
  // the most that a three-bit count can state.
  for (const Case& k : {Case{0, -1, 0, -1, 0, false}, Case{15, -32768, 32767, 5, 7, true}}) {
    Begin();
    W(kExplosionClassId, 8);
    W(k.width, 5);
    for (int32_t v : {k.x, k.y, k.z}) W(static_cast<uint32_t>(v), k.width + 1);
    W(1, 1);        // D
    W(17, 5);       // C
    W(0xBEEF, 16);  // B
    W(0x42, 8);     // A
    W(k.count, 3);
    for (uint32_t i = 0; i < k.count; ++i) W(10 + i, 8);
    W(1, 1);  // E
    W(k.has_f ? 1 : 0, 1);
    // The 13-bit id is on the wire only when the bit before it is 1, and 8191 is the largest value
    // it can hold. Without it the message must report -1.
    if (k.has_f) W(8191, 13);
    Rewind();
    const uint32_t m = Alloc(sizeof(ExplosionMessage));
    Call(slots::ExplosionRead, {m, kStream});
    const auto& e = View<ExplosionMessage>(base(), m);
    EXPECT_EQ(e.position[0], static_cast<float>(k.x));
    EXPECT_EQ(e.position[1], static_cast<float>(k.y));
    EXPECT_EQ(e.position[2], static_cast<float>(k.z));
    EXPECT_EQ(e.flag_a, 1);
    EXPECT_EQ(e.kind, 17);
    EXPECT_EQ(e.room_id, 0xBEEF);
    EXPECT_EQ(e.room_table, 0x42);
    for (uint32_t i = 0; i < k.count; ++i) EXPECT_EQ(e.rooms[i], 10 + i);
    // The reader adds the end mark itself, as the wire carries just a count. With no rooms it
    // lands in rooms[0], and with seven in rooms[7].
    EXPECT_EQ(e.rooms[k.count], kExplosionListEnd);
    EXPECT_EQ(e.flag_b, 1);
    EXPECT_EQ(e.object_id, k.has_f ? 8191 : -1);
  }
}

TEST_F(PeerEventsTest, AnObjectStateRequestReachesTheHostOnlyInRangeAndFromAPeer) {
  auto& apply = Double(slots::ObjectStateApply);
  const uint32_t peer = Join(2, 5);
  struct Case {
    int32_t connection;
    uint32_t index;
    bool applied;
  };
  // Only the first row may pass. Index 64 is one past the table, 0xFFFFFFFF is what -1 looks like
  // unsigned, nobody has joined on connection 3, and -1 is no connection.
  for (const Case& k : {Case{2, 63, true}, Case{2, 64, false}, Case{2, 0xFFFFFFFF, false}, Case{3, 0, false},
                        Case{-1, 0, false}}) {
    const uint32_t m = Arrived(sizeof(ObjectStateRequestMessage), k.connection);
    auto& r = View<ObjectStateRequestMessage>(base(), m);
    r.mode = 1;
    r.index = k.index;
    r.third = 1;
    r.group = 0;
    const size_t before = apply.count();
    // The handler returns 1 for refused requests as well, so the result does not tell whether the
    // request was applied; the call count does.
    EXPECT_EQ(Call(slots::ObjectStateRequestDeliver, {m}).u32(), 1u);
    EXPECT_EQ(apply.count(), before + (k.applied ? 1 : 0)) << k.connection << " " << k.index;
  }
  // The later rows were refused, so the last recorded call is still the one from the first row.
  // Its third argument is 0 because a request, unlike an acknowledgement, clears nothing.
  const auto& a = apply.last().r;
  EXPECT_EQ(a[0], kNetObjectTable);
  EXPECT_EQ(a[1], 1u);
  EXPECT_EQ(a[2], 0u);
  EXPECT_EQ(a[3], 1u);
  EXPECT_EQ(a[4], 0u);
  EXPECT_EQ(a[5], 63u);
  EXPECT_EQ(a[6], peer);
}

TEST_F(PeerEventsTest, TheClockOffsetIsLearntFromTheLobbyOwnerOnly) {
  DoubleReturning(slots::NetTimeCachedGet, 1000);
  const uint32_t host = Join(1, 1), other = Join(2, 2);
  Peer(base(), host).lobby_owner = 1;
  (void)other;
  struct Case {
    int32_t connection;
    uint8_t valid;
  };
  // The refused senders come first, since the valid byte stays at 1 once the owner's time has been
  // taken. Connection 2 is a peer that does not own the lobby, and nobody has joined on 7.
  for (const Case& k : {Case{2, 0}, Case{7, 0}, Case{1, 1}}) {
    Begin();
    W(kClockSyncClassId, 8);
    W(250, 32);
    Rewind();
    Call(slots::ClockSyncRead, {Arrived(sizeof(NetMessage), k.connection), kStream});
    EXPECT_EQ(ReadU8(kClockOffsetValid), k.valid) << k.connection;
  }
  // The offset is the owner's time minus the local one, 250 - 1000 = -750, held as an unsigned
  // word that wraps.
  EXPECT_EQ(ReadU32(kClockOffset), static_cast<uint32_t>(250 - 1000));
  Call(slots::ClockOffsetReset);
  EXPECT_EQ(ReadU8(kClockOffsetValid), 0);
}

TEST_F(PeerEventsTest, ObjectEventsAndIdRepliesReadTheirFields) {
  auto& apply = Double(slots::ApplyRemoteObjectEvent);
  Begin();
  W(kObjectEventClassId, 8);
  // The low 13 bits give the value, 8191, and the extra 8192 is bit 13, the lowest bit of the id.
  // The next six ones are the id's upper bits, so it reads as 1 + 2 x 63 = 127.
  W(8191 + 8192, 13 + 1);  // 13 bits, and one bit of the id
  W(0x3F, 6);
  Rewind();
  const uint32_t event = Alloc(sizeof(ObjectEventMessage));
  Call(slots::ObjectEventRead, {event, kStream});
  EXPECT_EQ(View<ObjectEventMessage>(base(), event).value, 8191u);
  EXPECT_EQ(View<ObjectEventMessage>(base(), event).id, 127u);
  EXPECT_EQ(Call(slots::ObjectEventDeliver, {event}).u32(), 1u);
  ASSERT_EQ(apply.count(), 1u);
  EXPECT_EQ(apply.last().r[0], 8191u);
  EXPECT_EQ(apply.last().r[1], 127u);

  struct Case {
    uint32_t code, object_id;
    uint8_t flag;
  };
  for (const Case& k : {Case{0, 100, 1}, Case{3, 0, 0}}) {
    Begin();
    W(kObjectIdReplyClassId, 8);
    W(1279999, 21);
    W(k.code, 3);
    // The object id and the flag follow only a code of 0. For any other code the reader must stop
    // here and leave both at 0.
    if (k.code == 0) {
      W(100, 7);
      W(1, 1);
    }
    // If the reader went on after code 3, these bits would give it an object id of 127 instead of
    // 0.
    W(0x7F, 8);  // whatever follows is not this message's
    Rewind();
    const uint32_t m = Alloc(sizeof(ObjectIdReplyMessage));
    Call(slots::ObjectIdReplyRead, {m, kStream});
    const auto& r = View<ObjectIdReplyMessage>(base(), m);
    EXPECT_EQ(r.network_id, 1279999u);
    EXPECT_EQ(r.code, k.code);
    EXPECT_EQ(r.object_id, k.object_id);
    EXPECT_EQ(r.flag, k.flag);
    // The fixed part is 8 + 21 + 3 = 32 bits, and a code of 0 adds 7 + 1, which makes 40.
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), kStream)), k.code == 0 ? 40u : 32u);
  }
}

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

class ObjectStateSendTest : public PeerEventsTest {
 protected:
  static constexpr uint32_t kTable = 0x5EA00000, kMatch = 0x5EA10000, kValueTable = 0x5EA20000;
  static constexpr uint32_t kObjects = 0x5EA30000, kPositions = 0x5EA40000;
  void SetUp() override {
    PeerEventsTest::SetUp();
    // Every slot is filled with the id -1 first, so that object 77 in slot 5 is the only match. A
    // slot other than 0 also lets the tests tell the slot number from a default of zero.
    for (uint32_t i = 0; i < kNetObjectSlots; ++i) View<NetObjectTable>(base(), kTable).ids[i] = 0xFFFFFFFF;
    View<NetObjectTable>(base(), kTable).ids[5] = 77;
    WriteU32(kLobbyManagerInstance, kMatch);
    // Only the sixth property gets a class table, because slot 5 is the one whose state is looked
    // up.
    WriteU32(kMatch + kObjectStateProperties + 5 * kObjectStatePropertyBytes, kValueTable);
    WriteU32(kValueTable + kPropertyValueSlot, StandIn([this](PPCContext& c, uint8_t*) { c.r3.u64 = state_; }));
    WriteF32(kImageHalf, 0.5f);
    InstallFunctionTable();
    set_ = &Double(slots::PropertySetUInt8);
    requested_ = &Double(slots::ObjectStateRequest);
    queued_ = &Double(slots::NetMessageQueue);
    // Object 77 is the first of a ring of three; the second leads it.
    Double(slots::FindActivePositionById, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 77 ? kPositions : 0; });
    WriteU32(kPositions + 8, Member(0));
    for (uint32_t i = 0; i < 3; ++i) {
      WriteU32(Member(i) + kObjectGroupNext, Member((i + 1) % 3));
      // Member 1 has the highest rank, 9 against 1, and so leads the ring, while the id lookup
      // gives member 0. The two differ on purpose, so a test can see where a walk starts.
      WriteU16(Member(i) + kObjectGroupRank, i == 1 ? 9 : 1);
      WriteU8(Member(i) + kObjectStateByte, 2);
    }
  }
  static uint32_t Member(uint32_t i) { return kObjects + 0x400 * i; }
  void Send(uint32_t id, uint32_t open, uint32_t third, uint32_t group) {
    Call(slots::ObjectStateSend, {kTable, open, id, third, group});
  }
  NetObjectTable& Table() { return View<NetObjectTable>(base(), kTable); }
  uint32_t state_ = 0;
  CallRecorder *set_ = nullptr, *requested_ = nullptr, *queued_ = nullptr;
};

TEST_F(ObjectStateSendTest, TheHostSetsThePropertyWithoutAMessage) {
  Peer(base(), Own()).lobby_owner = 1;
  struct Case {
    uint32_t open, third, group, value;
  };
  // Opening gives 2 and closing gives 3. The last two rows, with the third flag set and the group
  // flag 0, add 4 and 8, which makes 14 and 15.
  for (const Case& k : {Case{1, 0, 1, 2}, Case{0, 0, 1, 3}, Case{1, 1, 0, 4 | 2 | 8}, Case{0, 1, 0, 4 | 3 | 8}}) {
    Send(77, k.open, k.third, k.group);
    EXPECT_EQ(set_->last().r[0], kMatch + kObjectStateProperties + 5 * kObjectStatePropertyBytes);
    EXPECT_EQ(set_->last().r[1], k.value) << k.open << k.third << k.group;
  }
  EXPECT_EQ(queued_->count(), 0u);
  EXPECT_EQ(Table().pending[0].in_use, 0);
  // Id 78 is in no slot, so there is no property to set and the count stays at the four calls from
  // the loop.
  Send(78, 1, 0, 1);
  EXPECT_EQ(set_->count(), 4u) << "an id missing from the table does nothing";
}

TEST_F(ObjectStateSendTest, AClientPredictsUnlessARequestIsPendingAndRecordsTenAtMost) {
  const uint32_t host = Join(1, 3);
  // The host role is given up before it is passed to the other peer, so this console takes the
  // client path.
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  struct Case {
    uint32_t state;
    size_t predicted;
  };
  // States 2 and 3 mean an opening or a closing is already under way. The client then leaves its
  // doors alone, whereas in states 0 and 1 it asks all three members at once without waiting for
  // the host.
  for (const Case& k : {Case{0, 3}, Case{1, 3}, Case{2, 0}, Case{3, 0}}) {
    state_ = k.state;
    requested_->calls.clear();
    Send(77, 1, 1, 1);
    EXPECT_EQ(requested_->count(), k.predicted) << k.state;
  }
  // The start took the third flag once, and the ring took the change with it.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadU32(Member(i) + kObjectFlagsWord), kObjectThirdFlagBit) << i;
  // With the group flag the walk starts at the leader, member 1, and only
  // the start's flag word follows the third flag, with the ring toggled too.
  state_ = 0;
  requested_->calls.clear();
  Send(77, 1, 0, 1);
  ASSERT_EQ(requested_->count(), 3u);
  EXPECT_EQ(requested_->calls[0].r[0], Member(1));
  EXPECT_EQ(requested_->calls[0].r[1], 1u);
  // Four sends in the loop and this one make five. Those in states 2 and 3 predicted nothing but
  // were still sent and recorded.
  EXPECT_EQ(queued_->count(), 5u);
  EXPECT_EQ(queued_->last().r[1], 1u) << "to the lobby manager";
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(Table().pending[i].in_use, i < 5 ? 1 : 0);
  // The mark is the 3 given to Join for the host, not its connection number 1. The object index is
  // the slot, 5, and not the network id 77.
  EXPECT_EQ(Table().pending[0].last_sent_mark, 3);
  EXPECT_EQ(Table().pending[0].object_index, 5);
  // Five entries are in use, so the first five of these six fill the ten and the last finds no
  // room. It is sent without being recorded.
  for (int i = 0; i < 6; ++i) Send(77, 0, 0, 0);
  EXPECT_EQ(queued_->count(), 11u) << "the eleventh is still sent";
  for (const ObjectStateRequestEntry& p : Table().pending) EXPECT_EQ(p.in_use, 1);
  // Entries 5 to 9 come from the closing requests, so the last one must say shut.
  EXPECT_EQ(Table().pending[9].open, 0);
}

TEST_F(ObjectStateSendTest, AClientWithoutMemoryForTheRequestSendsNothingAndStillRecordsIt) {
  const uint32_t host = Join(1, 3);
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  // A pool that returns 0 makes the creation of the message fail. The local prediction and the
  // pending entry do not depend on the message and must still happen.
  DoubleReturning(slots::AllocFromPoolZero, 0);
  InstallFunctionTable();
  Send(77, 1, 1, 1);
  EXPECT_EQ(queued_->count(), 0u);
  EXPECT_EQ(requested_->count(), 3u) << "the prediction goes on";
  EXPECT_EQ(Table().pending[0].in_use, 1);
  EXPECT_EQ(Table().pending[0].last_sent_mark, 3);
  // Address 0 is what the failed allocation returned, so any field stored through it would show up
  // in the first 256 bytes.
  for (uint32_t a = 0; a < 0x100; a += 4) ASSERT_EQ(ReadU32(a), 0u) << "guest address " << a;
}

TEST_F(PeerEventsTest, AnExplosionGoesToEveryJoinedPeer) {
  constexpr uint32_t kPosition = 0x5EB00000, kList = 0x5EB00100;
  std::vector<uint32_t> f_values;
  auto& init = Double(slots::ExplosionMessageInit,
                      [&](PPCContext& c, uint8_t* b) { f_values.push_back(StackArgument(b, c, 9)); });
  auto& queued = Double(slots::NetMessageQueue);
  Join(2, 2);
  Join(5, 5);
  Call(slots::ExplosionEventSend, {kPosition, 3, 0x1234, 17, 1, 0, kList, 4097});
  ASSERT_EQ(init.count(), 2u);
  EXPECT_EQ(init.last().r[1], kPosition);
  EXPECT_EQ(init.last().r[2], 3u);
  EXPECT_EQ(init.last().r[3], 0x1234u);
  EXPECT_EQ(init.last().r[7], kList);
  EXPECT_EQ(f_values, (std::vector<uint32_t>{4097, 4097}));
  ASSERT_EQ(queued.count(), 2u);
  EXPECT_EQ(queued.calls[0].r[1], 2u);
  EXPECT_EQ(queued.calls[1].r[1], 5u);
}

}  // namespace
}  // namespace tb::test


namespace tb::test {
namespace {

TEST_F(PeerEventsTest, APeerLayerClassIsRegisteredOnceEveryOperationIsBuilt) {
  // The neighbours' halves are doubles here.
  for (rex::GuestFunctionSlot* s : tb::test::SlotList{&slots::DiscoveryProbeCreate, &slots::DiscoveryProbeRead,
                                                      &slots::DiscoveryProbeApply,
                                    &slots::DiscoveryReplyWrite, &slots::JoinRequestMessageWrite,
                                    &slots::JoinReplyMessageClassId, &slots::JoinReplyMessageCreate,
                                    &slots::JoinReplyMessageRead, &slots::ObjectEventMessageWrite,
                                    &slots::ObjectStateMessageWrite, &slots::ObjectStateMessageRead})
    Double(*s);
  // The class words start at 0, so a table address found in one of them afterwards must have been
  // stored by the call under test.
  for (uint32_t word : {kDiscoveryProbeClassWord, kDiscoveryReplyClassWord, kJoinRequestClassWord, kJoinReplyClassWord,
                        kClockSyncClassWord, kObjectStateRequestClassWord, kObjectEventClassWord})
    WriteU32(word, 0);
  auto& registered = Double(slots::NetClassRegister);
  Call(slots::PeerLayerClassesRegister);
  std::vector<std::pair<uint32_t, uint32_t>> got;  // class id, broadcast byte
  for (const RecordedCall& c : registered.calls) got.emplace_back(static_cast<uint32_t>(c.r[1]), static_cast<uint32_t>(c.r[5]));
  // Order counts, since whole lists are compared. Only the classes 3 and 4 have the broadcast byte
  // set, and the join request comes third, which is why calls[2] is examined below.
  const std::vector<std::pair<uint32_t, uint32_t>> want = {
      {3, 1}, {4, 1}, {5, 0}, {6, 0}, {kClockSyncClassId, 0}, {kObjectStateRequestClassId, 0}, {kObjectEventClassId, 0}};
  EXPECT_EQ(got, want);
  // A registered class's table holds the peer layer's operations over the base class's.
  const uint32_t table = ReadU32(kJoinRequestClassWord);
  ASSERT_NE(table, 0u);
  EXPECT_EQ(ReadU32(table + 4 * kMessageOpRead), slots::JoinRequestRead.guest_address());
  EXPECT_EQ(ReadU32(table + 4 * kMessageOpApply), slots::JoinRequestApply.guest_address());
  // The destroy entry is not replaced: it equals the first word of the base class's table, so the
  // new table must begin as a copy of the base entries.
  EXPECT_EQ(ReadU32(table + 4 * kMessageOpDestroy), ReadU32(kMessageBaseClass));
  EXPECT_EQ(registered.calls[2].r[3], slots::JoinRequestMessageCreate.guest_address());
}

}  // namespace
}  // namespace tb::test
