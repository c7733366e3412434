// Two consoles, each with its own started transport, exchange messages
// through both engines over real sockets of the network library. The
// message classes are fixture data: their tables hold recording doubles of
// routines these tests do not otherwise run, and every operation works from
// the message record it is handed.
#include <algorithm>
#include <map>
#include <set>

#include "consolelib/net_envelope.h"
#include "consolelib/net_link_keys.h"
#include "image_constants.h"
#include "net_replication/effect_events.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/thing_presence.h"
#include "net_session/object_events.h"
#include "net_session/object_table.h"
#include "net_transport/net_objects.h"
#include "net_transport/net_transport.h"
#include "support/net_consoles.h"
#include "support/peer_network.h"
#include "transport_bench.h"

namespace tb::test {
namespace {

constexpr uint32_t kTable = 0x5F000000;  // each console's class table
using netconsoles::kKey;
using netconsoles::kKeyId;
constexpr uint32_t kDataClass = 40, kSequencedClass = 80;
constexpr uint32_t kFieldClass = 40, kFieldPayload = 44, kFieldFailed = 48, kFieldExtraBits = 52, kMessageSize = 56;

// Where each operation of the fixture classes sits.
rex::GuestFunctionSlot* const kOps[16] = {
    &slots::NetMessageDestroy,   &slots::NetObjectIsRemote, &slots::HandFireEventSend, &slots::PlayerEventSendA,
    &slots::PlayerEventSendB,    &slots::PlayerEventSendB,  &slots::PlayerEventSendB,  &slots::PlayerEventSendC,
    &slots::PlayerEventSendB,    &slots::PlayerEventSendD,  &slots::NetObjectIsLocal,  &slots::NetObjectQueryFirst,
    &slots::NetObjectQueryNext,  &slots::PlayerHitSend,     &slots::PlayerEventSendB,  &slots::NetEventSendB};
rex::GuestFunctionSlot* const kFactories[4] = {&slots::NetMultiplayerFlagGet, &slots::NetObjectTableAddr,
                                               &slots::NetSessionActiveGet, &slots::NetEventSendA};
constexpr uint32_t kFactoryClasses[4] = {0, 1, kDataClass, kSequencedClass};

class ReliableDeliveryTest : public NetConsolesTest {
 protected:
  ReliableDeliveryTest() : NetConsolesTest({}) {}
  void SetUp() override {
    GuestBench::SetUp();
    InstallDoubles();
    InstallFunctionTable();
    network_ = std::make_unique<PeerNetwork>(2, 11);
    ASSERT_TRUE(network_->ok());
    for (int i = 0; i < 2; ++i) StartConsole(i);
    // Console 0 knows console 1's address; console 1 learns console 0's from
    // its first datagram.
    link_ = netconsoles::OpenLink(*network_, 0, 1);
    ASSERT_EQ(link_, 0);
    netconsoles::AgreeLinks(*network_);
  }

  static uint32_t alloc(uint8_t* b, uint32_t size) { return netconsoles::Alloc(b, size); }
  static uint32_t make(uint8_t* b, uint32_t k) {
    const uint32_t m = alloc(b, kMessageSize);
    auto& message = View<NetMessage>(b, m);
    message.class_word = kTable;
    message.connection = -1;
    Store32(b, m + kFieldClass, k);
    return m;
  }

  void InstallDoubles() {
    Double(slots::GameAlloc, [](PPCContext& c, uint8_t* b) { c.r3.u64 = alloc(b, c.r3.u32); });
    Double(slots::PoolAllocRaw, [](PPCContext& c, uint8_t* b) { c.r3.u64 = alloc(b, c.r3.u32); });
    Double(slots::PoolFree);
    for (int f = 0; f < 4; ++f) {
      const uint32_t k = kFactoryClasses[f];
      Double(*kFactories[f], [k](PPCContext& c, uint8_t* b) { c.r3.u64 = make(b, k); });
    }
    auto maker = [](uint32_t k) {
      return [k](PPCContext& c, uint8_t* b) {
        const uint32_t m = make(b, k);
        View<NetMessage>(b, m).value = c.r3.u32;
        c.r3.u64 = m;
      };
    };
    Double(slots::TransportValueMessageMakeA, maker(0));
    Double(slots::TransportValueMessageMakeB, maker(1));
    auto class_of = [](uint8_t* b, uint32_t m) { return Load32(b, m + kFieldClass); };
    Double(slots::NetObjectIsRemote, [=](PPCContext& c, uint8_t* b) { c.r3.u64 = class_of(b, c.r3.u32); });
    Double(slots::HandFireEventSend, [=](PPCContext& c, uint8_t* b) {
      const uint32_t m = c.r3.u32, s = c.r4.u32, k = class_of(b, m);
      bitstream::Write(b, s, k, 8);
      if (k <= 1) bitstream::Write(b, s, View<NetMessage>(b, m).value, 32);
      else bitstream::Write(b, s, Load16(b, m + kFieldPayload), 16);
      if (k <= 1) return;
      bitstream::Write(b, s, Load32(b, m + kFieldExtraBits), 16);
      for (uint32_t n = Load32(b, m + kFieldExtraBits); n > 0; n -= std::min(n, 32u)) bitstream::Write(b, s, 0, std::min(n, 32u));
    });
    Double(slots::PlayerEventSendA, [=](PPCContext& c, uint8_t* b) {
      const uint32_t m = c.r3.u32, s = c.r4.u32, k = class_of(b, m);
      bitstream::Read(b, s, 8);
      if (k <= 1) View<NetMessage>(b, m).value = bitstream::Read(b, s, 32);
      else Store16(b, m + kFieldPayload, static_cast<uint16_t>(bitstream::Read(b, s, 16)));
      if (k > 1)
        for (uint32_t n = bitstream::Read(b, s, 16); n > 0; n -= std::min(n, 32u)) bitstream::Read(b, s, std::min(n, 32u));
      Store32(b, m + kFieldFailed, bitstream::Failed(View<BitStream>(b, s)) ? 1 : 0);
    });
    Double(slots::PlayerEventSendB, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // The control classes are finished on arrival; data stays for the game.
    Double(slots::PlayerEventSendC, [=](PPCContext& c, uint8_t* b) { c.r3.u64 = class_of(b, c.r3.u32) <= 1; });
    Double(slots::PlayerEventSendD, [=](PPCContext& c, uint8_t* b) { c.r3.u64 = class_of(b, c.r3.u32) == 0; });
    Double(slots::NetObjectIsLocal, [=](PPCContext& c, uint8_t* b) { c.r3.u64 = class_of(b, c.r3.u32) == 1; });
    Double(slots::NetObjectQueryFirst, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + kFieldFailed); });
    Double(slots::NetObjectQueryNext, [](PPCContext& c, uint8_t* b) {
      View<NetMessage>(b, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32);
    });
    Double(slots::PlayerHitSend, [](PPCContext& c, uint8_t* b) {
      const uint32_t d = View<NetMessage>(b, c.r3.u32).delivery;
      c.r3.s64 = d ? View<NetDeliveryRecord>(b, d).resend_interval.get() : 0;
    });
    Double(slots::NetEventSendB, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  }

  void StartConsole(int i) {
    PeerMachine& m = network_->console(i);
    uint8_t* b = m.base();
    netconsoles::Prepare(m);
    for (uint32_t op = 0; op < 16; ++op) Store32(b, kTable + 4 * op, kOps[op]->guest_address());
    netconsoles::StartTransport(m);
    for (int f = 0; f < 4; ++f)
      m.Call(slots::MessageClassSet,
             {kFactoryClasses[f], kFactories[f]->guest_address(), kFactoryClasses[f] == kSequencedClass ? 4u : 0u, 0});
    m.Call(slots::TransportValueMakerSetA, {slots::TransportValueMessageMakeA.guest_address()});
    m.Call(slots::TransportValueMakerSetB, {slots::TransportValueMessageMakeB.guest_address()});
    netconsoles::OpenSockets(*network_, i);
  }

  // A message of class k with the payload, queued on console 0's link (or
  // the given connection); its wire form takes `bits` in all when given, at
  // least the 40 of its id, payload and extra length (a sequenced class adds
  // its number's bits on top).
  uint32_t Queue(uint32_t k, uint16_t payload, bool reliable = true, uint32_t bits = 0, int32_t connection = -1) {
    EXPECT_TRUE(bits == 0 || bits >= 40) << bits << " bits is shorter than the message's own fields";
    PeerMachine& a = network_->console(0);
    const uint32_t m = make(a.base(), k);
    Store16(a.base(), m + kFieldPayload, payload);
    if (bits) Store32(a.base(), m + kFieldExtraBits, bits - 40);
    if (reliable) a.Call(slots::NetMessageSetDelivery, {m, 300, 0xFFFFFFFF});
    a.Call(slots::NetMessageQueue, {m, static_cast<uint32_t>(connection >= 0 ? connection : link_)});
    return m;
  }
  // The game's bytes of each sealed datagram console 0 sent (its greetings
  // left out).
  std::vector<std::vector<uint8_t>> Wire() {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& d : network_->sent(0))
      if (!netlib::LooksLikeGreeting(d.bytes))
        out.emplace_back(d.bytes.begin() + static_cast<std::ptrdiff_t>(netlib::kEnvelopeHeaderSize), d.bytes.end());
    return out;
  }
  // Game bytes of console 0's own making to console 1, through its secure socket.
  void Forge(const std::vector<uint8_t>& game_bytes) {
    ASSERT_EQ(netconsoles::SendSecure(network_->console(0), network_->address(1), game_bytes), 0u);
  }

  // One frame of both consoles: clock, receive, send.
  void Frame() { netconsoles::Frame(*network_, now_us_); }

  // The payloads console 1's game has received, taken off its lists.
  std::vector<uint16_t> Received() {
    PeerMachine& b = network_->console(1);
    std::vector<uint16_t> out;
    for (int32_t c = 0; c < 64; ++c) {
      ConnectionRecord& r = Connection(b.base(), c);
      if (r.in_use == 0) continue;
      for (uint32_t m = r.received.first; m != 0; m = View<NetMessage>(b.base(), m).next)
        out.push_back(Load16(b.base(), m + kFieldPayload));
    }
    return out;
  }
  const StatsBlock& Stats(int console, int32_t c) { return Connection(network_->console(console).base(), c).stats; }

  int32_t link_ = -1;
  uint64_t now_us_ = netconsoles::kStartUs;
};

TEST_F(ReliableDeliveryTest, CleanLinkDeliversAndTheAcknowledgementEmptiesTheResendList) {
  Queue(kDataClass, 7);
  Frame();
  const ConnectionRecord& a = Connection(network_->console(0).base(), link_);
  EXPECT_EQ(a.resend_list.count.get(), 1u);
  EXPECT_EQ(a.datagram_counter.get(), 1u);
  Frame();  // console 1 reads it and answers; console 0 hears the answer next frame
  Frame();
  EXPECT_EQ(Received(), (std::vector<uint16_t>{7}));
  EXPECT_EQ(a.resend_list.count.get(), 0u);
  EXPECT_EQ(Stats(0, link_).first[44].get(), 1u);  // acknowledged after one send
}

TEST_F(ReliableDeliveryTest, ReliableMessagesCrossALossyDuplicatingReorderingLink) {
  LinkImpairment bad;
  bad.loss = 0.3;
  bad.duplicate = 0.3;
  bad.reorder = 0.3;
  network_->Impair(0, 1, bad);
  network_->Impair(1, 0, bad);
  for (uint16_t i = 0; i < 20; ++i) {
    Queue(kDataClass, i);
    Frame();
  }
  for (int f = 0; f < 400 && Connection(network_->console(0).base(), link_).resend_list.count != 0; ++f) Frame();
  EXPECT_EQ(Connection(network_->console(0).base(), link_).resend_list.count.get(), 0u);
  std::set<uint16_t> got;
  for (uint16_t p : Received()) got.insert(p);
  EXPECT_EQ(got.size(), 20u);
  EXPECT_GT(Stats(0, link_).first[16].get(), 0u);  // some were sent again
}

TEST_F(ReliableDeliveryTest, SequencedMessagesArriveOnceAndTheSenderHoldsBackPastTheQuarterWindow) {
  // Console 1 destroys every sequenced message it reads and does not keep:
  // the resends its sequence check turns away as well.
  uint8_t* const receiver = network_->console(1).base();
  uint32_t made = 0, destroyed = 0;
  Double(slots::NetEventSendA, [&](PPCContext& c, uint8_t* b) {
    made += b == receiver;
    c.r3.u64 = make(b, kSequencedClass);
  });
  Double(slots::NetMessageDestroy, [&](PPCContext& c, uint8_t* b) {
    destroyed += b == receiver && Load32(b, c.r3.u32 + kFieldClass) == kSequencedClass;
    slots::NetMessageDestroy.CallOriginal(c, b);
  });
  LinkImpairment lossy;
  lossy.loss = 0.3;
  network_->Impair(1, 0, lossy);  // lost acknowledgements make resends, which must not show twice
  for (uint16_t i = 0; i < 12; ++i) Queue(kSequencedClass, i);
  Frame();
  EXPECT_EQ(Stats(0, link_).first[15].get(), 5u);  // four sequenced messages and the datagram number
  EXPECT_GT(Stats(0, link_).first[34].get(), 0u);  // the rest were held back
  for (int f = 0; f < 600 && Connection(network_->console(0).base(), link_).resend_list.count != 0; ++f) Frame();
  std::vector<uint16_t> got = Received();
  std::sort(got.begin(), got.end());
  std::vector<uint16_t> all(12);
  for (uint16_t i = 0; i < 12; ++i) all[i] = i;
  EXPECT_EQ(got, all);
  EXPECT_GT(made, 12u) << "resends reached console 1";
  EXPECT_EQ(destroyed, made - 12);
}

TEST_F(ReliableDeliveryTest, TheReceiverCountsSequencedMessagesAndTheBitsOfTheirNumbers) {
  Queue(kSequencedClass, 1);
  Queue(kSequencedClass, 2);
  Frame();
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Stats(1, 0).first[39].get(), 2u);
  EXPECT_EQ(Stats(1, 0).first[40].get(), 8u);  // four bits each
}

TEST_F(ReliableDeliveryTest, TwoUnreliableMessagesMakeOneDatagramOfTwoPlusNineteenBytes) {
  const uint32_t counter = Connection(network_->console(0).base(), link_).datagram_counter;
  // Each message's secondary data is written, then it is told it was sent
  // (the fixture's classes hold one routine in both slots).
  std::vector<uint32_t> told;
  const uint8_t* sender = network_->console(0).base();
  Double(slots::PlayerEventSendB, [&](PPCContext& c, uint8_t* b) {
    if (b == sender) told.push_back(c.r3.u32);
    c.r3.u64 = 0;
  });
  const uint32_t first = Queue(kDataClass, 1, false, 100);
  const uint32_t second = Queue(kDataClass, 2, false, 50);
  Frame();
  EXPECT_EQ(told, (std::vector<uint32_t>{first, first, second, second}));
  const auto wire = Wire();
  ASSERT_EQ(wire.size(), 1u);
  EXPECT_EQ(wire[0].size(), 21u);
  EXPECT_EQ(wire[0][0], 0x00);
  EXPECT_EQ(wire[0][1], 19);
  EXPECT_EQ(Connection(network_->console(0).base(), link_).datagram_counter.get(), counter);
  EXPECT_EQ(Connection(network_->console(0).base(), link_).send_queue.count.get(), 0u);
  EXPECT_EQ(Received().size(), 2u);
}

TEST_F(ReliableDeliveryTest, DatagramNumberFollowsTheFirstReliableMessage) {
  Queue(kDataClass, 1, true, 100);
  Queue(kDataClass, 2, false, 50);
  Frame();
  const auto wire = Wire();
  ASSERT_EQ(wire.size(), 1u);
  EXPECT_EQ(wire[0][1], (100 + 40 + 50 + 7) / 8);
  // The class-0 message starts at bit 100 of the game data: its id, then number 0.
  EXPECT_EQ((wire[0][2 + 12] >> 4) | ((wire[0][2 + 13] & 0x0F) << 4), 0);
  const ConnectionRecord& a = Connection(network_->console(0).base(), link_);
  EXPECT_EQ(a.datagram_counter.get(), 1u);
  ASSERT_EQ(a.resend_list.count.get(), 1u);
  const auto& d = View<NetDeliveryRecord>(network_->console(0).base(),
                                          View<NetMessage>(network_->console(0).base(), a.resend_list.first).delivery);
  EXPECT_EQ(d.send_count.get(), 1);
  EXPECT_EQ(d.next_send.get(), static_cast<int32_t>((now_us_ - netconsoles::kStartUs) / 1000 + 300));
}

TEST_F(ReliableDeliveryTest, MessageThatWouldPassTheDatagramGoesInTheNext) {
  Queue(kDataClass, 1, false, 100);
  Queue(kDataClass, 2, false, 8089);
  Frame();
  const auto wire = Wire();
  ASSERT_EQ(wire.size(), 2u);
  EXPECT_EQ(wire[0].size(), 2u + 13);
  EXPECT_EQ(wire[1].size(), 2u + 1012);
  EXPECT_EQ(Received().size(), 2u);
}

TEST_F(ReliableDeliveryTest, ASequencedMessageThatWaitsForTheNextDatagramGivesItsNumberBack) {
  // 100 + 4 bits fill the first datagram far enough that the 8,080 + 4 of
  // the second do not fit; the second datagram then takes it and the third.
  Queue(kSequencedClass, 1, false, 100);
  Queue(kSequencedClass, 2, false, 8080);
  Queue(kSequencedClass, 3, false, 48);
  Frame();
  const auto wire = Wire();
  ASSERT_EQ(wire.size(), 2u);
  EXPECT_EQ(wire[0].size(), 2u + 13);
  EXPECT_EQ(wire[1].size(), 2u + (8084 + 52 + 7) / 8);
  EXPECT_EQ(Connection(network_->console(0).base(), link_).send_queue.count.get(), 0u);
  EXPECT_EQ(Received(), (std::vector<uint16_t>{1, 2, 3})) << "the third takes the number after the second's";
  EXPECT_EQ(Stats(1, 0).first[32].get(), 0u) << "no number arrives twice";
}

TEST_F(ReliableDeliveryTest, AClassCountsItsMessagesGameBitsApartFromItsSecondaryBits) {
  Queue(kDataClass, 1, false, 100);
  Queue(kDataClass, 2, false, 50);
  Frame();
  const auto& block = View<StatsBlock>(network_->console(0).base(), Transport(network_->console(0).base()).class_stats + kDataClass * 4416);
  EXPECT_EQ(block.first[15].get(), 2u);
  EXPECT_EQ(block.first[2].get(), 100u + 50u) << "the payloads, without the class ids";
  EXPECT_EQ(block.first[3].get(), 0u) << "no secondary data";
  // The receiver counts the bits it read of each, their whole wire form.
  uint8_t* b1 = network_->console(1).base();
  const auto& read = View<StatsBlock>(b1, Transport(b1).class_stats + kDataClass * 4416);
  EXPECT_EQ(read.first[21].get(), 100u + 50u);
  EXPECT_EQ(read.second[21].get(), 0u);
}

TEST_F(ReliableDeliveryTest, EachKindOfDatagramTakesAWholeKilobyteAndNoBitMore) {
  // A link's datagram spends two bytes on the length of its game data; the
  // broadcast connection's carries nothing but game data.
  PeerMachine& a = network_->console(0);
  const int32_t broadcast = a.Call(slots::OpenBroadcastSocket).s32();
  ASSERT_GE(broadcast, 0);
  // The game's bytes of each datagram sent to that port.
  auto sizes = [&](uint16_t port) {
    std::vector<size_t> out;
    for (const auto& d : network_->sent(0)) {
      if (d.to_port != network_->port_base() + port || netlib::LooksLikeGreeting(d.bytes)) continue;
      out.push_back(port == kBroadcastPort ? d.bytes.size() - netlib::kTrailerSize
                                           : d.bytes.size() - netlib::kEnvelopeHeaderSize);
    }
    return out;
  };
  struct Case {
    int32_t connection;
    uint16_t port;
    uint32_t fitting_bits;
  };
  for (const Case& k : {Case{link_, kDatagramPort, 8192 - 16}, Case{broadcast, kBroadcastPort, 8192}}) {
    Queue(kDataClass, 1, false, k.fitting_bits, k.connection);
    Frame();
    EXPECT_EQ(sizes(k.port), (std::vector<size_t>{1024})) << k.port;
    LogCapture log;
    Queue(kDataClass, 2, false, k.fitting_bits + 1, k.connection);
    Frame();
    EXPECT_EQ(sizes(k.port), (std::vector<size_t>{1024})) << k.port;
    EXPECT_TRUE(log.Contains("larger than a datagram")) << k.port;
    EXPECT_EQ(Connection(a.base(), k.connection).send_queue.count.get(), 0u) << k.port;
  }
}

TEST_F(ReliableDeliveryTest, MessageLargerThanAnyDatagramIsDroppedWithALogLine) {
  LogCapture log;
  Queue(kDataClass, 1, true, 9000);
  Queue(kDataClass, 2, false);
  Frame();
  EXPECT_TRUE(log.Contains("larger than a datagram"));
  EXPECT_EQ(Wire().size(), 1u);
  EXPECT_EQ(Received(), (std::vector<uint16_t>{2}));
}

TEST_F(ReliableDeliveryTest, ReceivedDatagramsAreCheckedAgainstWhatArrived) {
  Queue(kDataClass, 1, false);
  Frame();  // console 1 takes console 0 as a peer
  const int32_t peer = 0;
  PeerMachine& b = network_->console(1);
  const uint32_t dropped = Stats(1, 0).first[25].get();
  Forge({0x00, 0x09, 0x28, 0x05, 0x00});  // counts 9 game bytes, 3 arrived
  std::vector<uint8_t> exactly(1024, 0);
  Forge(exactly);  // no game data and 1,022 bytes behind it: read whole
  std::vector<uint8_t> too_big(1025, 0);
  Forge(too_big);
  Forge({});  // no game bytes at all: neither read nor dropped
  b.Call(slots::ReceivePump);
  EXPECT_EQ(Stats(1, 0).first[25].get(), dropped + 2);
  EXPECT_EQ(Stats(1, peer).first[19].get(), 2u);  // the first datagram and the 1,024-byte one
}

TEST_F(ReliableDeliveryTest, ReadShortOfBitsEndsTheDatagramAndKeepsWhatCameBefore) {
  Queue(kDataClass, 1, false);
  Frame();
  // One whole message (class 40, payload 7, no extra bits), then one cut after its id.
  Forge({0x00, 0x06, 40, 0x07, 0x00, 0x00, 0x00, 40});
  network_->console(1).Call(slots::ReceivePump);
  std::vector<uint16_t> got = Received();
  EXPECT_EQ(got, (std::vector<uint16_t>{1, 7}));
}

TEST_F(ReliableDeliveryTest, TheErrorHookHearsOfAWholeDatagramButNotOfOneARefusedMessageEnded) {
  CallRecorder& hook = Double(0x8215F728u);
  Transport(network_->console(1).base()).error_hook = 0x8215F728u;
  Queue(kDataClass, 1, false);
  Frame();
  ASSERT_EQ(hook.count(), 1u);
  EXPECT_EQ(hook.last().r[0], static_cast<uint32_t>(link_));
  EXPECT_EQ(hook.last().r[1], kDataClass) << "the class of the datagram's last message";
  Forge({0x00, 0x06, 40, 0x07, 0x00, 0x00, 0x00, 40});
  network_->console(1).Call(slots::ReceivePump);
  EXPECT_EQ(Received(), (std::vector<uint16_t>{1, 7}));
  EXPECT_EQ(hook.count(), 1u) << "a refused message ends the datagram unheard";
}

TEST_F(ReliableDeliveryTest, NewSenderWhileNotListeningMakesNoRecord) {
  PeerMachine& b = network_->console(1);
  Store32(b.base(), kListeningWord, 0);
  Queue(kDataClass, 1, false);
  Frame();
  EXPECT_EQ(Stats(1, 0).first[25].get(), 1u);
  EXPECT_EQ(Connection(b.base(), 0).in_use.get(), 0u);
}

TEST_F(ReliableDeliveryTest, NewSenderWithEveryRecordTakenIsCountedAsFindingNoRecord) {
  PeerMachine& b = network_->console(1);
  const int32_t records = static_cast<int32_t>(Transport(b.base()).record_count.get());
  for (int32_t i = 0; i < records; ++i) ASSERT_EQ(b.Call(slots::ConnectionOpen).s32(), i);
  Queue(kDataClass, 1, false);
  Frame();
  EXPECT_TRUE(Received().empty());
  const StatsBlock& counted = Stats(1, 0);
  EXPECT_EQ(counted.first[26].get(), 1u);
  EXPECT_EQ(counted.first[25].get(), 0u);  // not one of the sender-side drops
  EXPECT_EQ(counted.first[27].get(), 0u);  // nor refused by the accept hook
}

TEST_F(ReliableDeliveryTest, ADueResendIsDroppedOnlyPastItsDeadlineAndWhenItsClassAgrees) {
  PeerMachine& a = network_->console(0);
  Frame();  // the clock running; console 1 hears nothing more from here on
  const uint32_t now = a.Call(slots::NetTimeElapsedMs).u32();
  const uint32_t resend = ConnectionAddress(a.base(), link_) + uint32_t{offsetof(ConnectionRecord, resend_list)};
  enum Outcome { kWaits, kResent, kDropped };
  struct Case {
    int32_t due_in, deadline_in;  // ms from now; kNone: no deadline, kZero: network time 0
    bool class_agrees;
    Outcome outcome;
  };
  constexpr int32_t kNone = 1 << 30, kZero = -(1 << 30);
  const Case cases[] = {
      {1, 0, true, kWaits},    {0, 0, true, kDropped},      {0, -1, true, kDropped}, {0, kZero, true, kDropped},
      {0, 0, false, kResent},  {0, 1, true, kResent},       {-5, kNone, true, kResent},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "due in " << k.due_in << ", deadline in " << k.deadline_in);
    Store32(a.base(), kTable + 4 * kMessageOpOnExpired,
            (k.class_agrees ? slots::NetEventSendB : slots::PlayerEventSendB).guest_address());
    const uint32_t m = Queue(kDataClass, 5);
    a.Call(slots::NetSendEngine, {static_cast<uint32_t>(link_)});
    ASSERT_EQ(Load32(a.base(), resend), m);
    auto& d = View<NetDeliveryRecord>(a.base(), View<NetMessage>(a.base(), m).delivery);
    d.next_send = static_cast<int32_t>(now) + k.due_in;
    d.deadline = k.deadline_in == kNone ? -1 : k.deadline_in == kZero ? 0 : static_cast<int32_t>(now) + k.deadline_in;
    const uint32_t datagrams = Stats(0, link_).first[0].get();
    a.Call(slots::NetSendEngine, {static_cast<uint32_t>(link_)});
    const ConnectionRecord& r = Connection(a.base(), link_);
    EXPECT_EQ(r.send_queue.count.get(), 0u);
    EXPECT_EQ(r.resend_list.count.get(), k.outcome == kDropped ? 0u : 1u);
    EXPECT_EQ(Stats(0, link_).first[0].get(), datagrams + (k.outcome == kResent ? 1u : 0u));
    if (k.outcome != kDropped) {
      EXPECT_EQ(d.send_count.get(), k.outcome == kResent ? 2 : 1);
      a.Call(slots::OrderedQueueRemove, {resend, m});
    }
  }
}

TEST_F(ReliableDeliveryTest, AReliableMessageWithoutADatagramNumberWaitsAndTheUnreliableOneBehindItGoes) {
  PeerMachine& a = network_->console(0);
  const ConnectionRecord& r = Connection(a.base(), link_);
  // No maker at all, and one that makes no message.
  const uint32_t makers[] = {0, slots::PlayerEventSendB.guest_address()};
  std::vector<uint16_t> arrived;
  uint32_t counter = 0;
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(makers[i]);
    Transport(a.base()).value_maker_a = makers[i];
    const uint16_t reliable = static_cast<uint16_t>(10 + i), unreliable = static_cast<uint16_t>(20 + i);
    Queue(kDataClass, reliable);
    Queue(kDataClass, unreliable, false);
    Frame();
    arrived.push_back(unreliable);
    EXPECT_EQ(Received(), arrived);
    EXPECT_EQ(r.send_queue.count.get(), 1u) << "the reliable message stays queued";
    EXPECT_EQ(r.resend_list.count.get(), 0u);
    EXPECT_EQ(r.datagram_counter.get(), counter);
    Transport(a.base()).value_maker_a = slots::TransportValueMessageMakeA.guest_address();
    Frame();
    arrived.push_back(reliable);
    EXPECT_EQ(Received(), arrived);
    EXPECT_EQ(r.send_queue.count.get(), 0u);
    EXPECT_EQ(r.datagram_counter.get(), ++counter);
    for (int f = 0; f < 3; ++f) Frame();  // acknowledged
    EXPECT_EQ(r.resend_list.count.get(), 0u);
  }
}

// A reliable message waiting for its number at the head of the queue is not
// the one too big for a datagram behind it: it stays, and goes once a number
// comes; the big one is dropped once it is first.
TEST_F(ReliableDeliveryTest, AMessageWaitingForItsNumberIsNotDroppedForATooBigOneBehindIt) {
  PeerMachine& a = network_->console(0);
  const ConnectionRecord& r = Connection(a.base(), link_);
  Transport(a.base()).value_maker_a = 0;
  Queue(kDataClass, 7);
  Queue(kDataClass, 8, false, 9000);
  Frame();
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(r.send_queue.count.get(), 2u) << "both wait";
  Transport(a.base()).value_maker_a = slots::TransportValueMessageMakeA.guest_address();
  Frame();
  EXPECT_EQ(Received(), (std::vector<uint16_t>{7}));
  EXPECT_EQ(r.send_queue.count.get(), 0u);
}

TEST_F(ReliableDeliveryTest, TheDatagramNumberMustFitBesideTheReliableMessageOrBothGoInTheNext) {
  // 100 bits of an unreliable message, the reliable one's and the number's
  // 40: up to 8,176 bits of game data fit beside the two-byte length.
  struct Case {
    uint32_t reliable_bits;
    std::vector<size_t> sizes;
  };
  const Case cases[] = {{8036, {1024}}, {8037, {2 + 13, 2 + (8037 + 40 + 7) / 8}}};
  const ConnectionRecord& r = Connection(network_->console(0).base(), link_);
  uint32_t counter = r.datagram_counter;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reliable_bits);
    const size_t before = Wire().size();
    Queue(kDataClass, 1, false, 100);
    Queue(kDataClass, 2, true, k.reliable_bits);
    Frame();
    const auto wire = Wire();
    std::vector<size_t> sizes;
    for (size_t i = before; i < wire.size(); ++i) sizes.push_back(wire[i].size());
    EXPECT_EQ(sizes, k.sizes);
    EXPECT_EQ(r.send_queue.count.get(), 0u);
    EXPECT_EQ(r.datagram_counter.get(), ++counter) << "one number, for the datagram that carried the reliable message";
  }
}

TEST_F(ReliableDeliveryTest, AReliableMessageThatFitsADatagramOnlyWithoutItsNumberIsDroppedAndHoldsNothingBack) {
  // 8,150 bits and the number's 40 pass the 8,176 of an empty datagram.
  LogCapture log;
  Queue(kDataClass, 1, true, 8150);
  Queue(kDataClass, 2, false);
  Frame();
  EXPECT_TRUE(log.Contains("larger than a datagram"));
  EXPECT_EQ(Received(), (std::vector<uint16_t>{2}));
  const ConnectionRecord& r = Connection(network_->console(0).base(), link_);
  EXPECT_EQ(r.send_queue.count.get(), 0u);
  EXPECT_EQ(r.resend_list.count.get(), 0u);
  EXPECT_EQ(r.datagram_counter.get(), 0u) << "the number it was offered is not spent";
}

TEST_F(ReliableDeliveryTest, UnreliableSequencedMessagesPastTheQuarterWindowAreDropped) {
  for (uint16_t i = 0; i < 6; ++i) Queue(kSequencedClass, i, false);
  Frame();
  const ConnectionRecord& r = Connection(network_->console(0).base(), link_);
  EXPECT_EQ(Received(), (std::vector<uint16_t>{0, 1, 2, 3}));
  EXPECT_EQ(Stats(0, link_).first[34].get(), 2u);
  EXPECT_EQ(r.send_queue.count.get(), 0u);
  EXPECT_EQ(r.resend_list.count.get(), 0u) << "only reliable messages wait for a number";
}

TEST_F(ReliableDeliveryTest, AFillerTakesTheLastByteOnlyWhenItsMinimumIsLeftInIt) {
  // The filler here is a class-0 message (40 bits) so that its being written
  // shows in the datagram's length.
  PeerMachine& a = network_->console(0);
  struct Case {
    uint32_t bits, maker, min_bits;
    size_t size;
  };
  const uint32_t filler = slots::NetMultiplayerFlagGet.guest_address(), none = slots::PlayerEventSendB.guest_address();
  const Case cases[] = {
      {100, filler, 4, 2 + (100 + 40 + 7) / 8},  // 4 bits left in the last byte
      {100, filler, 5, 2 + 13},
      {104, filler, 0, 2 + 13},  // the game data ends on a byte
      {100, none, 4, 2 + 13},    // the maker made none
      {100, 0, 0, 2 + 13},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.bits << " bits, minimum " << k.min_bits << ", maker " << k.maker);
    a.Call(slots::TransportFillerMakerSet, {k.maker, k.min_bits});
    const size_t before = Wire().size();
    Queue(kDataClass, 1, false, k.bits);
    a.Call(slots::NetSendEngine, {static_cast<uint32_t>(link_)});
    const auto wire = Wire();
    ASSERT_EQ(wire.size(), before + 1);
    EXPECT_EQ(wire.back().size(), k.size);
    EXPECT_EQ(wire.back()[1], 13) << "the game data's length leaves the filler out";
  }
}

TEST_F(ReliableDeliveryTest, AFailedSendIsCountedUnderItsCauseAndNotAsSent) {
  // 100 game bits: 13 bytes of payload, 3 of fill to a whole 8, 4 bits of
  // padding.
  PeerMachine& a = network_->console(0);
  ConnectionRecord& r = Connection(a.base(), link_);
  struct Case {
    const char* what;
    uint32_t address;
    uint16_t port;
    uint32_t first;
  };
  const uint32_t address = r.address.address;
  const uint16_t port = r.address.port;
  const Case cases[] = {
      {"sent", address, port, 0}, {"an unknown host", 0x0A0B0C0D, port, 5}, {"a port past the last", address, 0xFFFF, 10}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    r.address.address = k.address;
    r.address.port = k.port;
    std::vector<uint32_t> before;
    for (uint32_t s = 0; s < 43; ++s) before.push_back(Stats(0, link_).first[s].get());
    Queue(kDataClass, 1, false, 100);
    a.Call(slots::NetSendEngine, {static_cast<uint32_t>(link_)});
    const uint32_t counted[5] = {1, 16, 100, 0, 3 * 8 + 4};
    for (uint32_t s : {0u, 5u, 10u})
      for (uint32_t n = 0; n < 5; ++n)
        EXPECT_EQ(Stats(0, link_).first[s + n].get() - before[s + n], s == k.first ? counted[n] : 0u) << s + n;
    EXPECT_EQ(Stats(0, link_).first[42].get() - before[42], k.first == 0 ? 13u : 0u);
    EXPECT_EQ(Stats(0, link_).first[41].get(), 13u) << "the largest payload sent";
  }
  r.address.address = address;
  r.address.port = port;
}

}  // namespace
}  // namespace tb::test
