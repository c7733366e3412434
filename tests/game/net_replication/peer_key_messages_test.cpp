/*
 * Exercises the exchange of 64-bit keys between peers. A key that matches the sender's record is
 * echoed back and marks the peer as checked, while an echo that matches the join nonce sets the
 * pending word. Tests put a connection and key into a created message, apply it, and look at the
 * peer record, the transport state and the recorded queue. What an apply does depends on who is
 * the active owner and whether a session is running, so each test sets those up first.
 */
#include "game/net_transport/peer_bench.h"
#include "net_core/peer_records.h"
#include "net_replication/peer_key_messages.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"

namespace tb::test {
namespace {

class PeerKeyMessagesTest : public PeerBench {
 protected:
  static constexpr uint32_t kTables = 0x5EA00000;
  void SetUp() override {
    PeerBench::SetUp();
    WriteU32(kPeerKeyClassWord, kTables);
    WriteU32(kPeerKeyAckClassWord, kTables + 0x100);
    // The key message's table gets the real class id function, because writing a message puts that
    // id in front of the key.
    WriteU32(kTables + 4 * kMessageOpClassId, StandIn(slots::PeerKeyMessageClassId));
    queued_messages_ = &Double(slots::NetMessageQueue);
    InstallFunctionTable();
  }
  // Makes a message look received by setting its connection and key by hand; both message classes
  // are filled through the same view.
  uint32_t Arrived(rex::GuestFunctionSlot& factory, int32_t connection, uint64_t key) {
    const uint32_t m = Call(factory).u32();
    View<NetMessage>(base(), m).connection = connection;
    View<PeerKeyMessage>(base(), m).key = key;
    return m;
  }
  CallRecorder* queued_messages_ = nullptr;
};

TEST_F(PeerKeyMessagesTest, TheKeyTravelsHighHalfFirstIn72Bits) {
  const uint32_t m = Call(slots::PeerKeyMessageCreate).u32(), s = 0x5EB00000, data = 0x5EB00100;
  View<PeerKeyMessage>(base(), m).key = 0x0123456789ABCDEFull;
  Call(slots::BitStreamInit, {s, data, 16});
  Call(slots::PeerKeyMessageWrite, {m, s});
  // 8 bits of class and 64 of key.
  EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), s)), 72u);
  EXPECT_EQ(ReadU8(data), 9);
  // The high half is 0x01234567 and goes out low byte first, so 0x67 follows the class byte.
  EXPECT_EQ(ReadU8(data + 1), 0x67) << "the high half's low byte comes first";
  Call(slots::BitStreamInit, {s, data, 16});
  // The key is read into an ack message on purpose: both classes share the layout after the class
  // byte.
  const uint32_t back = Call(slots::PeerKeyAckMessageCreate).u32();
  Call(slots::PeerKeyMessageRead, {back, s});
  EXPECT_EQ(View<PeerKeyMessage>(base(), back).key, 0x0123456789ABCDEFull);
}

TEST_F(PeerKeyMessagesTest, AMatchingKeyIsEchoedEachTimeAndConfirmedOnce) {
  const uint32_t r = Join(2, 2);
  Peer(base(), r).peer_key = 77;
  SetTime(9000000);
  Call(slots::PeerKeyMessageApply, {Arrived(slots::PeerKeyMessageCreate, 2, 77)});
  const float first = Peer(base(), r).last_float;
  EXPECT_EQ(Peer(base(), r).check_byte, 1);
  // The time moves on so that a second confirmation would leave a different stamp; last_float must
  // still hold the first one.
  SetTime(12000000);
  EXPECT_EQ(Call(slots::PeerKeyMessageApply, {Arrived(slots::PeerKeyMessageCreate, 2, 77)}).u32(), 1u);
  // Both arrivals were echoed, so a peer that missed the first echo gets another when it repeats
  // its key.
  ASSERT_EQ(queued_messages_->count(), 2u);
  EXPECT_EQ(queued_messages_->last().r[1], 2u);
  EXPECT_EQ(View<PeerKeyMessage>(base(), static_cast<uint32_t>(queued_messages_->last().r[0])).key, 77u);
  EXPECT_EQ(View<NetMessage>(base(), static_cast<uint32_t>(queued_messages_->last().r[0])).delivery, 0u) << "sent once";
  EXPECT_EQ(Peer(base(), r).last_float, first);
  // A different key, a connection without a peer (whatever key, also the
  // zero that an absent record's memory holds): nothing.
  Call(slots::PeerKeyMessageApply, {Arrived(slots::PeerKeyMessageCreate, 2, 78)});
  for (uint64_t key : {77ull, 0ull}) Call(slots::PeerKeyMessageApply, {Arrived(slots::PeerKeyMessageCreate, 9, key)});
  EXPECT_EQ(queued_messages_->count(), 2u);
}

TEST_F(PeerKeyMessagesTest, OutsideASessionTheOwnersKeyEndsItsConnection) {
  const uint32_t host = Join(1, 1);
  // Ownership moves from this console to the host, which leaves this console outside a session.
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  Call(slots::PeerKeyMessageApply, {Arrived(slots::PeerKeyMessageCreate, 1, 5)});
  // The key 5 matches nothing set here, yet it still acts on the connection, and no echo is
  // queued.
  EXPECT_EQ(Peer(base(), host).connect_retries, 3);
  EXPECT_EQ(queued_messages_->count(), 0u);
}

TEST_F(PeerKeyMessagesTest, TheEchoCountsOnlyFromTheOwnerWhileLeavingOutsideASession) {
  const uint32_t host = Join(1, 1);
  Join(2, 2);
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  State().join_nonce = 0xABCDEF;
  struct Case {
    int32_t mode, from;
    uint64_t key;
    uint32_t pending;
  };
  // Each of the first three rows breaks one condition: the mode is not 5, the sender is not the
  // owner, or the key is off by one. Only the last meets all three and sets pending. The apply
  // returns 1 each time, so a refused echo is used up.
  for (const Case& k : {Case{4, 1, 0xABCDEF, 0}, Case{5, 2, 0xABCDEF, 0}, Case{5, 1, 0xABCDEE, 0}, Case{5, 1, 0xABCDEF, 1}}) {
    State().mode = k.mode;
    State().pending = 0;
    EXPECT_EQ(Call(slots::PeerKeyAckMessageApply, {Arrived(slots::PeerKeyAckMessageCreate, k.from, k.key)}).u32(), 1u);
    EXPECT_EQ(State().pending, k.pending) << k.mode << " " << k.from;
  }
  Call(slots::LobbyManagerSetActive, {host, 0});
  Call(slots::LobbyManagerSetActive, {Own(), 1});  // hosting: a session is active
  State().pending = 0;
  // Mode 5 and the nonce are still in place from the last row, so here a matching key alone must
  // not set pending.
  Call(slots::PeerKeyAckMessageApply, {Arrived(slots::PeerKeyAckMessageCreate, -1, 0xABCDEF)});
  EXPECT_EQ(State().pending, 0u);
}

}  // namespace
}  // namespace tb::test
