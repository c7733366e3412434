/*
 * Checks how a host takes in new senders and how their first messages are handled. The accept hook
 * peeks at the class id of a sender's first datagram and opens a peer for a join request, subject
 * to session state, free records and a limit per second; refusals are counted by address and
 * logged sparingly. Later tests cover start-up, the time hooks and the sort that orders
 * connections. The dispatch tests link messages into a connection's received list and follow them
 * through the early, replica, late and untested passes. Time-dependent checks need SetTime
 * followed by NetClockUpdate, because the code reads a cached clock.
 */
#include <algorithm>
#include <random>

#include "consolelib/net_library.h"
#include "lobby_control/lobby_control.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_records.h"
#include "net_core/net_core.h"
#include "net_replication/net_replication.h"
#include "net_replication/player_motion.h"
#include "net_transport/property_sync.h"
#include "net_transport/lobby_handlers.h"
#include "game/net_transport/peer_bench.h"

namespace tb::test {
namespace {

class NetSetupTest : public PeerBench {
 protected:
  // The doubles read lists_ and pending_ through this, so a test can change the answers after
  // set-up. Both start at zero, which the accept hook needs to let a sender in. Host() comes last
  // and puts the bench into the hosting state.
  void SetUp() override {
    PeerBench::SetUp();
    membership_ = &Double(slots::MembershipListCountGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = lists_; });
    Double(slots::LobbyHandlersPendingGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pending_; });
    Double(slots::__imp__XNetInAddrToString, [](PPCContext& c, uint8_t* b) {
      // Nine bytes are the eight characters of the text and its terminating zero. The destination
      // is the second argument, in r4.
      rex::WriteBytes(b, c.r4.u32, "10.0.0.2", 9);
      c.r3.u64 = 0;
    });
    InstallFunctionTable();
    Host();
  }
  // A new sender's record as the receive engine opens it, and its first
  // datagram's stream after the length: one class id.
  int32_t NewSender() { return Open(); }
  // Each call rebuilds the stream at the same guest address, so an earlier stream is gone once
  // Accept is called again. A test may still read the position of the latest one at that address.
  uint32_t Stream(uint32_t class_id) {
    const uint32_t s = 0x5E400000, data = 0x5E400100;
    WriteU8(data, static_cast<uint8_t>(class_id));
    Call(slots::BitStreamInit, {s, data, 16});
    return s;
  }
  uint32_t Accept(int32_t connection, uint32_t class_id = kJoinRequestClass) {
    return Call(slots::ConnectionAcceptHook, {static_cast<uint32_t>(connection), Stream(class_id)}).u32();
  }
  // The stride comes from the block's slot_size, not from the size of the C++ view, so the address
  // follows the layout the library was set up with. The index is not checked.
  ConnectionSlot& Slot(int32_t i) {
    return View<ConnectionSlot>(base(), Block().slots + static_cast<uint32_t>(i) * Block().slot_size);
  }
  uint32_t lists_ = 0, pending_ = 0;
  CallRecorder* membership_ = nullptr;
};

TEST_F(NetSetupTest, AJoinRequestToTheHostOpensAPeer) {
  const int32_t c = NewSender();
  // Values left behind by an earlier use of the slot. Accepting must clear both, or the new peer
  // would start with a close already requested.
  Slot(c).close_request = 1;
  Slot(c).words[2] = 9;
  ASSERT_EQ(Accept(c), 1u);
  const uint32_t r = Call(slots::SlotPeerGet, {static_cast<uint32_t>(c)}).u32();
  ASSERT_NE(r, 0u);
  EXPECT_EQ(Peer(base(), r).local, 0);
  EXPECT_EQ(Peer(base(), r).connection, c);
  EXPECT_EQ(PeerList(base()).newest, r);
  EXPECT_EQ(Slot(c).close_request, 0);
  EXPECT_EQ(Slot(c).words[2], 0u);
  EXPECT_STREQ(Slot(c).address_text, "10.0.0.2");
  EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), 0x5E400000)), 0u) << "the class id is only peeked";
}

TEST_F(NetSetupTest, TheHookRefusesOutsideAnOpenHostedSession) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // The lambdas run later, inside the loop, and each spoils one condition of a session that would
  // otherwise accept.
  const std::vector<Case> cases = {
      {"a client", [&] { Peer(base(), Own()).lobby_owner = 0; }},
      {"mode 3", [&] { State().mode = 3; }},
      {"no multiplayer game", [&] { State().multiplayer = 0; }},
      {"a session change", [&] { State().online_phase = 2; }},
      {"a membership list", [&] { lists_ = 1; }},
      {"a handler run pending", [&] { pending_ = 1; }},
  };
  for (const Case& k : cases) {
    // Every case starts again from a session that accepts, so a refusal can come only from the one
    // change made by k.change(). Without the reset, the first case would leave lobby_owner at 0
    // and hide the results of the others.
    Host();
    Peer(base(), Own()).lobby_owner = 1;
    lists_ = pending_ = 0;
    k.change();
    const int32_t c = NewSender();
    EXPECT_EQ(Accept(c), 0u) << k.what;
    EXPECT_EQ(Call(slots::SlotPeerGet, {static_cast<uint32_t>(c)}).u32(), 0u) << k.what;
    // A refused sender still has its connection record, so the test closes it before the next case
    // opens another.
    Call(slots::ConnectionClose, {static_cast<uint32_t>(c)});
  }
  Host();
  Peer(base(), Own()).lobby_owner = 1;
  lists_ = pending_ = 0;
  EXPECT_EQ(Accept(NewSender(), 6), 0u) << "not a join request";
  // The next two calls send a proper join request, so the record index alone must cause the
  // refusal.
  const int32_t broadcast = Call(slots::OpenBroadcastSocket).s32();
  EXPECT_EQ(Accept(broadcast), 0u) << "the broadcast record";
  EXPECT_EQ(Accept(200), 0u) << "no such record";
  // The closing success shows that the session was open throughout the three refusals just above.
  EXPECT_EQ(Accept(NewSender()), 1u);
}

TEST_F(NetSetupTest, NewSendersPastTheLimitWaitForTheNextSecond) {
  // Fills the current second's allowance exactly. The clock stands still in this loop, so all of
  // these senders fall into the same second.
  for (uint32_t i = 0; i < kNewSendersPerSecond; ++i) ASSERT_EQ(Accept(NewSender()), 1u) << i;
  LogCapture log;
  const int32_t late = NewSender();
  EXPECT_EQ(Accept(late), 0u);
  EXPECT_TRUE(log.Contains("too many"));
  // The time is given in microseconds: 6100000 is 6100 ms, which falls in second 6. The same
  // connection is then accepted, so a refusal does not bar a sender for good.
  SetTime(6100000);
  Call(slots::NetClockUpdate);
  EXPECT_EQ(Accept(late), 1u);
}

// A flood of new senders: the first refusal is logged at once, the rest in
// a line at most once a minute with how many senders were refused how
// often, the last ones told of at the next sender the hook hears once the
// minute is over.
TEST_F(NetSetupTest, RefusedSendersAreLoggedAtOnceThenOnceAMinuteWithTheirCount) {
  LogCapture log;
  auto sender = [&](uint32_t address) {
    const int32_t c = NewSender();
    // Refusals are counted by address, so the two senders need different ones to be told apart.
    Connection(base(), c).address.address = address;
    return c;
  };
  const int32_t late = sender(0x0A000002), other = sender(0x0A000003);
  auto lines = [&] {
    std::vector<std::string> out;
    for (const std::string& l : log.lines())
      if (l.find("refused") != std::string::npos && l.find("since the last line") != std::string::npos)
        out.push_back(l.substr(l.rfind('|') + 1));
    return out;
  };
  // At `ms` of the network clock, `n` refusals of `c` in a second already full.
  auto refuse = [&](uint64_t ms, int n, int32_t c) {
    SetTime(5000000 + ms * 1000);
    Call(slots::NetClockUpdate);
    // Marks the present second as already full by writing the hook's own second and count, which
    // saves opening eight senders for each step. The second has to be taken after the clock
    // update, or the hook would see a new second and start counting from zero.
    WriteU32(kNewSenderSecond, Call(slots::NetTimeCachedGet).u32() / 1000);
    WriteU32(kNewSenderCount, kNewSendersPerSecond);
    for (int i = 0; i < n; ++i) ASSERT_EQ(Accept(c), 0u);
  };
  // The first refusal is logged at once and starts the minute at 500 ms. The other two are held
  // for the next line.
  refuse(500, 3, late);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0], "1 new sender was refused since the last line: too many in their second (at most 8 a second)");
  refuse(30000, 5, late);
  refuse(60499, 1, late);
  EXPECT_EQ(lines().size(), 1u) << "a millisecond short of a minute after the first line";
  // Held by now are 2 from the first step, 5 and 1, which makes 8. The line is written before the
  // present refusal is counted, so that one goes over to the third line.
  refuse(60500, 1, late);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[1], "1 new sender was refused 8 times since the last line: too many in their second (at most 8 a "
                       "second)")
      << "one sender, however often";
  refuse(90000, 4, other);
  refuse(90000, 2, late);
  // The third line covers the refusal carried over from 60500 ms plus 4 and 2, so 7 from two
  // senders. It is due because 60500 ms have passed since the second line; the refusal made here
  // is again held over.
  refuse(121000, 1, other);
  ASSERT_EQ(lines().size(), 3u);
  EXPECT_EQ(lines()[2].substr(0, 54), "2 new senders were refused 7 times since the last line");
  // An accepted sender also brings out a due line: 61000 ms after the third one, the single
  // refusal still held is reported although nothing is refused now.
  SetTime(5000000 + 182000 * 1000);
  Call(slots::NetClockUpdate);
  EXPECT_EQ(Accept(late), 1u);
  ASSERT_EQ(lines().size(), 4u) << "the one refused after the third line";
  EXPECT_EQ(lines()[3].substr(0, 36), "1 new sender was refused since the l");
}

// Past 4,096 senders between two lines the count says there were more.
TEST_F(NetSetupTest, RefusedSendersPastTheCountedOnesReadAsMore) {
  for (uint32_t i = 0; i < 4097; ++i) netlib::CountRefusedSender(base(), 0x0B000000 + i);
  const netlib::RefusedSenders many = netlib::TakeRefusedSenders(base());
  EXPECT_EQ(many.senders, 4096u);
  EXPECT_TRUE(many.more);
  // As many calls as the limit allows senders, but from seven addresses only. Repeats take no
  // further place, so the limit is on distinct senders and not on refusals.
  for (uint32_t i = 0; i < 4096; ++i) netlib::CountRefusedSender(base(), 0x0B000000 + i % 7);
  const netlib::RefusedSenders seven = netlib::TakeRefusedSenders(base());
  EXPECT_EQ(seven.senders, 7u);
  EXPECT_FALSE(seven.more) << "taken, the count started again";
}

TEST_F(NetSetupTest, ATableWithoutFreeRecordsRefuses) {
  // Takes records until the answer is 0, so the test depends neither on the table's size nor on
  // how many are in use after set-up.
  while (Take(0, -1) != 0) {
  }
  EXPECT_EQ(Accept(NewSender()), 0u);
}

TEST_F(NetSetupTest, StartupInstallsTheHooksAndMakesThisConsoleTheOwner) {
  // Set-up has already made this bench a host. The peer list and the manager pointer are emptied
  // so that the checks below see what LobbyManagerInit itself creates.
  std::memset(&PeerList(base()), 0, sizeof(PeerSlotList));
  WriteU32(kLobbyManagerPtr, 0);
  Block().trace = 1;  // a trace left on by the last session's debug switch
  std::vector<std::string> order;
  for (auto* s : SlotList{&slots::NetClassListInstall, &slots::LobbyHandlersPrepare, &slots::LobbyManagerCreate,
                  &slots::LocalIndexTableClear, &slots::NetPlayerTableCreate, &slots::LobbyHandlersStart})
    Double(*s, [&order, s](PPCContext&, uint8_t*) { order.push_back(s->name()); });
  InstallFunctionTable();
  Call(slots::LobbyManagerInit);
  EXPECT_EQ(order, (std::vector<std::string>{"NetClassListInstall", "LobbyHandlersPrepare", "LobbyManagerCreate",
                                             "LocalIndexTableClear", "NetPlayerTableCreate", "LobbyHandlersStart"}));
  EXPECT_EQ(State().config, kNetConfigValue);
  EXPECT_EQ(Block().accept_hook, slots::ConnectionAcceptHook.guest_address());
  EXPECT_EQ(Block().after_receive_hook, slots::ReceivedMessagesDispatch.guest_address());
  EXPECT_EQ(Block().error_hook, 0x8215F728u);
  EXPECT_EQ(Block().send_hook, 0x8215F918u);
  EXPECT_EQ(Block().seen_hook, 0x8215F968u);
  EXPECT_EQ(Block().filler_min_bits, 8u);
  EXPECT_EQ(Block().trace, 0u);
  // The peer created at start-up must be both the session object and the lobby manager. The two
  // getters are compared because other code may reach it by either way.
  const uint32_t own = Call(slots::NetSessionObjectGet).u32();
  ASSERT_NE(own, 0u);
  EXPECT_EQ(Call(slots::LobbyManagerGet).u32(), own);
  EXPECT_EQ(Peer(base(), own).live_state, kPeerLive);
  EXPECT_EQ(Call(slots::NetSessionActiveGet).u32(), 1u);
  EXPECT_EQ(Call(slots::LobbyOwnerIdGet).s32(), -1);
}

TEST_F(NetSetupTest, TimeHooksStampOnlyPeersOfPeerConnections) {
  // Both have open connections, but only c goes through the accept hook, so stranger is a valid
  // record without a peer.
  const int32_t c = NewSender(), stranger = NewSender();
  ASSERT_EQ(Accept(c), 1u);
  const uint32_t r = Call(slots::SlotPeerGet, {static_cast<uint32_t>(c)}).u32();
  SetTime(7000000);
  Call(slots::NetClockUpdate);
  const uint32_t now = Call(slots::NetTimeCachedGet).u32();
  // The stamp has to differ beforehand, otherwise the equality after the hook would prove nothing.
  ASSERT_NE(Peer(base(), r).send_time, now);
  Call(slots::PeerSendTimeHook, {static_cast<uint32_t>(c)});
  EXPECT_EQ(Peer(base(), r).send_time, now);
  // Sending must not count as hearing from the peer: only the seen hook sets the flag, together
  // with its own time.
  EXPECT_EQ(Peer(base(), r).seen, 0);
  Call(slots::PeerSeenTimeHook, {static_cast<uint32_t>(c)});
  EXPECT_EQ(Peer(base(), r).seen_time, now);
  EXPECT_EQ(Peer(base(), r).seen, 1);
  // Neither the broadcast record, a record without a peer nor a bad index
  // reaches a record.
  const int32_t broadcast = Call(slots::OpenBroadcastSocket).s32();
  for (int32_t i : {broadcast, stranger, -1, 64}) {
    Call(slots::PeerSendTimeHook, {static_cast<uint32_t>(i)});
    Call(slots::PeerSeenTimeHook, {static_cast<uint32_t>(i)});
  }
  EXPECT_EQ(Peer(base(), r).send_time, now);
}

// A pair is eight bytes, an index followed by its key. The bounds passed to the sort are both
// inclusive, so a single pair is sorted as 0 to 0.
TEST_F(NetSetupTest, OrderSortIsAscendingUnsignedAndKeepsEveryPair) {
  std::mt19937 random(3);
  const uint32_t pairs = 0x5E500000;
  for (uint32_t n : {1u, 2u, 7u, 64u}) {
    std::vector<uint32_t> keys(n);
    for (uint32_t i = 0; i < n; ++i) {
      // With n = 7, indexes 0, 3 and 6 share the key 0x80000000. A signed comparison would put it
      // before all small keys, where the unsigned one puts it after them. The fixed seed keeps the
      // other keys the same on each run.
      keys[i] = i % 3 == 0 ? 0x80000000u : random();  // repeated keys and the top bit
      WriteU32(pairs + 8 * i, i);
      WriteU32(pairs + 8 * i + 4, keys[i]);
    }
    Call(slots::ConnectionOrderSort, {pairs, 0, n - 1});
    std::vector<uint32_t> sorted = keys, seen;
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(ReadU32(pairs + 8 * i + 4), sorted[i]) << n << " at " << i;
      seen.push_back(ReadU32(pairs + 8 * i));
      // The index stored in the pair leads back to its original key, so this holds for equal keys
      // in either order. The sort need not be stable.
      EXPECT_EQ(keys[seen.back()], ReadU32(pairs + 8 * i + 4)) << "a pair moves whole";
    }
    std::sort(seen.begin(), seen.end());
    // The indexes must be 0 to n - 1 once each, which rules out a pair that was lost or copied
    // over another.
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(seen[i], i);
  }
}

// Dispatch over messages of one fixture class: apply takes a message once
// its "after" message is gone; the tests answer the message's ready words.
class DispatchTest : public NetSetupTest {
 protected:
  static constexpr uint32_t kTable = 0x5E600000;
  // Byte offsets of the test's own words inside a 64-byte message. The last one ends at 60, within
  // the block that Received allocates.
  static constexpr uint32_t kAfter = 40, kEarly = 44, kLate = 48, kDone = 52, kClass = 56;
  void SetUp() override {
    NetSetupTest::SetUp();
    WriteU32(kTable + 4 * kMessageOpDestroy, slots::NetMessageRelease.guest_address());
    WriteU32(kTable + 4 * kMessageOpClassId,
             StandIn([](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + kClass); }));
    // A join request admits its sender when `admits_` says so.
    WriteU32(kTable + 4 * kMessageOpApply, StandIn([this](PPCContext& c, uint8_t* b) {
               const uint32_t m = c.r3.u32, after = Load32(b, m + kAfter);
               // Each offer is logged before the answer is known, so a message that is refused and
               // offered again appears twice in applied_.
               applied_.push_back(m);
               if (Load32(b, m + kClass) == kJoinRequestClass && admits_) {
                 const auto connection = static_cast<uint32_t>(View<NetMessage>(b, m).connection.get());
                 Peer(b, slots::SlotPeerGet.Call(c, b, connection)).live_state = kPeerLive;
               }
               // Answers 1 if the message waits for nothing or the one it waits for has its done
               // word set. Only then is its own done word set, which frees whatever waits behind
               // it.
               c.r3.u64 = after == 0 || Load32(b, after + kDone) != 0;
               if (c.r3.u64) Store32(b, m + kDone, 1);
             }));
    WriteU32(kTable + 4 * kMessageOpApplyTestEarly,
             StandIn([](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + kEarly); }));
    WriteU32(kTable + 4 * kMessageOpApplyTestLate,
             StandIn([](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + kLate); }));
    // A 0 in applied_ marks the point where the replica step ran, between the addresses of the
    // messages.
    replicas_ = &Double(slots::TrackedObjectsFrameStep, [this](PPCContext&, uint8_t*) { applied_.push_back(0); });
    // Hands out keys_ in turn and starts over at the end. With the default single key, all
    // connections get the same one.
    Double(slots::__imp__XNetRandom, [this](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, keys_[key_++ % keys_.size()]); });
    InstallFunctionTable();
  }
  // Appends a message to the connection's received list just as the list expects it: back link to
  // the old tail, forward link from it, new tail, head if the list was empty, and count. The
  // memset leaves next at 0, which ends the list. Nonzero early or late words make the message
  // ready in that pass.
  uint32_t Received(int32_t c, uint32_t early, uint32_t late, uint32_t after = 0, uint32_t class_id = 40) {
    const uint32_t m = Alloc(64);
    std::memset(rex::GuestToHost(base(), m), 0, 64);
    auto& msg = View<NetMessage>(base(), m);
    msg.class_word = kTable;
    msg.connection = c;
    WriteU32(m + kEarly, early);
    WriteU32(m + kLate, late);
    WriteU32(m + kAfter, after);
    WriteU32(m + kClass, class_id);
    auto& list = Record(c).received;
    msg.list = ListAt(c, offsetof(ConnectionRecord, received));
    msg.previous = list.last;
    if (list.last != 0) View<NetMessage>(base(), list.last).next = m;
    list.last = m;
    if (list.first == 0) list.first = m;
    list.count += 1;
    return m;
  }
  // A sender the hook took and whose join the host accepted.
  int32_t Admitted() {
    const int32_t c = NewSender();
    EXPECT_EQ(Accept(c), 1u);
    // Sets the state directly instead of sending a join request through the dispatch, so these
    // tests start with an empty received list.
    Peer(base(), Call(slots::SlotPeerGet, {static_cast<uint32_t>(c)}).u32()).live_state = kPeerLive;
    return c;
  }
  std::vector<uint32_t> applied_;
  bool admits_ = false;
  std::vector<uint32_t> keys_ = {5};
  size_t key_ = 0;
  CallRecorder* replicas_ = nullptr;
};

TEST_F(DispatchTest, EarlyThenReplicasThenLatePassesUntilNothingMoves) {
  const int32_t c = Admitted();
  const uint32_t early = Received(c, 1, 0);
  // Late-ready, but only after the one behind it: a second late walk takes it.
  const uint32_t waits = Received(c, 0, 1), first = Received(c, 0, 1);
  // Linked afterwards, because first did not exist yet when waits was created in front of it.
  WriteU32(waits + kAfter, first);
  const uint32_t untested = Received(c, 0, 0);
  Call(slots::ReceivedMessagesDispatch);
  // The first late walk offers waits, which refuses, and then first, which applies. The second
  // walk applies waits. Neither ready word of untested is set, so it comes last, in the pass that
  // asks no test.
  EXPECT_EQ(applied_, (std::vector<uint32_t>{early, 0, waits, first, waits, untested}));
  EXPECT_EQ(Record(c).received.count, 0u);
  // Four messages and five offers: the refused offer of waits must not destroy it.
  EXPECT_EQ(destroyed_->count(), 4u);
}

TEST_F(DispatchTest, AMessageThatDoesNotApplyStaysForTheNextFrame) {
  const int32_t c = Admitted();
  // Waits for an address where nothing sets a done word, so apply keeps answering 0 and the
  // message must remain in the list undestroyed.
  const uint32_t blocker = Received(c, 0, 0, /*after*/ 0x5E700000);
  Call(slots::ReceivedMessagesDispatch);
  EXPECT_EQ(Record(c).received.first, blocker);
  EXPECT_EQ(destroyed_->count(), 0u);
}

TEST_F(DispatchTest, ConnectionsWithoutPeerLoseTheirMessagesAndClosesWaitForTheFrameEnd) {
  const int32_t peer = Admitted(), stranger = NewSender();
  Received(stranger, 1, 1);
  // The peer's message asks for its connection to close while it is applied.
  const uint32_t m = Received(peer, 1, 0);
  // Replaces the early test in the table shared by all messages of the class. It requests the
  // close and still answers ready, so the message has to be applied although its connection is
  // already marked.
  WriteU32(kTable + 4 * kMessageOpApplyTestEarly, StandIn([this, peer](PPCContext& c, uint8_t* b) {
             Slot(peer).close_request = 1;
             c.r3.u64 = 1;
           }));
  InstallFunctionTable();
  Call(slots::ReceivedMessagesDispatch);
  EXPECT_EQ(applied_.front(), m) << "offered before the close";
  // Stranger's message was ready for both tested passes and was still dropped. Only the message
  // goes; its connection stays in use, as the last check shows.
  EXPECT_EQ(Record(stranger).received.count, 0u);
  EXPECT_EQ(Record(peer).in_use, 0u) << "closed at the end of the frame";
  EXPECT_EQ(Record(stranger).in_use, 1u);
}

TEST_F(DispatchTest, TheRandomKeysOrderTheConnections) {
  const int32_t a = Admitted(), b = Admitted();
  const uint32_t ma = Received(a, 1, 0), mb = Received(b, 1, 0);
  // The keys go to a and b in turn. Unsigned, 0x10000000 comes before 0x90000000, so b is served
  // first; a signed comparison would take the second key as negative and serve a first.
  keys_ = {0x90000000u, 0x10000000u};
  Call(slots::ReceivedMessagesDispatch);
  EXPECT_EQ(applied_, (std::vector<uint32_t>{mb, ma, 0}));
  applied_.clear();
  keys_ = {7, 7};  // equal keys: both still come
  key_ = 0;
  Received(a, 1, 0);
  Received(b, 1, 0);
  Call(slots::ReceivedMessagesDispatch);
  // Two messages and the replica marker. The order between equal keys is left open.
  EXPECT_EQ(applied_.size(), 3u);
}

// A sender the hook took but has not admitted is read no further than its
// join requests: what it sent before one is dropped; what it sent behind one
// waits through the tested passes and is applied once the request admitted
// it, else dropped. Each drop is counted.
TEST_F(DispatchTest, ASenderNotAdmittedIsReadNoFurtherThanItsJoinRequests) {
  struct Case {
    const char* name;
    bool admits;
  };
  for (const Case& k : {Case{"refused", false}, Case{"admitted", true}}) {
    SCOPED_TRACE(k.name);
    admits_ = k.admits;
    const int32_t c = NewSender();
    ASSERT_EQ(Accept(c), 1u);
    // Ready for both tested passes, but it lies ahead of the join request and is therefore dropped
    // in both cases.
    Received(c, 1, 1);
    const uint32_t request = Received(c, 0, 0, 0, kJoinRequestClass);
    const uint32_t behind = Received(c, 1, 1);
    applied_.clear();
    // The counter runs on across the two cases, so the check uses the difference.
    const uint64_t dropped = netlib::Counts(base()).not_admitted;
    Call(slots::ReceivedMessagesDispatch);
    // The message behind the request is ready early, yet it comes after the 0 and after the
    // request, because the sender is not admitted until the last pass. Refused, it is dropped with
    // the one in front, making 2 drops; admitted, only the one in front is lost, making 1.
    const std::vector<uint32_t> applied = k.admits ? std::vector<uint32_t>{0, request, behind} : std::vector<uint32_t>{0, request};
    EXPECT_EQ(applied_, applied);
    EXPECT_EQ(Record(c).received.count, 0u);
    EXPECT_EQ(netlib::Counts(base()).not_admitted - dropped, k.admits ? 1u : 2u);
  }
}

}  // namespace
}  // namespace tb::test
