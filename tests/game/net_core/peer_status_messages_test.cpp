// Classes 0x21 (time stamp) and 0x1b (status) on the peer bench: their wire
// forms, the stamp a receiving peer keeps, and what their destructors clear.
#include "game/net_replication/shared_object_bench.h"
#include "net_transport/message_pacing.h"
#include "net_core/peer_status_messages.h"
#include "net_transport/bit_stream.h"

namespace tb::test {
namespace {

// Each test runs against one remote peer on connection 3. Messages made by Arrived(..., 3) belong
// to it, and one made for connection 9 finds no peer.
class PeerStatusMessagesTest : public SharedObjectBench {
 protected:
  void SetUp() override {
    SharedObjectBench::SetUp();
    // The double reads rate_ms_ at each call, so a test can change the delay after SetUp has run.
    rate_ = &Double(slots::MessageResendDelayGet, [this](PPCContext& c, uint8_t*) { c.r3.s64 = rate_ms_; });
    paced_ = &Double(slots::MessageDueTimeSet);
    InstallFunctionTable();
    peer_ = Remote(3, 2, 1);
  }
  uint64_t Bits() { return bitstream::BitPosition(View<BitStream>(base(), kStream)); }
  // The cursor is a byte index plus a bit offset, so both go to 0. Otherwise a read would start
  // where the last write or read stopped.
  void Rewind() {
    View<BitStream>(base(), kStream).byte_index = 0;
    View<BitStream>(base(), kStream).bit_offset = 0;
  }
  uint32_t Stamp(uint32_t stamp) {
    const uint32_t m = Arrived(slots::PeerTimeStampMessageCreate, 3);
    View<PeerTimeStampMessage>(base(), m).stamp = stamp;
    return m;
  }
  // The peer holds two bases, and the low bit of the selector picks the current one. The mask
  // keeps the index at 0 or 1 however far the selector has counted.
  uint32_t Kept() {
    const auto& p = Peer(base(), peer_);
    return p.remote_bases[p.remote_base_selector & 1];
  }

  CallRecorder* rate_ = nullptr;
  CallRecorder* paced_ = nullptr;
  int32_t rate_ms_ = 250;
  uint32_t peer_ = 0;
};

TEST_F(PeerStatusMessagesTest, AStampTakesFortyBitsAndSurvivesTheTopValue) {
  for (uint32_t stamp : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
    const uint32_t m = Call(slots::PeerTimeStampMessageCreate).u32();
    Call(slots::PeerTimeStampMessageInit, {m, stamp});
    EXPECT_EQ(View<NetMessage>(base(), m).connection, -1);
    Stream();
    EXPECT_EQ(CallMessageOp(ctx(), base(), m, kMessageOpWrite, {kStream}), 1u);
    // 8 bits of class id and 32 bits of stamp. The stamp goes out whole, which is why 0x80000000
    // and 0xFFFFFFFF come back unchanged.
    EXPECT_EQ(Bits(), 40u);
    Rewind();
    EXPECT_EQ(bitstream::Read(base(), kStream, 8), kPeerTimeStampClassId);
    // The read operation takes the class id itself. The check above has used up those 8 bits, so
    // the cursor must return to 0 or the stamp would be read 8 bits late.
    Rewind();
    const uint32_t back = Call(slots::PeerTimeStampMessageCreate).u32();
    CallMessageOp(ctx(), base(), back, kMessageOpRead, {kStream});
    EXPECT_EQ(View<PeerTimeStampMessage>(base(), back).stamp, stamp);
  }
  // With the next allocation failing, the factory answers 0 and not a half-made message.
  FailAllocations(1);
  EXPECT_EQ(Call(slots::PeerTimeStampMessageCreate).u32(), 0u);
}

TEST_F(PeerStatusMessagesTest, TheReceiverKeepsNewerStampsAcrossTheWrapAndRefusesOlderOnes) {
  EXPECT_EQ(Apply(Stamp(0xFFFFFFF0u)), 1u);
  EXPECT_EQ(Kept(), 0xFFFFFFF0u);
  Apply(Stamp(0xFFFFFFFFu));
  EXPECT_EQ(Kept(), 0xFFFFFFFFu);
  // Modulo 2^32, 5 lies 6 steps after 0xFFFFFFFF, so it counts as newer although it is the smaller
  // number.
  Apply(Stamp(5));  // past the wrap: newer
  EXPECT_EQ(Kept(), 5u);
  Apply(Stamp(0xFFFFFFFFu));
  Apply(Stamp(5));
  EXPECT_EQ(Kept(), 5u);
  EXPECT_EQ(Apply(Arrived(slots::PeerTimeStampMessageCreate, 9)), 1u) << "no peer on that connection";
}

TEST_F(PeerStatusMessagesTest, DeletingTheOutstandingStampStampsThePeerAndAnyOtherLeavesIt) {
  // Both stamps belong to the same connection, so only the message's address can tell the
  // outstanding one from the other.
  const uint32_t m = Stamp(1), other = Stamp(2);
  Peer(base(), peer_).pending_time_base = m;
  // 7 is a mark: it must outlast the deletion of the other stamp and be overwritten when the
  // outstanding one goes.
  Peer(base(), peer_).time_base_delivered = 7;
  DestroyMessage(ctx(), base(), other);
  EXPECT_EQ(Peer(base(), peer_).pending_time_base, m);
  EXPECT_EQ(Peer(base(), peer_).time_base_delivered, 7u);
  CallMessageOp(ctx(), base(), m, kMessageOpDestroy, {0});
  EXPECT_EQ(Peer(base(), peer_).pending_time_base, 0u);
  EXPECT_NE(Peer(base(), peer_).time_base_delivered, 7u);
  // The destructor leaves the base class's table in the message's first word, which is read here
  // after the destroy.
  EXPECT_EQ(ReadU32(m), kMessageBaseClass);
}

TEST_F(PeerStatusMessagesTest, AStatusMessageIsItsClassIdAlone) {
  const uint32_t m = Call(slots::PeerStatusMessageCreate).u32();
  EXPECT_EQ(View<PeerStatusMessage>(base(), m).status, 0);
  Stream();
  EXPECT_EQ(CallMessageOp(ctx(), base(), m, kMessageOpWrite, {kStream}), 1u);
  // The status field is not sent. It steers the sender alone, and a receiver learns only that the
  // message came.
  EXPECT_EQ(Bits(), 8u);
  Rewind();
  EXPECT_EQ(bitstream::Read(base(), kStream, 8), kPeerStatusClassId);
  EXPECT_EQ(CallMessageOp(ctx(), base(), m, kMessageOpApply), 1u);
}

// The status and pin class-id operations have no image address the port
// knows: a registration fills an empty one with the port's and keeps one the
// image holds.
TEST_F(PeerStatusMessagesTest, RegistrationFillsAnEmptyClassIdOperationAndKeepsTheImages) {
  struct Case {
    const char* name;
    uint32_t table;
    rex::GuestFunctionSlot* reg;
    rex::GuestFunctionSlot* factory;
    uint32_t id;
  };
  for (const Case& c : {Case{"status", kPeerStatusMessageClass, &slots::PeerStatusClassesRegister,
                             &slots::PeerStatusMessageCreate, kPeerStatusClassId},
                        Case{"pin", kPinMessageClass, &slots::SharedObjectPinClassRegister,
                             &slots::SharedObjectPinMessageCreate, kPinClassId}}) {
    SCOPED_TRACE(c.name);
    // Table entries are 4 bytes wide, so an operation's word lies at four times its index.
    const uint32_t image = ReadU32(c.table + 4 * kMessageOpClassId);
    // Were the entry empty here, the first registration would fill it and the check that it is
    // kept would mean nothing.
    ASSERT_NE(image, 0u);
    Call(*c.reg);
    EXPECT_EQ(ReadU32(c.table + 4 * kMessageOpClassId), image) << "the image's is kept";
    // A second registration of the class; nothing walks the class list here.
    WriteU32(c.table + 4 * kMessageOpClassId, 0);
    Call(*c.reg);
    EXPECT_NE(ReadU32(c.table + 4 * kMessageOpClassId), 0u);
    // A nonzero word could be any address, so a new message is asked for its class id through the
    // filled entry.
    const uint32_t m = Call(*c.factory).u32();
    ASSERT_NE(m, 0u);
    EXPECT_EQ(CallMessageOp(ctx(), base(), m, kMessageOpClassId), c.id);
  }
}

TEST_F(PeerStatusMessagesTest, AStatusGoesAtOnceOnlyWithoutADeliveryRecordOtherwiseItIsPaced) {
  const uint32_t m = Call(slots::PeerStatusMessageCreate).u32();
  View<PeerStatusMessage>(base(), m).status = 1;
  // With no delivery record the given key goes straight into queue_key and the pacing call is not
  // made, even with status 1.
  Call(slots::PeerStatusMessageQueueKey, {m, 4321});
  EXPECT_EQ(View<NetMessage>(base(), m).queue_key, 4321);
  EXPECT_EQ(paced_->count(), 0u);
  Call(slots::NetMessageSetDelivery, {m, 300, 0xFFFFFFFFu});
  View<NetDeliveryRecord>(base(), View<NetMessage>(base(), m).delivery).send_count = 1;
  Call(slots::PeerStatusMessageQueueKey, {m, 5000});
  EXPECT_EQ(paced_->count(), 1u);
  // Status and send count both go from 1 to 0, and the message is still paced: once a delivery
  // record exists, neither combination lets it go at once.
  View<PeerStatusMessage>(base(), m).status = 0;
  View<NetDeliveryRecord>(base(), View<NetMessage>(base(), m).delivery).send_count = 0;
  Call(slots::PeerStatusMessageQueueKey, {m, 6000});
  EXPECT_EQ(paced_->count(), 2u);
}

TEST_F(PeerStatusMessagesTest, TheIntervalIsAtMostOneSecond) {
  const uint32_t m = Call(slots::PeerStatusMessageCreate).u32();
  // The delay is capped from above only: 1001 becomes 1000, while -5 passes through as a signed
  // value.
  for (auto [rate, expected] : {std::pair{999, 999}, {1000, 1000}, {1001, 1000}, {-5, -5}}) {
    rate_ms_ = rate;
    EXPECT_EQ(Call(slots::PeerStatusMessageInterval, {m, 0}).s32(), expected) << rate;
  }
}

TEST_F(PeerStatusMessagesTest, DeletingAStatusClearsThePeersReferenceToIt) {
  // Both messages come from connection 3, so the peer's reference must be cleared by comparing
  // addresses. Clearing it for any status from that peer would lose a live message.
  const uint32_t m = Arrived(slots::PeerStatusMessageCreate, 3), other = Arrived(slots::PeerStatusMessageCreate, 3);
  Peer(base(), peer_).pending_heartbeat = m;
  DestroyMessage(ctx(), base(), other);
  EXPECT_EQ(Peer(base(), peer_).pending_heartbeat, m);
  DestroyMessage(ctx(), base(), m);
  EXPECT_EQ(Peer(base(), peer_).pending_heartbeat, 0u);
}

}  // namespace
}  // namespace tb::test
