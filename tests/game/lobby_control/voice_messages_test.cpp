// Voice messages: packets batched per talker and connection, a full
// message followed by one a full message's worth of voice later, the wire
// form with and without sequence numbers, and the voice list kept on
// destruction.
#include "lobby_control/voice_messages.h"
#include "matchmaking/matchmaking.h"
#include "net_records/ordered_queue.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_session/net_setup.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

// Connection slots lie 44 bytes apart from kSlots, and Head reads the word at offset 4 of one, the
// head of that connection's voice list. Slot 2's head is therefore at kSlots + 92.
constexpr uint32_t kSlots = 0x50600000, kPacket = 0x50610000, kStream = 0x50620000, kWire = 0x50621000;
constexpr uint32_t kReadBack = 0x50630000, kHeap = 0x51000000;

class VoiceMessagesTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    heap_ = kHeap;
    WriteU32(kInvalidIdWord, 0xFFFFFFFF);
    // A bump allocator: each block is zeroed and its size rounded up to 16, so a request for 20
    // bytes moves heap_ by 32. Nothing is ever reused, which keeps the addresses in queued_
    // distinct and lets a test read a message after destroying it.
    Double(slots::AllocFromPoolZero, [this](PPCContext& c, uint8_t* b) {
      if (out_of_memory_) {
        c.r3.u64 = 0;
        return;
      }
      const uint32_t size = c.r3.u32;
      std::memset(rex::GuestToHost(b, heap_), 0, size);
      c.r3.u64 = heap_;
      heap_ += (size + 15) & ~15u;
    });
    Double(slots::ConnectionSlotAddr, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSlots + 44 * c.r3.u32; });
    // Stands in for the send queue with just the two fields the tests rely on: the connection, and
    // a key of now_ plus the batch time. A message whose key differs from that was given a new one
    // by the batching code afterwards.
    Double(slots::NetMessageQueue, [this](PPCContext& c, uint8_t* b) {
      auto& h = View<NetMessage>(b, c.r3.u32);
      h.connection = c.r4.s32;
      h.queue_key = static_cast<int32_t>(now_) + kVoiceBatchMs;
      queued_.push_back(c.r3.u32);
    });
    Double(slots::ConnectionSendQueueGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x50640000 + 12 * c.r3.u32; });
    Double(slots::OrderedQueueRemove);
    Double(slots::OrderedQueueInsert, [this](PPCContext& c, uint8_t*) { reinserted_.push_back(c.r4.u32); });
    Double(slots::NetMessageRelease);
  }
  uint32_t Head(uint32_t slot) { return ReadU32(kSlots + 44 * slot + 4); }
  // Only the first two bytes, the sequence number, change between packets sent with the same fill;
  // the payload from byte 2 on is fill + i.
  void Send(uint16_t sequence, uint32_t talker, uint32_t slot, uint8_t fill = 0x40) {
    WriteU16(kPacket, sequence);
    for (uint32_t i = 2; i < kVoicePacketBytes; ++i) WriteU8(kPacket + i, static_cast<uint8_t>(fill + i));
    Call(slots::VoicePacketBatch, {talker, kPacket, 1, slot});
  }
  VoiceMessage& Message(uint32_t at) { return View<VoiceMessage>(base(), at); }
  // The message written to a fresh stream; its header and body bits.
  uint64_t Write(uint32_t message) {
    std::memset(rex::GuestToHost(base(), kWire), 0, 256);
    auto& s = View<BitStream>(base(), kStream);
    s = {};
    s.buffer = kWire;
    s.capacity = 256;
    Call(slots::VoiceMessageWriteHeader, {message, kStream});
    Call(slots::VoiceMessageWriteBody, {message, kStream});
    return bitstream::BitPosition(s);
  }
  void ReadBack(uint64_t bits) {
    // Clearing the target first means that no field left by an earlier read can satisfy a
    // comparison. The capacity is the written length rounded up to bytes, 61 for 484 bits, so the
    // reader gets no spare bytes beyond what the writer produced.
    std::memset(rex::GuestToHost(base(), kReadBack), 0, sizeof(VoiceMessage));
    auto& s = View<BitStream>(base(), kStream);
    s = {};
    s.buffer = kWire;
    s.capacity = static_cast<uint32_t>((bits + 7) / 8);
    Call(slots::VoiceMessageReadHeader, {kReadBack, kStream});
    Call(slots::VoiceMessageReadBody, {kReadBack, kStream});
    EXPECT_FALSE(bitstream::Failed(s));
  }

  uint32_t heap_ = kHeap, now_ = 1000;
  bool out_of_memory_ = false;
  std::vector<uint32_t> queued_, reinserted_;
};

TEST_F(VoiceMessagesTest, SevenConsecutivePacketsShareAMessageAndTheEighthLeavesAFullMessageLater) {
  for (uint16_t seq = 100; seq <= 106; ++seq) Send(seq, 5, 2);
  ASSERT_EQ(queued_.size(), 1u);
  const uint32_t first = queued_[0];
  EXPECT_EQ(Message(first).count, 7u);
  EXPECT_EQ(Head(2), first);
  // The header takes 20 bits, the first packet its full 10 bytes, and the six others 8 bytes each
  // because their sequence numbers follow from the first: 20 + 8 * 58 = 484 bits.
  EXPECT_EQ(Write(first), 20u + 8 * (10 + 6 * 8));
  EXPECT_EQ(Message(first).consecutive, 1u);
  ReadBack(20 + 8 * (10 + 6 * 8));
  EXPECT_EQ(Message(kReadBack).talker, 5u);
  EXPECT_EQ(Message(kReadBack).talker_flag, 1u);
  EXPECT_EQ(Message(kReadBack).count, 7u);
  EXPECT_EQ(std::memcmp(Message(kReadBack).packets, Message(first).packets, 70), 0);
  // With the clock moved on, the queue double stamps the second message 1010 + kVoiceBatchMs. The
  // expected key counts from the first message's key instead, so the message has to be taken out
  // and inserted again to keep the queue in order.
  now_ = 1010;
  Send(107, 5, 2);
  ASSERT_EQ(queued_.size(), 2u);
  const uint32_t second = queued_[1];
  EXPECT_EQ(Message(second).header.queue_key, Message(first).header.queue_key + kVoiceFullMessageMs);
  EXPECT_EQ(reinserted_, std::vector<uint32_t>{second});
  EXPECT_EQ(Head(2), second);
  EXPECT_EQ(Message(second).next, first);
  // Another talker or connection gets its own message, queued at the plain key.
  Send(1, 6, 2);
  Send(1, 5, 3);
  EXPECT_EQ(queued_.size(), 4u);
  EXPECT_EQ(reinserted_.size(), 1u);
  // No memory for a new talker's message: its packet is dropped, the list kept.
  out_of_memory_ = true;
  Send(1, 7, 2);
  EXPECT_EQ(queued_.size(), 4u);
  // queued_[2] is talker 6's message, the last one added to connection 2; queued_[3] belongs to
  // connection 3's list.
  EXPECT_EQ(Head(2), queued_[2]);
}

TEST_F(VoiceMessagesTest, SequenceNumbersAreSentOnlyWhenTheyDoNotFollowEachOther) {
  struct Case {
    std::vector<uint16_t> sequences;
    uint8_t consecutive;
    uint64_t bits;
  };
  // Sequence numbers wrap at 16 bits, so 65535, 0, 1 is a run, and a single packet counts as one
  // too. One gap anywhere makes every packet carry its number: 3, 4, 6 costs 20 + 8 * 30 = 260
  // bits.
  const Case cases[] = {
      {{65535, 0, 1}, 1, 20 + 8 * (10 + 2 * 8)},
      {{7}, 1, 20 + 8 * 10},
      {{10, 12}, 0, 20 + 8 * 20},
      {{3, 4, 6}, 0, 20 + 8 * 30},
  };
  uint32_t talker = 10;
  for (const Case& c : cases) {
    // A new talker for each case keeps its packets from joining the previous case's message, which
    // is still on connection 1's list.
    ++talker;
    queued_.clear();
    for (uint16_t seq : c.sequences) Send(seq, talker, 1, static_cast<uint8_t>(talker));
    ASSERT_EQ(queued_.size(), 1u);
    EXPECT_EQ(Write(queued_[0]), c.bits) << talker;
    EXPECT_EQ(Message(queued_[0]).consecutive, c.consecutive);
    ReadBack(c.bits);
    EXPECT_EQ(std::memcmp(Message(kReadBack).packets, Message(queued_[0]).packets, 10 * c.sequences.size()), 0)
        << talker;
  }
}

TEST_F(VoiceMessagesTest, DestroyingAMessageUnlinksItFromItsVoiceList) {
  Send(1, 1, 0);
  Send(1, 2, 0);
  Send(1, 3, 0);
  const uint32_t oldest = queued_[0], middle = queued_[1], newest = queued_[2];
  // The older message of talker 1 holds back a newer one of the same talker.
  Send(2, 1, 0);
  EXPECT_EQ(Call(slots::VoiceMessageSuperseded, {oldest}).u32(), 1u);
  // Relabelling the newest message makes it a second one of talker 1 without having to fill the
  // oldest with seven packets. The answer is 0 while the older one is still listed, and 1 for the
  // oldest, which has nothing of its talker before it.
  Message(newest).talker = 1;
  EXPECT_EQ(Call(slots::VoiceMessageSuperseded, {newest}).u32(), 0u);
  Message(newest).talker = 3;
  Call(slots::VoiceMessageDestroy, {middle});
  EXPECT_EQ(Message(newest).next, oldest);
  EXPECT_EQ(Message(oldest).previous, newest);
  EXPECT_EQ(Message(middle).listed, 0u);
  // Removing the head has its own effects: the slot's head must move to the next message, and that
  // message's previous link must become 0.
  Call(slots::VoiceMessageDestroy, {newest});
  EXPECT_EQ(Head(0), oldest);
  EXPECT_EQ(Message(oldest).previous, 0u);
}

}  // namespace
}  // namespace tb::test
