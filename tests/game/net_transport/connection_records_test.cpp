/*
 * Exercises the transport's table of 64 connection records through its guest calls: opening and
 * closing them, finding them by address or by walking, and moving messages between each record's
 * send, resend, incoming and received lists. Results are checked in guest memory as well as in
 * return values, because the calls share the transport block, the records and the global
 * statistics. Platform socket calls and allocators are replaced by doubles where a test counts
 * them or makes them fail. The remaining tests cover the class tables made by MessageTableInit and
 * the setters that store hooks and words in the transport block.
 */
#include <cstring>

#include "transport_bench.h"

namespace tb::test {
namespace {

class ConnectionRecordsTest : public TransportBench {
 protected:
  // Every call uses the same scratch word, so an address has to be handed to its guest call before
  // the next one is made.
  uint32_t AddressWord(uint32_t ipv4) {
    WriteU32(0x5E000000, ipv4);
    return 0x5E000000;
  }
  int32_t OpenFor(uint32_t ipv4) { return Call(slots::ConnectionOpenForInAddr, {AddressWord(ipv4)}).s32(); }

  // A socket's set-up as the doubles see it: the blocking mode it is given
  // and the port it is bound to.
  struct SocketSetUp {
    uint32_t mode = 0, port = 0;
    CallRecorder* modes = nullptr;
    CallRecorder* binds = nullptr;
  };
  // The doubles run after this function has returned and write through a reference, so the record
  // they fill is a member of the fixture and not a local.
  SocketSetUp& DoubleSocketSetUp() {
    SocketSetUp& s = socket_set_up_;
    s.modes = &Double(slots::__imp__ioctlsocket, [&s](PPCContext& c, uint8_t* b) {
      // ioctlsocket takes its mode through a pointer in the third argument, so the value is read
      // from guest memory during the call.
      s.mode = rex::Load32(b, c.r5.u32);
      c.r3.u64 = 0;
    });
    s.binds = &Double(slots::__imp__bind, [&s](PPCContext& c, uint8_t* b) {
      s.port = View<GuestSockaddrIn>(b, c.r4.u32).port;
      c.r3.u64 = 0;
    });
    return s;
  }

 private:
  SocketSetUp socket_set_up_;
};

TEST_F(ConnectionRecordsTest, StartUpLeavesSixtyFourFreeRecordsAndZeroedSlots) {
  EXPECT_EQ(Call(slots::ConnectionCount).u32(), 64u);
  for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(Record(i).in_use.get(), 0u);
  const uint32_t slots_at = Block().slots;
  ASSERT_NE(slots_at, 0u);
  // 64 slots of 44 bytes each, looked at a word at a time. Slot 5 therefore begins 220 bytes in,
  // as the address call below confirms.
  for (uint32_t i = 0; i < 64 * 44; i += 4) ASSERT_EQ(ReadU32(slots_at + i), 0u);
  EXPECT_EQ(Call(slots::ConnectionSlotAddr, {5}).u32(), slots_at + 5 * 44);
  EXPECT_EQ(Block().stats_enabled.get(), 1u);
  EXPECT_EQ(Block().history_slot.get(), 0u);
  EXPECT_EQ(Call(slots::FirstActiveConnection).s32(), -1);
}

TEST_F(ConnectionRecordsTest, FailedRecordAllocationLeavesNoRecordsToWalk) {
  // A null table has to bring the count down to 0 with it. Were the count still 64, the open and
  // the walk for an active connection would go through records starting at guest address 0.
  Double(slots::GameAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  LogCapture log;
  Call(slots::TransportInit, {64, 44});
  EXPECT_EQ(Block().records.get(), 0u);
  EXPECT_EQ(Call(slots::ConnectionCount).u32(), 0u);
  EXPECT_EQ(Open(), -1);
  EXPECT_EQ(Call(slots::FirstActiveConnection).s32(), -1);
  Call(slots::NetStatCount, {0, 25, 1});  // counts in the totals only
  EXPECT_EQ(Global().first[25].get(), 1u);
  EXPECT_TRUE(log.Contains("connection records could not be allocated"));
}

TEST_F(ConnectionRecordsTest, ClassTablesTakeAWordOrAByteOfTheTransportsMemoryForEachClass) {
  std::vector<uint32_t> asked;
  // Notes each size but still hands out real memory, so that the set-up runs through to its last
  // request.
  Double(slots::AllocFromPoolZero, [&](PPCContext& c, uint8_t*) {
    asked.push_back(c.r3.u32);
    c.r3.u64 = Alloc(c.r3.u32);
  });
  InstallFunctionTable();
  // 94 classes with class ids 8 bits wide. The first two requests are 376 bytes each and the third
  // is 94.
  Call(slots::MessageTableInit, {94, 8});
  // Factories and sequence widths a word each, broadcast flags a byte, then
  // a statistics block and a name for each class.
  EXPECT_EQ(asked, (std::vector<uint32_t>{94 * 4, 94 * 4, 94, 94 * uint32_t{sizeof(StatsBlock)}, 94 * kClassNameSize}));
  EXPECT_EQ(Block().class_count.get(), 94u);
}

TEST_F(ConnectionRecordsTest, OpenTakesTheLowestFreeRecordAndRefusesTheSixtyFifth) {
  for (int32_t i = 0; i < 64; ++i) ASSERT_EQ(Open(), i);
  EXPECT_EQ(Open(), -1);
  // Makes 5 the one free record, so the next open has a single index it can return.
  Call(slots::ConnectionClose, {5});
  // Addresses the record held before: the open clears them.
  std::memset(Record(5).xnaddr, 0xEE, kXnAddrSize);
  std::memset(Record(5).address.zero, 0xEE, sizeof Record(5).address.zero);
  Record(5).address.address = 0x7F000009;
  EXPECT_EQ(Open(), 5);
  const ConnectionRecord& r = Record(5);
  EXPECT_EQ(r.opened_locally.get(), 1u);
  EXPECT_EQ(r.address_known.get(), 0u);
  EXPECT_EQ(r.address.port.get(), 1000u);
  EXPECT_EQ(r.address.address.get(), 0u);
  EXPECT_EQ(std::vector<uint8_t>(r.xnaddr, r.xnaddr + kXnAddrSize), std::vector<uint8_t>(kXnAddrSize, 0));
  EXPECT_EQ(std::vector<uint8_t>(r.address.zero, r.address.zero + sizeof r.address.zero),
            std::vector<uint8_t>(sizeof r.address.zero, 0));
  EXPECT_NE(r.sequence_windows.get(), 0u);
  // The record's own statistics start afresh with each open, while the totals run on: 64 opens and
  // the reopening make 65. The refused open is not counted.
  EXPECT_EQ(r.stats.first[kStatRecordOpened].get(), 1u);  // cleared at the open, then counted
  EXPECT_EQ(Global().first[kStatRecordOpened].get(), 65u);
  EXPECT_EQ(Global().first[kStatRecordClosed].get(), 1u);
}

TEST_F(ConnectionRecordsTest, FirstOpenMakesTheVdpSocket) {
  auto& sockets = Double(slots::__imp__socket, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x100; });
  SocketSetUp& set_up = DoubleSocketSetUp();
  // References, because the doubles store the mode and the port only once Open runs; copies taken
  // here would stay 0.
  uint32_t& mode = set_up.mode;
  uint32_t& port = set_up.port;
  CallRecorder& modes = *set_up.modes;
  CallRecorder& binds = *set_up.binds;
  Open();
  Open();
  // The second open finds the datagram socket in place, so socket, ioctlsocket and bind each run
  // once for all records.
  ASSERT_EQ(sockets.count(), 1u);
  EXPECT_EQ(sockets.last().r[2], netlib::kProtocolVdp);
  ASSERT_EQ(modes.count(), 1u);
  EXPECT_EQ(modes.last().r[0], 0x100u);
  EXPECT_EQ(modes.last().r[1], netlib::kFionbio);
  EXPECT_EQ(mode, 1u) << "the socket does not block";
  ASSERT_EQ(binds.count(), 1u);
  EXPECT_EQ(binds.last().r[0], 0x100u);
  EXPECT_EQ(port, 1000u);
  EXPECT_EQ(ReadU32(kDatagramSocket), 0x100u);
  EXPECT_EQ(ReadU32(kListeningWord), 0u);  // opening a record does not start listening
}

TEST_F(ConnectionRecordsTest, OpeningForOneAddressTwiceGivesOneRecord) {
  const int32_t i = OpenFor(0x7F000002);
  ASSERT_EQ(i, 0);
  // An address already held by a record gives back that record's index and takes no second one.
  // The next new address then gets 1, which shows that nothing was used up in between.
  EXPECT_EQ(OpenFor(0x7F000002), 0);
  EXPECT_EQ(OpenFor(0x7F000003), 1);
  EXPECT_EQ(Record(0).address.address.get(), 0x7F000002u);
  EXPECT_EQ(Record(0).address_known.get(), 1u);
  EXPECT_EQ(Call(slots::ConnectionIsActive, {0}).u32(), 1u);
  EXPECT_EQ(Call(slots::ConnectionFindByXnAddr, {Call(slots::ConnectionXnAddrGet, {1}).u32()}).s32(), 1);
  EXPECT_EQ(OpenFor(0), -1);  // the library knows no secure address for it
}

TEST_F(ConnectionRecordsTest, ConnectStatusIsAskedOnlyOnceTheAddressIsKnown) {
  // Reads the member at the time of each call, so assigning connect_status_ changes the next
  // answer without a new double.
  auto& asked = Double(slots::__imp__XNetGetConnectStatus, [this](PPCContext& c, uint8_t*) { c.r3.u64 = connect_status_; });
  const int32_t unknown = Open();
  EXPECT_EQ(Call(slots::ConnectionIsConnected, {static_cast<uint32_t>(unknown)}).u32(), 0u);
  EXPECT_EQ(Call(slots::ConnectionIsLost, {static_cast<uint32_t>(unknown)}).u32(), 0u);
  // Both questions were answered with 0 from the record alone. Without an address there is nothing
  // to ask the library about.
  EXPECT_EQ(asked.count(), 0u);
  const uint32_t known = static_cast<uint32_t>(OpenFor(0x7F000009));
  connect_status_ = netlib::kConnectConnected;
  EXPECT_EQ(Call(slots::ConnectionIsConnected, {known}).u32(), 1u);
  EXPECT_EQ(Call(slots::ConnectionIsLost, {known}).u32(), 0u);
  connect_status_ = netlib::kConnectLost;
  EXPECT_EQ(Call(slots::ConnectionIsConnected, {known}).u32(), 0u);
  EXPECT_EQ(Call(slots::ConnectionIsLost, {known}).u32(), 1u);
  connect_status_ = netlib::kConnectPending;
  // A pending connection is neither connected nor lost, so a 0 from one call does not imply a 1
  // from the other. The sum checks both at once.
  EXPECT_EQ(Call(slots::ConnectionIsConnected, {known}).u32() + Call(slots::ConnectionIsLost, {known}).u32(), 0u);
}

TEST_F(ConnectionRecordsTest, AddressSetStoresOnlyWhatTheLibraryResolves) {
  const int32_t i = Open();
  // An address the library cannot resolve leaves the record as it was: still in use, with its
  // address unknown.
  Call(slots::ConnectionAddressSet, {static_cast<uint32_t>(i), AddressWord(0)});
  EXPECT_EQ(Record(i).address_known.get(), 0u);
  Call(slots::ConnectionAddressSet, {static_cast<uint32_t>(i), AddressWord(0x7F000004)});
  EXPECT_EQ(Record(i).address_known.get(), 1u);
  EXPECT_EQ(ReadU32(Call(slots::ConnectionInAddrGet, {static_cast<uint32_t>(i)}).u32()), 0x7F000004u);
  Call(slots::ConnectionInAddrSet, {static_cast<uint32_t>(i), AddressWord(0x7F000005)});
  EXPECT_EQ(Record(i).address.address.get(), 0x7F000005u);
  // Record 7 was not opened. The getters give a null address for a free record, so callers have to
  // test the result before reading through it.
  EXPECT_EQ(Call(slots::ConnectionInAddrGet, {7}).u32(), 0u);
  EXPECT_EQ(Call(slots::ConnectionXnAddrGet, {7}).u32(), 0u);
}

TEST_F(ConnectionRecordsTest, CloseDestroysEveryListedMessageAndForgetsTheAddress) {
  const int32_t i = OpenFor(0x7F000006);
  const uint32_t a = Message(0), b = Message(1), c = Message(2), d = Message(3);
  for (auto [m, offset] : {std::pair{a, offsetof(ConnectionRecord, send_queue)},
                           std::pair{b, offsetof(ConnectionRecord, resend_list)},
                           std::pair{c, offsetof(ConnectionRecord, incoming)},
                           std::pair{d, offsetof(ConnectionRecord, received)}})
    Call(slots::OrderedQueueInsert, {ListAt(i, offset), m});
  Call(slots::ConnectionClose, {static_cast<uint32_t>(i)});
  ASSERT_EQ(destroyed_->count(), 4u);
  EXPECT_EQ(destroyed_->calls[0].r[0], b);  // resend list first, then send queue, incoming, received
  EXPECT_EQ(destroyed_->calls[1].r[0], a);
  EXPECT_EQ(destroyed_->calls[3].r[1], 1u);  // with the free flag
  // The message was taken off its list before it was destroyed. It can still be read here because
  // the destroy routine is a recorder and frees nothing.
  EXPECT_EQ(View<NetMessage>(base(), d).list.get(), 0u);
  EXPECT_EQ(Record(i).received.count.get(), 0u);
  EXPECT_EQ(Record(i).in_use.get(), 0u);
  // An open record has a block of sequence windows; the close clears the pointer, so a free record
  // holds none.
  EXPECT_EQ(Record(i).sequence_windows.get(), 0u);
  ASSERT_EQ(unregistered_->count(), 1u);
  EXPECT_EQ(unregistered_->last().r[0], 0x7F000006u);
  // A free record: nothing, counted nothing.
  Call(slots::ConnectionClose, {static_cast<uint32_t>(i)});
  EXPECT_EQ(Global().first[kStatRecordClosed].get(), 1u);
}

// Each list is emptied from its front, one message or two: the list ends
// with no first, no last and no count, and nothing is written through the
// empty list's first link.
TEST_F(ConnectionRecordsTest, CloseTakesEachListFromItsFrontAndLeavesItEmpty) {
  const int32_t i = OpenFor(0x7F000007);
  // A pattern over the first 64 guest bytes. Unlinking the last message of a list has no following
  // message to mend, and a write through that null link would land here and show in the final
  // loop.
  for (uint32_t a = 0; a < 64; a += 4) WriteU32(a, 0xCDCDCDCD);
  const size_t lists[] = {offsetof(ConnectionRecord, resend_list), offsetof(ConnectionRecord, send_queue),
                          offsetof(ConnectionRecord, incoming), offsetof(ConnectionRecord, received)};
  uint32_t n = 0;
  // k % 2 gives the lists one, two, one and two messages, so six are destroyed and both sizes are
  // met twice.
  for (size_t k = 0; k < 4; ++k)
    for (size_t j = 0; j <= k % 2; ++j) Call(slots::OrderedQueueInsert, {ListAt(i, lists[k]), Message(n++)});
  Call(slots::ConnectionClose, {static_cast<uint32_t>(i)});
  EXPECT_EQ(destroyed_->count(), 6u);
  for (size_t offset : lists) {
    const auto& l = View<MessageList>(base(), ListAt(i, offset));
    EXPECT_EQ((std::vector<uint32_t>{l.first, l.last, l.count}), (std::vector<uint32_t>{0, 0, 0})) << offset;
  }
  for (uint32_t a = 0; a < 64; a += 4) EXPECT_EQ(ReadU32(a), 0xCDCDCDCDu) << a;
}

TEST_F(ConnectionRecordsTest, BroadcastRecordIsMadeOnceAndFoundAfterSecureRecords) {
  // Takes records 0 to 2 without addresses, so the broadcast record gets index 3.
  for (int32_t i = 0; i < 3; ++i) Open();
  auto& options = Double(slots::__imp__setsockopt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  SocketSetUp& set_up = DoubleSocketSetUp();
  uint32_t& mode = set_up.mode;
  uint32_t& port = set_up.port;
  CallRecorder& modes = *set_up.modes;
  CallRecorder& binds = *set_up.binds;
  EXPECT_EQ(Call(slots::OpenBroadcastSocket).s32(), 3);
  // The second call finds the broadcast record and returns its index. The counts below stay at one
  // because no socket is set up again.
  EXPECT_EQ(Call(slots::OpenBroadcastSocket).s32(), 3);
  EXPECT_EQ(options.count(), 1u);
  EXPECT_EQ(options.last().r[2], netlib::kSoBroadcast);
  ASSERT_EQ(modes.count(), 1u);
  EXPECT_EQ(modes.last().r[1], netlib::kFionbio);
  EXPECT_EQ(mode, 1u) << "the socket does not block";
  ASSERT_EQ(binds.count(), 1u);
  EXPECT_EQ(port, 1001u);
  // Records 0 to 2 are in use but have no known address, so the search passes over them to the
  // broadcast record.
  EXPECT_EQ(Call(slots::FirstActiveConnection).s32(), 3);
  EXPECT_EQ(Record(3).address.address.get(), 0xFFFFFFFFu);
  EXPECT_EQ(Record(3).address.port.get(), 1001u);
  EXPECT_EQ(Record(3).opened_locally.get(), 0u);
  EXPECT_EQ(Record(3).stats.first[kStatRecordOpened].get(), 1u);
  EXPECT_EQ(Call(slots::ConnectionIsActive, {3}).u32(), 1u);
  // A record in use without its address is not active.
  EXPECT_EQ(Call(slots::ConnectionIsActive, {0}).u32(), 0u);
}

TEST_F(ConnectionRecordsTest, BroadcastRecordWithEveryRecordTakenIsRefusedButTheSocketOpens) {
  for (int32_t i = 0; i < 64; ++i) Open();
  // The -1 speaks of the record alone: the socket word is filled all the same, so the result does
  // not tell whether the socket is open.
  EXPECT_EQ(Call(slots::OpenBroadcastSocket).s32(), -1);
  EXPECT_EQ(ReadU32(kBroadcastSocket), 0x100u);
}

TEST_F(ConnectionRecordsTest, IndexWalksStopAtTheCount) {
  // The word is the walk's position. With no record in use it ends at 64, the record count, since
  // 0 is a valid index and cannot mark the end.
  WriteU32(0x5E000100, 0);
  Call(slots::ConnectionIndexFirst, {0x5E000100});
  EXPECT_EQ(ReadU32(0x5E000100), 64u);
  Open();
  Open();
  // A leftover 9 shows that the first step starts from record 0 whatever the word held.
  WriteU32(0x5E000100, 9);
  Call(slots::ConnectionIndexFirst, {0x5E000100});
  EXPECT_EQ(ReadU32(0x5E000100), 0u) << "connection 0 is a connection";
  Call(slots::ConnectionClose, {0});
  // Record 0 is free now, so the walk starts at 1. These records have no address: the walk asks
  // whether a record is in use, not whether it is active.
  Call(slots::ConnectionIndexFirst, {0x5E000100});
  EXPECT_EQ(ReadU32(0x5E000100), 1u);
  Call(slots::ConnectionIndexNext, {0x5E000100});
  EXPECT_EQ(ReadU32(0x5E000100), 64u);
}

TEST_F(ConnectionRecordsTest, QueueWalkGoesFromTheSendQueueOnToTheResendList) {
  const int32_t i = Open();
  constexpr uint32_t kIterator = 0x5E000200;
  // The caller puts the connection index into the iterator's first word before the walk begins.
  WriteU32(kIterator, static_cast<uint32_t>(i));
  EXPECT_EQ(Call(slots::ConnectionQueueIterBegin, {kIterator}).u32(), 0u);
  const uint32_t resent = Message(0);
  Call(slots::OrderedQueueInsert, {ListAt(i, offsetof(ConnectionRecord, resend_list)), resent});
  // With an empty send queue the walk begins directly on the resend list, so a message waiting to
  // be resent is not missed.
  EXPECT_EQ(Call(slots::ConnectionQueueIterBegin, {kIterator}).u32(), resent);
  const uint32_t a = Message(1), b = Message(2);
  Call(slots::OrderedQueueInsert, {ListAt(i, offsetof(ConnectionRecord, send_queue)), a});
  Call(slots::OrderedQueueInsert, {ListAt(i, offsetof(ConnectionRecord, send_queue)), b});
  EXPECT_EQ(Call(slots::ConnectionQueueIterBegin, {kIterator}).u32(), a);
  EXPECT_EQ(Call(slots::QueueIterNext, {kIterator}).u32(), b);
  EXPECT_EQ(Call(slots::QueueIterNext, {kIterator}).u32(), resent);
  EXPECT_EQ(Call(slots::QueueIterNext, {kIterator}).u32(), 0u);
}

TEST_F(ConnectionRecordsTest, QueueingOrdersByKeyAndStampsTheTime) {
  const int32_t i = Open();
  // 12500 past 5000000 is stamped as 12: the clock is divided by 1000 and the rest is dropped.
  SetTime(5000000 + 12500);
  const uint32_t a = Message(0), b = Message(1), c = Message(2);
  for (uint32_t m : {a, b, c}) {
    View<NetMessage>(base(), m).connection = i;
    Call(slots::NetMessageQueueAt, {static_cast<uint32_t>(i), m});
  }
  EXPECT_EQ(queued_->last().r[1], 12u);
  EXPECT_EQ(View<NetMessage>(base(), c).queued_ms.get(), 12u);
  EXPECT_EQ(ListOf(ListAt(i, offsetof(ConnectionRecord, send_queue))), (std::vector<uint32_t>{a, b, c}));
}

TEST_F(ConnectionRecordsTest, ResendListKeepsNextSendTimesInOrderAfterEqualOnes) {
  constexpr uint32_t kDelivery = 0x5E001000;
  const int32_t i = Open();
  const uint32_t list = ListAt(i, offsetof(ConnectionRecord, resend_list));
  std::vector<uint32_t> messages;
  const int32_t times[] = {300, 100, 300, 200};
  for (uint32_t n = 0; n < 4; ++n) {
    const uint32_t m = Message(n);
    // The send time lies in a separate delivery record, so the message has to be linked to it, and
    // the time set, before the insert compares times.
    View<NetMessage>(base(), m).delivery = kDelivery + 128 * n;
    View<NetDeliveryRecord>(base(), kDelivery + 128 * n).next_send = times[n];
    Call(slots::ResendListInsert, {list, m});
    messages.push_back(m);
  }
  // Times 300, 100, 300, 200 go in. 100 goes to the front, the second 300 behind the first, and
  // 200 between 100 and the first 300, so the messages end up as 1, 3, 0, 2.
  EXPECT_EQ(ListOf(list), (std::vector<uint32_t>{messages[1], messages[3], messages[0], messages[2]}));
  EXPECT_EQ(Record(i).resend_list.last.get(), messages[2]);
  EXPECT_EQ(Record(i).resend_list.count.get(), 4u);
}

TEST_F(ConnectionRecordsTest, MergeMovesIncomingOntoReceivedThenRunsTheHook) {
  const int32_t i = Open(), j = Open();
  const uint32_t old_one = Message(0), a = Message(1), b = Message(2), other = Message(3);
  Call(slots::OrderedQueueInsert, {ListAt(i, offsetof(ConnectionRecord, received)), old_one});
  Call(slots::OrderedQueueInsert, {ListAt(i, offsetof(ConnectionRecord, incoming)), a});
  Call(slots::OrderedQueueInsert, {ListAt(i, offsetof(ConnectionRecord, incoming)), b});
  Call(slots::OrderedQueueInsert, {ListAt(j, offsetof(ConnectionRecord, incoming)), other});
  auto& hook = Double(slots::TransportCallbackSetC);  // any routine of the image stands for the hook
  // The hook is kept as a guest address, so it has to be a routine the guest can call; the double
  // on that routine counts the calls.
  Call(slots::TransportAfterReceiveHookSet, {slots::TransportCallbackSetC.guest_address()});
  Call(slots::ReceivedListsMerge);
  // The incoming messages go behind the one already waiting and keep their own order.
  EXPECT_EQ(ListOf(ListAt(i, offsetof(ConnectionRecord, received))), (std::vector<uint32_t>{old_one, a, b}));
  EXPECT_EQ(Record(i).received.count.get(), 3u);
  EXPECT_EQ(Record(i).incoming.count.get(), 0u);
  EXPECT_EQ(Record(i).incoming.first.get(), 0u);
  // Each moved message has to name its new list, not only be linked into it.
  EXPECT_EQ(View<NetMessage>(base(), b).list.get(), ListAt(i, offsetof(ConnectionRecord, received)));
  EXPECT_EQ(Record(j).received.first.get(), other);
  // Two connections had incoming messages and the hook ran once: it belongs to the whole merge,
  // not to each list.
  EXPECT_EQ(hook.count(), 1u);
}

TEST_F(ConnectionRecordsTest, ReceivedWalkUnlinksAndMovesOn) {
  const int32_t i = Open();
  const uint32_t list = ListAt(i, offsetof(ConnectionRecord, received));
  const uint32_t a = Message(0), b = Message(1);
  Call(slots::OrderedQueueInsert, {list, a});
  Call(slots::OrderedQueueInsert, {list, b});
  constexpr uint32_t kIterator = 0x5E000300;
  WriteU32(kIterator, static_cast<uint32_t>(i));
  Call(slots::ReceivedListIterBegin, {kIterator});
  // The iterator's second word holds the current message; the first holds the connection index.
  EXPECT_EQ(ReadU32(kIterator + 4), a);
  // Returns the message taken off and already steps to the one after it. A loop that unlinks must
  // not step again, or it would pass over b.
  EXPECT_EQ(Call(slots::ReceivedListUnlink, {kIterator}).u32(), a);
  EXPECT_EQ(ReadU32(kIterator + 4), b);
  EXPECT_EQ(ListOf(list), (std::vector<uint32_t>{b}));
  EXPECT_EQ(Call(slots::ReceivedListUnlink, {kIterator}).u32(), b);
  EXPECT_EQ(Record(i).received.first.get(), 0u);
  EXPECT_EQ(Record(i).received.last.get(), 0u);
  EXPECT_EQ(Record(i).received.count.get(), 0u);
  EXPECT_EQ(ReadU32(kIterator + 4), 0u);
}

TEST_F(ConnectionRecordsTest, UnlinkingAMiddleMessageMendsItsNeighboursAndLeavesItOnNoList) {
  const int32_t i = Open();
  const uint32_t list = ListAt(i, offsetof(ConnectionRecord, received));
  const uint32_t a = Message(0), b = Message(1), c = Message(2);
  for (uint32_t m : {a, b, c}) Call(slots::OrderedQueueInsert, {list, m});
  constexpr uint32_t kIterator = 0x5E000300;
  WriteU32(kIterator, static_cast<uint32_t>(i));
  Call(slots::ReceivedListIterBegin, {kIterator});
  // Steps from a to b, so the message taken off has a neighbour on each side.
  Call(slots::ReceivedListIterNext, {kIterator});
  EXPECT_EQ(Call(slots::ReceivedListUnlink, {kIterator}).u32(), b);
  EXPECT_EQ(ReadU32(kIterator + 4), c);
  EXPECT_EQ(ListOf(list), (std::vector<uint32_t>{a, c}));
  EXPECT_EQ(View<NetMessage>(base(), c).previous.get(), a);
  EXPECT_EQ(Record(i).received.count.get(), 2u);
  // Taken off whole: a later list starts it afresh.
  const NetMessage& gone = View<NetMessage>(base(), b);
  EXPECT_EQ(gone.next.get(), 0u);
  EXPECT_EQ(gone.previous.get(), 0u);
  EXPECT_EQ(gone.list.get(), 0u);
}

TEST_F(ConnectionRecordsTest, ClassTablesTakeNamesOfAtMostElevenCharacters) {
  WriteString(0x5E000400, "TwentyCharacterName!");
  Call(slots::MessageClassSetName, {5, 0x5E000400});
  // A slot has 12 bytes, the last of them for the end of the text, so 11 of the 20 characters
  // stay.
  EXPECT_EQ(ReadString(Call(slots::MessageClassName, {5}).u32()), "TwentyChara");
  WriteString(0x5E000500, "Ack");
  Call(slots::MessageClassSetName, {6, 0x5E000500});
  EXPECT_EQ(ReadString(Call(slots::MessageClassName, {6}).u32()), "Ack");
  const uint32_t names_end = Block().class_names + 94 * 12;
  WriteU8(names_end, 0x77);
  // Classes run from 0 to 93, so 94 is one past the end. Its slot would begin at the byte marked
  // here, which has to stay as it was.
  Call(slots::MessageClassSetName, {94, 0x5E000400});
  EXPECT_EQ(ReadU8(names_end), 0x77);
  Call(slots::MessageClassSet, {9, 0x82160000, 0, 0});
  // The third argument is the sequence width, and a width of 0 makes a class unsequenced, as with
  // class 9. The fourth is the class's broadcast byte.
  Call(slots::MessageClassSet, {10, 0x82160000, 4, 1});
  EXPECT_EQ(Call(slots::ClassIsSequenced, {9}).u32(), 0u);
  EXPECT_EQ(Call(slots::ClassIsSequenced, {10}).u32(), 1u);
  EXPECT_EQ(ReadU8(Block().broadcast_bytes + 10), 1u);
}

TEST_F(ConnectionRecordsTest, SettersStoreTheirWords) {
  Call(slots::TransportFillerMakerSet, {0x8215F898, 8});
  EXPECT_EQ(Block().filler_maker.get(), 0x8215F898u);
  EXPECT_EQ(Block().filler_min_bits.get(), 8u);
  Call(slots::TransportWordSetB, {0});
  EXPECT_EQ(Block().trace.get(), 0u);
  Call(slots::ReceiveConnectionSet, {7});
  EXPECT_EQ(Call(slots::ReceiveConnectionGet).s32(), 7);
  // Stored as a flag: 0x101 reads back as 1, not as the whole word.
  Call(slots::TransportDeletingSet, {0x101});
  EXPECT_EQ(Block().deleting, 1u);
}

TEST_F(ConnectionRecordsTest, EachSetterStoresItsWordInItsOwnFieldAndNowhereElse) {
  struct Case {
    rex::GuestFunctionSlot* setter;
    uint32_t offset;
  };
  const Case cases[] = {
      {&slots::TransportAcceptHookSet, 0x00},  {&slots::TransportErrorHookSet, 0x04},
      {&slots::TransportAfterReceiveHookSet, 0x08}, {&slots::TransportValueMakerSetA, 0x0C},
      {&slots::TransportValueMakerSetB, 0x10}, {&slots::TransportSendHookSet, 0x1C},
      {&slots::TransportSeenHookSet, 0x20},    {&slots::TransportWordSetA, 0x24},
      {&slots::TransportWordSetB, 0x28},       {&slots::TransportWordSetC, 0x2C},
      {&slots::TransportWordSetD, 0x30},       {&slots::TransportCallbackSetA, 0x34},
      {&slots::TransportCallbackSetB, 0x38},   {&slots::TransportCallbackSetC, 0x3C},
      {&slots::NetStatsEnableSet, 0x50},       {&slots::ReceiveConnectionSet, 0x5C},
      {&slots::TransportAllocSet, 0x88},       {&slots::TransportAllocSetB, 0x8C},
      {&slots::TransportFreeSet, 0x90},        {&slots::TransportFreeSetB, 0x94},
  };
  std::vector<uint8_t> kept(sizeof(TransportBlock));
  // The test overwrites the whole block, pointers and counts included, so a copy is kept and put
  // back at the end for whatever uses the transport next.
  std::memcpy(kept.data(), &Block(), kept.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::memset(&Block(), 0xCD, sizeof(TransportBlock));
    // The value differs from the fill in each byte, so a setter that stored less than a word, or
    // stored it elsewhere, would show in the comparison.
    Call(*c.setter, {0x12345678});
    for (uint32_t at = 0; at < sizeof(TransportBlock); at += 4)
      ASSERT_EQ(ReadU32(kTransportBlock + at), at == c.offset ? 0x12345678u : 0xCDCDCDCDu) << at;
  }
  std::memcpy(&Block(), kept.data(), kept.size());
}

TEST_F(ConnectionRecordsTest, ClassTablesThatFindNoMemoryLeaveNoClassesOrNoClassStatistics) {
  // The five blocks in the order asked: factories, widths, broadcast bytes,
  // statistics, names.
  for (int failing = 0; failing < 5; ++failing) {
    SCOPED_TRACE(failing);
    int asked = 0;
    // The counter belongs to this round, so the double is made anew each time. Request number
    // `failing`, counted from 0, gets null and the other four get memory.
    Double(slots::AllocFromPoolZero, [&](PPCContext& c, uint8_t*) { c.r3.u64 = asked++ == failing ? 0 : Alloc(c.r3.u32); });
    InstallFunctionTable();
    LogCapture log;
    Call(slots::MessageTableInit, {94, 8});
    EXPECT_EQ(asked, 5);
    // Factories, widths and broadcast bytes are needed for a class to work at all, so losing one
    // of them leaves no classes. Without statistics or names the 94 classes stay.
    EXPECT_EQ(Block().class_count.get(), failing < 3 ? 0u : 94u);
    EXPECT_EQ(log.Contains("class tables could not be allocated"), failing < 3);
    EXPECT_EQ(Block().class_id_width.get(), 8u);
    // Counted apart from the classes: it drops to 0 when either the statistics or the names are
    // missing, even though the other block was allocated and keeps its pointer.
    EXPECT_EQ(Block().class_stat_count.get(), failing < 3 ? 94u : 0u);
    if (failing >= 3) {
      EXPECT_EQ(Block().class_stats.get() == 0, failing == 3);
      EXPECT_EQ(Block().class_names.get() == 0, failing == 4);
    }
  }
}

TEST_F(ConnectionRecordsTest, AShortClassNameIsCopiedUpToItsEndAndTheSlotsLastByteEndsIt) {
  // The text's bytes after its end are not taken into the slot.
  WriteString(0x5E000600, "Ack");
  // Placed right behind the end of "Ack", at offset 4, so a copy of a fixed 11 bytes would carry
  // these letters into the slot.
  WriteString(0x5E000604, "XYZWVUT");
  const uint32_t slot = Block().class_names + 8 * 12;
  for (uint32_t i = 0; i < 12; ++i) WriteU8(slot + i, 0xCD);
  Call(slots::MessageClassSetName, {8, 0x5E000600});
  // Bytes 0 to 3 are the text and its end, 4 to 10 keep the fill, and byte 11 is set to 0 whatever
  // the length of the name.
  const uint8_t want[12] = {'A', 'c', 'k', 0, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0};
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ReadU8(slot + i), want[i]) << i;
}

}  // namespace
}  // namespace tb::test
