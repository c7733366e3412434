#include "net_transport/property_messages.h"
#include "transport_bench.h"

namespace tb::test {
namespace {

class SequenceWindowsTest : public TransportBench {
 protected:
  void SetUp() override {
    TransportBench::SetUp();
    rex::ClearDouble(slots::SequenceWindowsCreate);  // the real windows here
    Call(slots::MessageClassSet, {80, 0, 4, 0});
    Call(slots::MessageClassSet, {64, 0, 8, 0});
    table_ = Call(slots::SequenceWindowsCreate).u32();
    Call(slots::ReceiveConnectionSet, {0});
    Open();
  }
  uint32_t Window(uint32_t k) { return ReadU32(table_ + 4 * k); }
  uint32_t Check(uint32_t k, uint32_t s) { return Call(slots::SequenceReceiveCheck, {table_, k, s}).u32(); }
  uint32_t Allowed(uint32_t s) { return Call(slots::SequenceSendAllowed, {table_, 80, s}).u32(); }
  uint32_t table_ = 0;
};

TEST_F(SequenceWindowsTest, FreshWindowAwaitsTheFirstQuarter) {
  EXPECT_EQ(ReadU32(table_ + 4 * 5), 0u);  // an unsequenced class has no window
  const uint32_t w = Window(80);
  EXPECT_EQ(ReadU32(w + 4), 15u);   // acknowledged
  EXPECT_EQ(ReadU32(w + 12), 15u);  // highest received
  EXPECT_EQ(ReadU8(w + 16), 0xF0);
  EXPECT_EQ(ReadU8(w + 17), 0xFF);
  EXPECT_EQ(Block().class_tables_in_use.get(), 1u);
}

TEST_F(SequenceWindowsTest, DuplicatesAreDroppedAndTheWindowMovesWithoutCountingOldBits) {
  EXPECT_EQ(Check(80, 8), 0u);
  EXPECT_EQ(Stats(0).first[32].get(), 1u);
  EXPECT_EQ(Check(80, 3), 1u);
  EXPECT_EQ(ReadU32(Window(80) + 12), 3u);
  EXPECT_EQ(ReadU8(Window(80) + 16), 0x08);  // bits 4..7 cleared, 3 taken
  EXPECT_EQ(Stats(0).first[31].get(), 0u);
  EXPECT_EQ(Check(80, 3), 0u);
  EXPECT_EQ(Stats(0).first[32].get(), 2u);
  const auto& class_block = View<StatsBlock>(base(), Block().class_stats + 80 * 4416);
  EXPECT_EQ(class_block.first[32].get(), 2u);
}

TEST_F(SequenceWindowsTest, NumbersOutsideTheWindowAndLostNumbersAreCounted) {
  for (uint32_t s : {63u, 127u, 191u}) EXPECT_EQ(Check(64, s), 1u) << s;
  EXPECT_EQ(Check(64, 10), 0u);
  EXPECT_EQ(Stats(0).first[33].get(), 1u);
  EXPECT_EQ(Check(64, 255), 1u);
  EXPECT_EQ(Stats(0).first[31].get(), 63u);  // 0..62 never came
}

TEST_F(SequenceWindowsTest, SenderHandsOutAQuarterPastTheAcknowledgedNumber) {
  Call(slots::SequenceOldestRecalc, {table_, ListAt(0, offsetof(ConnectionRecord, send_queue)),
                                     ListAt(0, offsetof(ConnectionRecord, resend_list))});
  for (uint32_t s : {0u, 1u, 2u, 3u}) EXPECT_EQ(Allowed(s), 1u) << s;
  EXPECT_EQ(Allowed(4), 0u);
  for (int i = 0; i < 3; ++i) Call(slots::SequenceNextAdvance, {table_, 80});
  Call(slots::SequenceAckApply, {table_, 80, 2});
  EXPECT_EQ(Call(slots::SequenceAckedGet, {table_, 80}).u32(), 2u);
  Call(slots::SequenceAckApply, {table_, 80, 9});  // outside (acknowledged, next): nothing
  EXPECT_EQ(Call(slots::SequenceAckedGet, {table_, 80}).u32(), 2u);
  EXPECT_EQ(Allowed(4), 1u);
}

TEST_F(SequenceWindowsTest, AnAcknowledgementIsTakenOnlyBetweenTheAcknowledgedAndTheNextNumber) {
  for (int i = 0; i < 3; ++i) Call(slots::SequenceNextAdvance, {table_, 80});  // next 3, acknowledged 15
  struct Case {
    uint32_t s, acknowledged;
  };
  for (const Case& c : {Case{15, 15}, Case{3, 15}, Case{2, 2}, Case{3, 2}, Case{1, 2}}) {
    Call(slots::SequenceAckApply, {table_, 80, c.s});
    EXPECT_EQ(Call(slots::SequenceAckedGet, {table_, 80}).u32(), c.acknowledged) << c.s;
  }
}

TEST_F(SequenceWindowsTest, WindowsThatFindNoMemoryAreNoneAndWriteNothing) {
  Block().class_tables_in_use = 0;
  Double(slots::TransportAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  InstallFunctionTable();
  EXPECT_EQ(Call(slots::SequenceWindowsCreate).u32(), 0u);
  EXPECT_EQ(Block().class_tables_in_use.get(), 0u);
  for (uint32_t a = 0; a < 0x800; a += 4) ASSERT_EQ(ReadU32(a), 0u) << "guest address " << a;
}

TEST_F(SequenceWindowsTest, ANumberPastTheClassesSpaceOrOfAClassWithoutAWindowIsOutside) {
  struct Case {
    uint32_t k, s;
    uint32_t duplicates, outside;
  };
  // Fresh, 15 is the last number received: the top of the space is a duplicate.
  // Class 7 is given a width after the table was made, so it has no window.
  Call(slots::MessageClassSet, {7, 0, 4, 0});
  for (const Case& c : {Case{80, 15, 1, 0}, Case{80, 16, 0, 1}, Case{64, 256, 0, 1}, Case{5, 0, 0, 1}, Case{7, 1, 0, 1}}) {
    const uint32_t duplicates = Stats(0).first[32].get(), outside = Stats(0).first[33].get();
    EXPECT_EQ(Check(c.k, c.s), 0u) << c.k << " " << c.s;
    EXPECT_EQ(Stats(0).first[32].get() - duplicates, c.duplicates) << c.k << " " << c.s;
    EXPECT_EQ(Stats(0).first[33].get() - outside, c.outside) << c.k << " " << c.s;
  }
  EXPECT_EQ(ReadU32(Window(80) + 12), 15u) << "nothing taken";
}

TEST_F(SequenceWindowsTest, TheWindowsFieldsReadAndSetOneByOne) {
  for (auto [k, space] : {std::pair{80u, 16u}, std::pair{64u, 256u}, std::pair{5u, 1u}})
    EXPECT_EQ(Call(slots::ClassSequenceSpace, {k}).u32(), space) << k;
  EXPECT_EQ(Check(80, 2), 1u);
  EXPECT_EQ(Call(slots::SequenceReceivedHighGet, {table_, 80}).u32(), 2u);
  EXPECT_EQ(Call(slots::SequenceReceivedTest, {table_, 80, 2}).u32(), 1u);
  EXPECT_EQ(Call(slots::SequenceReceivedTest, {table_, 80, 1}).u32(), 0u) << "not yet arrived";
  EXPECT_EQ(Call(slots::SequenceReceivedTest, {table_, 80, 9}).u32(), 1u) << "still from the previous turn";
  for (int i = 0; i < 2; ++i) Call(slots::SequenceNextAdvance, {table_, 80});
  Call(slots::SequenceOldestRecalc, {table_, ListAt(0, offsetof(ConnectionRecord, send_queue)),
                                     ListAt(0, offsetof(ConnectionRecord, resend_list))});
  EXPECT_EQ(Call(slots::SequenceOldestGet, {table_, 80}).u32(), 2u) << "nothing outstanding: the next number";
  // A sequenced message of the class still in the queue holds the oldest number at its own.
  Double(slots::PropertyValueMessageClassId, [](PPCContext& c, uint8_t*) { c.r3.u64 = 80; });
  WriteU32(kClassTable + 4 * kMessageOpClassId, slots::PropertyValueMessageClassId.guest_address());
  const uint32_t queued = Message(0);
  View<NetMessage>(base(), queued).sequenced = 1;
  View<NetMessage>(base(), queued).sequence = 1;
  Call(slots::OrderedQueueInsert, {ListAt(0, offsetof(ConnectionRecord, send_queue)), queued});
  Call(slots::SequenceOldestRecalc, {table_, ListAt(0, offsetof(ConnectionRecord, send_queue)),
                                     ListAt(0, offsetof(ConnectionRecord, resend_list))});
  EXPECT_EQ(Call(slots::SequenceOldestGet, {table_, 80}).u32(), 1u);
  Call(slots::SequenceAckedSet, {table_, 80, 7});
  EXPECT_EQ(Call(slots::SequenceAckedGet, {table_, 80}).u32(), 7u);
  EXPECT_EQ(ReadU32(Window(64) + 4), 255u) << "another class's window untouched";
}

class MessageBaseTest : public TransportBench {};

TEST_F(MessageBaseTest, QueueOrdersByKeyAndEqualKeysKeepTheirOrder) {
  const int32_t i = Open();
  // The fixture's on-queued operation sets the key to the time: queue at 10, 5, 10.
  std::vector<uint32_t> m;
  for (uint32_t n = 0; n < 3; ++n) m.push_back(Message(n));
  const uint64_t times[] = {10000, 5000, 10000};
  for (uint32_t n = 0; n < 3; ++n) {
    SetTime(5000000 + times[n]);
    Call(slots::NetMessageQueue, {m[n], static_cast<uint32_t>(i)});
  }
  EXPECT_EQ(ListOf(ListAt(i, offsetof(ConnectionRecord, send_queue))), (std::vector<uint32_t>{m[1], m[0], m[2]}));
  EXPECT_EQ(View<NetMessage>(base(), m[0]).connection.get(), i);
}

// The base class's release: the class word back to the base's, the sequence
// fields cleared, the delivery record freed, the message off its list.
TEST_F(MessageBaseTest, AReleasedMessageKeepsNoSequenceDeliveryOrList) {
  rex::ClearDouble(slots::NetMessageRelease);
  auto& freed = Double(slots::TransportFree);
  const int32_t i = Open();
  const uint32_t m = Message(0);
  Call(slots::NetMessageSetDelivery, {m, 300, 0xFFFFFFFF});
  const uint32_t delivery = View<NetMessage>(base(), m).delivery;
  ASSERT_NE(delivery, 0u);
  Call(slots::OrderedQueueInsert, {ListAt(i, offsetof(ConnectionRecord, send_queue)), m});
  View<NetMessage>(base(), m).sequenced = 1;
  View<NetMessage>(base(), m).sequence = 5;
  Call(slots::NetMessageRelease, {m});
  const NetMessage& r = View<NetMessage>(base(), m);
  EXPECT_EQ(r.class_word.get(), kMessageBaseClass);
  EXPECT_EQ(r.sequenced, 0);
  EXPECT_EQ(r.sequence.get(), 0u);
  EXPECT_EQ(r.delivery.get(), 0u);
  ASSERT_EQ(freed.count(), 1u);
  EXPECT_EQ(freed.last().r[0], delivery);
  EXPECT_EQ(ListOf(ListAt(i, offsetof(ConnectionRecord, send_queue))), (std::vector<uint32_t>{}));
}

TEST_F(MessageBaseTest, DatagramRingKeepsTheLastTwenty) {
  const uint32_t m = Message(0);
  Call(slots::NetMessageSetDelivery, {m, 300, 0xFFFFFFFF});
  const auto& d = View<NetDeliveryRecord>(base(), View<NetMessage>(base(), m).delivery);
  EXPECT_EQ(d.resend_interval.get(), 300);
  EXPECT_EQ(d.next_send.get(), -1);
  EXPECT_EQ(Call(slots::NetMessageIsReliable, {m}).u32(), 1u);
  for (uint32_t n = 1; n <= 25; ++n) Call(slots::DeliveryDatagramRecord, {m, n});
  EXPECT_EQ(Call(slots::DeliveryDatagramFind, {m, 5}).u32(), 0u);
  EXPECT_EQ(Call(slots::DeliveryDatagramFind, {m, 6}).u32(), 1u);
  EXPECT_EQ(Call(slots::DeliveryDatagramFind, {m, 25}).u32(), 1u);
  EXPECT_EQ(Call(slots::NetMessageIsReliable, {Message(1)}).u32(), 0u);
}

TEST_F(MessageBaseTest, ARingWithNoNumberYetOrNoDeliveryRecordFindsNone) {
  const uint32_t bare = Message(0);
  EXPECT_EQ(Call(slots::DeliveryDatagramFind, {bare, 0}).u32(), 0u);
  EXPECT_EQ(Call(slots::DeliveryResendIntervalGet, {bare}).s32(), 0);
  const uint32_t m = Message(1);
  Call(slots::NetMessageSetDelivery, {m, 250, 0xFFFFFFFF});
  EXPECT_EQ(Call(slots::DeliveryResendIntervalGet, {m}).s32(), 250);
  EXPECT_EQ(Call(slots::DeliveryDatagramFind, {m, 0}).u32(), 0u) << "nothing recorded: not even number 0";
  Call(slots::DeliveryDatagramRecord, {m, 0});
  EXPECT_EQ(Call(slots::DeliveryDatagramFind, {m, 0}).u32(), 1u);
  EXPECT_EQ(Call(slots::DeliveryDatagramFind, {m, 1}).u32(), 0u);
}

// Each reliable message's next send is its class's resend delay away; the
// longest delay of each minute is logged once the minute is over.
TEST_F(MessageBaseTest, TheLongestResendDelayOfAMinuteIsLoggedOnceItIsOver) {
  WriteU32(kClassTable + 4 * kMessageOpResendInterval, rex::GuestRoutineAddress(slots::DeliveryResendIntervalGet));
  InstallFunctionTable();
  LogCapture log;
  auto lines = [&] {
    std::vector<std::string> out;
    for (const std::string& l : log.lines())
      if (l.find("longest resend delay") != std::string::npos) out.push_back(l.substr(l.rfind('|') + 1));
    return out;
  };
  uint32_t n = 0;
  auto schedule = [&](int32_t interval, int32_t now) {
    const uint32_t m = Message(n++);
    Call(slots::NetMessageSetDelivery, {m, static_cast<uint32_t>(interval), 0xFFFFFFFF});
    Call(slots::DeliveryScheduleNext, {m, static_cast<uint32_t>(now)});
    EXPECT_EQ(View<NetDeliveryRecord>(base(), View<NetMessage>(base(), m).delivery).next_send.get(), now + interval);
  };
  schedule(300, 1000);
  schedule(700, 30000);
  schedule(200, 60999);
  EXPECT_TRUE(lines().empty()) << "the minute is not over";
  schedule(250, 61000);
  EXPECT_EQ(lines(), (std::vector<std::string>{"TBLINK the longest resend delay of the last minute: 700 ms"}));
  schedule(100, 121000);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[1], "TBLINK the longest resend delay of the last minute: 250 ms");
}

TEST_F(MessageBaseTest, DispatchNeedsEightBitsAndAClassTheConnectionTakes) {
  constexpr uint32_t kStream = 0x5E002000, kStorage = 0x5E003000;
  auto& made = Double(slots::TransportValueMessageMakeA, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x5E004000; });
  Call(slots::MessageClassSet, {93, slots::TransportValueMessageMakeA.guest_address(), 0, 0});
  Call(slots::MessageClassSet, {3, slots::TransportValueMessageMakeA.guest_address(), 0, 1});
  InstallFunctionTable();
  const int32_t vdp = Open();
  const int32_t broadcast = Call(slots::OpenBroadcastSocket).s32();
  auto dispatch = [&](uint32_t id, uint32_t bits, int32_t c) {
    WriteU8(kStorage, static_cast<uint8_t>(id));
    Call(slots::BitStreamInit, {kStream, kStorage, 1});
    View<BitStream>(base(), kStream).capacity = 1;
    View<BitStream>(base(), kStream).bit_offset = 8 - bits;
    if (bits == 8) View<BitStream>(base(), kStream).bit_offset = 0;
    return Call(slots::NetMessageDispatch, {kStream, static_cast<uint32_t>(c)}).u32();
  };
  EXPECT_EQ(dispatch(93, 8, vdp), 0x5E004000u);
  EXPECT_EQ(dispatch(93, 7, vdp), 0u);
  EXPECT_EQ(dispatch(94, 8, vdp), 0u);
  EXPECT_EQ(dispatch(3, 8, broadcast), 0x5E004000u);
  EXPECT_EQ(dispatch(93, 8, broadcast), 0u);  // not a broadcast class
  EXPECT_EQ(made.count(), 2u);
}

TEST_F(MessageBaseTest, RegisteredClassesReachTheTablesUnderTheirIds) {
  constexpr uint32_t kRecords = 0x5E005000, kNames = 0x5E006000;
  WriteString(kNames, "DatagramNumberClass");
  WriteString(kNames + 32, "Seq");
  Call(slots::NetClassRegister, {kRecords, 0, kNames, 0x8215F778, 0, 0});
  Call(slots::NetClassRegister, {kRecords + 24, 80, kNames + 32, 0x8215C0A8, 4, 0});
  Call(slots::NetClassRegister, {kRecords + 48, 3, kNames + 32, 0x8215E600, 0, 1});
  EXPECT_EQ(ReadU32(kClassListHead), kRecords + 48);
  Call(slots::NetClassListInstall);
  EXPECT_EQ(ReadU32(Block().factories + 4 * 80), 0x8215C0A8u);
  EXPECT_EQ(Call(slots::ClassIsSequenced, {80}).u32(), 1u);
  EXPECT_EQ(Call(slots::ClassIsSequenced, {3}).u32(), 0u);
  EXPECT_EQ(ReadU8(Block().broadcast_bytes + 3), 1u);
  EXPECT_EQ(ReadString(Call(slots::MessageClassName, {0}).u32()), "DatagramNum");
}

}  // namespace
}  // namespace tb::test
