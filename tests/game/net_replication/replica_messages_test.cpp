/*
 * Exercises three messages: the set-up that describes a peer's players, the request to send
 * history again, and the notice that a peer is ready. The wire tests write a message into a bit
 * stream, compare the exact number of bits and read the bytes back. The arrival tests build on the
 * same bench: they give a message the connection it came from, call its apply function, and look
 * at what reached the property setter, the ready flag and the message queue. Object walks,
 * reference look-ups and the match clock are doubled, so a test controls what the code under test
 * finds.
 */
#include <map>
#include <vector>

#include "game/net_transport/online_bench.h"
#include "game_view/game_view.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_records/net_player.h"
#include "net_core/replica_handshake.h"
#include "net_core/peer_records.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "lobby_control/lobby_cycle.h"
#include "net_replication/replica_messages.h"
#include "net_replication/peer_flag_notify.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "matchmaking/net_player_records.h"

namespace tb::test {
namespace {

// Order numbers have ten bits, so a history whose first number is above its last runs through 1023
// to 0: 1020..3 holds eight numbers. Both ends count as inside. The number in next is accepted
// too, although no history holds it yet: 4 passes while next is 4 and fails once next is 9.
TEST(HistoryResendWindow, AResendIsMadeInsideTheHistoryEvenWhenItWraps) {
  struct Case {
    uint32_t u, next, first, last;
    bool made;
  } cases[] = {{1022, 4, 1020, 3, true},  {2, 4, 1020, 3, true},    {500, 4, 1020, 3, false},
               {1019, 4, 1020, 3, false}, {4, 4, 1020, 3, true},    {4, 9, 1020, 3, false},
               {10, 30, 10, 20, true},    {20, 30, 10, 20, true},   {21, 30, 10, 20, false},
               {9, 30, 10, 20, false},    {30, 30, 10, 20, true}};
  for (const auto& c : cases)
    EXPECT_EQ(HistoryResendCanBeMade(c.u, c.next, c.first, c.last), c.made) << c.u << " in " << c.first << ".." << c.last;
}

// Bench for the wire form: one stream, its data and a class table at fixed addresses. Each test
// reads from the stream that Write left behind, so a read must follow its own write before another
// message is written.
class ReplicaMessagesTest : public OnlineBench {
 protected:
  static constexpr uint32_t kStream = 0x5ED00000, kData = 0x5ED00100, kTables = 0x5ED10000;
  void SetUp() override {
    OnlineBench::SetUp();
    WriteU32(kReplicaSetupClassWord + 4 * kMessageOpClassId, slots::ReplicaSetupMessageClassId.guest_address());
    // The ready class is reached through one step more than the other two: its class word holds
    // the address of a table, while the slots of the others are counted from the class word
    // itself.
    WriteU32(kPeerReadyClassWord, kTables);
    WriteU32(kTables + 4 * kMessageOpClassId, StandIn(slots::PeerReadyMessageClassId));
    WriteU32(kHistoryResendClassWord + 4 * kMessageOpClassId, StandIn(slots::HistoryResendMessageClassId));
    // A clock that stands still makes the width of the time field predictable: 5000 lies between
    // 4096 and 8191, which gives 13 bits.
    Double(slots::MatchClockRead, [](PPCContext& c, uint8_t*) { c.r3.u64 = 5000; });
    InstallFunctionTable();
  }
  // Writes message m and returns the number of bits it took. The stream is left ready for reading
  // the same bytes from the start.
  uint32_t Write(rex::GuestFunctionSlot& writer, uint32_t m) {
    Call(slots::BitStreamInit, {kStream, kData, 512});
    Call(writer, {m, kStream});
    const uint32_t bits = static_cast<uint32_t>(bitstream::BitPosition(View<BitStream>(base(), kStream)));
    // The position has to be taken before this call, which starts the stream again. The length is
    // rounded up to whole bytes, so 83 bits leave 11 bytes to read and a reader that wants much
    // more runs out of data.
    Call(slots::BitStreamInit, {kStream, kData, (bits + 7) / 8});
    return bits;
  }
  ReplicaSetupMessage& S(uint32_t m) { return View<ReplicaSetupMessage>(base(), m); }
};

// The sum is 40 bits. The 5 bits that announce a value width are missing because there are no
// entries to use it, and the last bit says that no time follows. The order 1000 needs all ten of
// its bits.
TEST_F(ReplicaMessagesTest, ASetUpWithoutEntriesHasNoWidthField) {
  const uint32_t m = Call(slots::ReplicaSetupMessageCreate).u32();
  EXPECT_EQ(S(m).peer_id, kPeerIdInvalid);
  S(m).peer_id = 5;
  S(m).order = 1000;
  S(m).sync = 3;
  EXPECT_EQ(Write(slots::ReplicaSetupMessageWrite, m), 8u + 5 + 7 + 1 + 10 + 8 + 1);
  const uint32_t back = Call(slots::ReplicaSetupMessageCreate).u32();
  Call(slots::ReplicaSetupMessageRead, {back, kStream});
  EXPECT_EQ(S(back).order, 1000u);
  EXPECT_EQ(S(back).entries, 0u);
  EXPECT_FALSE(bitstream::Failed(View<BitStream>(base(), kStream)));
}

// The message comes to 82 bits: 39 before the width, 5 for the width, 19 for the entry, 1 for the
// time's presence, then 5 for the time's width and 13 for the time.
TEST_F(ReplicaMessagesTest, EntriesShareTheWidthOfTheirLargestValueAndTheTimeItsOwn) {
  const uint32_t m = Call(slots::ReplicaSetupMessageCreate).u32();
  // An entry array is laid out as a count word followed by entries of 40 bytes. The message points
  // at the first entry, not at the block, so the count is found 4 bytes before the pointer.
  const uint32_t block = Call(slots::GameAlloc, {4 + 40}).u32();
  WriteU32(block, 1);
  S(m).entries = block + 4;
  S(m).entry_count = 1;
  auto& e = View<ReplicaSetupEntry>(base(), block + 4);
  e.ref.kind = 0;  // no object: 2 bits
  e.values[0] = 5;
  e.values[1] = -3;
  e.values[2] = 2;
  e.generation = 9;
  // The test sets no time itself. The 5000 that is read back comes from the doubled match clock.
  S(m).has_time = 1;
  // width: BitsNeededSigned(5) = 4 (the smallest third value is 0 here);
  // the time 5000 takes 13 bits.
  EXPECT_EQ(Write(slots::ReplicaSetupMessageWrite, m), 8u + 5 + 7 + 1 + 10 + 8 + 5 + (2 + 3 * 4 + 1 + 4) + 1 + 5 + 13);
  const uint32_t back = Call(slots::ReplicaSetupMessageCreate).u32();
  Call(slots::ReplicaSetupMessageRead, {back, kStream});
  ASSERT_NE(S(back).entries, 0u);
  const auto& r = View<ReplicaSetupEntry>(base(), S(back).entries);
  EXPECT_EQ(r.values[1], -3);
  EXPECT_EQ(r.generation, 9u);
  EXPECT_EQ(S(back).time, 5000u);
  EXPECT_EQ(ReadU32(S(back).entries - 4), 1u) << "the block's count";
  Call(slots::PeerObjectsMessageDelete, {back, 1});
}

// Each entry's reference goes between the entries' fields: the second
// entry's reference follows the first's fields, and both read back.
TEST_F(ReplicaMessagesTest, EachEntrysReferenceLiesBetweenTheEntriesFields) {
  // Two entries of 19 bits each bring the message to 83 bits, with the width written once for
  // both.
  const uint32_t m = Call(slots::ReplicaSetupMessageCreate).u32();
  const uint32_t block = Call(slots::GameAlloc, {4 + 2 * 40}).u32();
  WriteU32(block, 2);
  S(m).entries = block + 4;
  S(m).entry_count = 2;
  // All six values lie within -8..7, the range of 4 signed bits. The entries differ in values,
  // flag and generation, so a field read from the wrong entry or in the wrong order shows up.
  const int32_t values[2][3] = {{5, -3, 2}, {-7, 6, -1}};
  for (uint32_t i = 0; i < 2; ++i) {
    auto& e = View<ReplicaSetupEntry>(base(), block + 4 + 40 * i);
    e.ref.kind = 0;  // no object: 2 bits
    for (int k = 0; k < 3; ++k) e.values[k] = values[i][k];
    e.flag = static_cast<uint8_t>(i);
    e.generation = 9 + i;
  }
  // width: BitsNeededSigned(-7) = 4.
  EXPECT_EQ(Write(slots::ReplicaSetupMessageWrite, m), 8u + 5 + 7 + 1 + 10 + 8 + 5 + 2 * (2 + 3 * 4 + 1 + 4) + 1);
  const uint32_t back = Call(slots::ReplicaSetupMessageCreate).u32();
  Call(slots::ReplicaSetupMessageRead, {back, kStream});
  ASSERT_NE(S(back).entries, 0u);
  ASSERT_EQ(S(back).entry_count, 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    const auto& r = View<ReplicaSetupEntry>(base(), S(back).entries + 40 * i);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.values[k], values[i][k]) << "entry " << i << " value " << k;
    EXPECT_EQ(r.flag, i);
    EXPECT_EQ(r.generation, 9 + i);
  }
  EXPECT_FALSE(bitstream::Failed(View<BitStream>(base(), kStream)));
  Call(slots::PeerObjectsMessageDelete, {back, 1});
}

// The entry array's delete: an array (flag 2) marks every entry from the count
// before the first and gives back the block from that count; one entry marks
// only itself. Flag 1 frees.
TEST_F(ReplicaMessagesTest, TheEntryArrayDeleteMarksAsManyEntriesAsItsCountSays) {
  // With the free doubled, the block stays readable after the delete and the address handed back
  // can be compared.
  auto& freed = Double(slots::GameFree);
  constexpr uint32_t kBlock = 0x5ED20000, kFirst = kBlock + 4, kMark = 0xA5A5A5A5u;
  auto value_class = [&](uint32_t i) { return ReadU32(kFirst + 40 * i + 4); };
  for (uint32_t flags : {0u, 1u, 2u, 3u}) {
    freed.calls.clear();
    WriteU32(kBlock, 3);
    // The pattern is laid down again for every flag value, since the deletes before it have
    // overwritten some of it. The count says 3 but four entries are marked: the fourth must keep
    // its pattern, which proves that the delete stops at the count.
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kFirst + 40 * i + 4, kMark);
    const uint32_t back = Call(slots::PeerObjectEntryArrayDelete, {kFirst, flags}).u32();
    const bool array = (flags & 2) != 0;
    EXPECT_EQ(back, array ? kBlock : kFirst) << flags;
    for (uint32_t i = 0; i < 4; ++i)
      EXPECT_EQ(value_class(i), i == 0 || (array && i < 3) ? kReplicaEntryValueClass : kMark) << flags << " entry " << i;
    ASSERT_EQ(freed.count(), flags & 1) << flags;
    if (flags & 1) {
      EXPECT_EQ(freed.last().r[0], back) << flags;
    }
  }
}

// The request takes 30 bits and the ready notice 15, of which 7 are the peer's id. Order 1023 is
// the largest number ten bits can hold, so a narrower field would lose part of it.
TEST_F(ReplicaMessagesTest, TheResendAndReadyMessagesCarryTheirPeer) {
  const uint32_t p = Remote(1, 12);
  const uint32_t h = Call(slots::HistoryResendMessageCreate).u32();
  // The initialiser takes the peer's record, not its id. The id 12 that is read back was looked up
  // in that record.
  Call(slots::NetObjectBaseInit, {h, p, 7, 1023});
  EXPECT_EQ(Write(slots::HistoryResendMessageWrite, h), 8u + 5 + 7 + 10);
  const uint32_t h2 = Call(slots::HistoryResendMessageCreate).u32();
  Call(slots::HistoryResendMessageRead, {h2, kStream});
  const auto& r = View<HistoryResendMessage>(base(), h2);
  EXPECT_EQ(r.peer_id, 12u);
  EXPECT_EQ(r.order, 1023u);
  EXPECT_EQ(r.sync, 7u);
  const uint32_t ready = Call(slots::PeerReadyMessageCreate).u32();
  View<PeerReadyMessage>(base(), ready).peer_id = 99;
  EXPECT_EQ(Write(slots::PeerReadyMessageWrite, ready), 15u);
  Call(slots::PeerReadyMessageRead, {ready, kStream});
  EXPECT_EQ(View<PeerReadyMessage>(base(), ready).peer_id, 99u);
}

// Set-up and resend on a client of the host at connection 1, over a walk
// of network objects the test lists.
class ReplicaArrivalTest : public ReplicaMessagesTest {
 protected:
  static constexpr uint32_t kObjects = 0x5EE00000, kObjectClass = 0x5EE80000;
  // Builds a client: its own lobby is made inactive and the host's active, with the host at
  // connection 1 and id 1. The client's own cycle starts at 3, and a set-up has to carry the same
  // number to be applied.
  void SetUp() override {
    ReplicaMessagesTest::SetUp();
    Double(slots::NetObjectQueryFirst, [this](PPCContext& c, uint8_t* b) {
      auto& q = View<NetObjectQuery>(b, c.r3.u32);
      q.filter = 0;
      q.current = objects_.empty() ? 0 : objects_[0];
    });
    // The query keeps nothing but the current object, so the next one is found by searching the
    // list for it. The last object has no successor and yields 0, which ends the walk.
    Double(slots::NetObjectQueryNext, [this](PPCContext& c, uint8_t* b) {
      auto& q = View<NetObjectQuery>(b, c.r3.u32);
      uint32_t next = 0;
      for (size_t i = 0; i + 1 < objects_.size(); ++i)
        if (objects_[i] == q.current) next = objects_[i + 1];
      q.current = next;
    });
    WriteU32(kObjectClass + kNetRecordClassIdSlot, StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = kNetObjectTypePlayer; }));
    WriteF32(kClampHigh, 1000.0f);
    WriteF32(kClampLow, -1000.0f);
    WriteF32(kImageHalf, 0.5f);
    // Stored values are cut to eight bits, as the setter's name and argument suggest, and land in
    // the map that the tests also write directly to set a cycle.
    int8_ = &Double(slots::PropertySetInt8, [this](PPCContext& c, uint8_t*) { value_[c.r3.u32] = c.r4.u32 & 0xFF; });
    ready_ = &Double(slots::PeerFlagSetAndNotify);
    clock_ = &Double(slots::MatchClockStart);
    // Looks up the word at offset 8 of the reference, where a player's record id is expected. An
    // id the test has not entered resolves to 0, meaning no object.
    Double(slots::NetRefResolve, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = resolved_[Load32(b, c.r3.u32 + 8)]; });
    queued_ = &Double(slots::NetMessageQueue);
    // Hands out a zeroed message in place of a copy, so nothing may be concluded from a clone's
    // contents.
    Double(slots::OrderedMessageClone, [](PPCContext& c, uint8_t* b) {
      c.r3.u64 = slots::AllocFromPoolZero.Call(c, b, static_cast<uint32_t>(sizeof(OrderedMessage)));
    });
    InstallFunctionTable();
    host_ = Remote(1, 1);
    State().mode = 4;
    Call(slots::LobbyManagerSetActive, {Own(), 0});
    Call(slots::LobbyManagerSetActive, {host_, 1});
    for (uint32_t p : {Own(), host_}) Bind(PeerProp(p, kPeerCycleProperty));
    value_[PeerProp(Own(), kPeerCycleProperty)] = 3;
  }
  // Lays out a player object and adds it to the walk. Record ids follow the order of creation, 40
  // for the first and 43 for the fourth, because the size is read before the object is added.
  uint32_t Object(uint32_t owner, bool in_play, float x, float y, float z) {
    const uint32_t o = kObjects + 0x1000 * static_cast<uint32_t>(objects_.size());
    WriteU32(o, kObjectClass);
    WriteU32(o + netplayer::kOwner, owner);
    WriteU8(o + netplayer::kInSession, in_play ? 1 : 0);
    WriteU32(o + netplayer::kRecordId, 40 + static_cast<uint32_t>(objects_.size()));
    WriteF32(o + kEntryObjectX, x);
    WriteF32(o + kEntryObjectY, y);
    WriteF32(o + kEntryObjectZ, z);
    objects_.push_back(o);
    return o;
  }
  // An incoming message is known by its connection: the apply functions judge the sender by this
  // field.
  uint32_t Arrived(rex::GuestFunctionSlot& factory, int32_t from) {
    const uint32_t m = Call(factory).u32();
    View<NetMessage>(base(), m).connection = from;
    return m;
  }
  std::vector<uint32_t> objects_;
  std::map<uint32_t, uint32_t> resolved_;
  uint32_t host_ = 0;
  CallRecorder *int8_ = nullptr, *ready_ = nullptr, *clock_ = nullptr, *queued_ = nullptr;
};

// Of the four objects the second is not in play and the third belongs to another peer, which
// leaves record ids 40 and 43. Rounding is a floor after adding a half, so it goes upwards at the
// half: -3.5 gives -3, while -7.75 gives floor(-7.25) = -8.
TEST_F(ReplicaArrivalTest, ASetUpDescribesThePeersPlayersInPlayWithTheirPositionsQuantised) {
  const uint32_t other = Remote(2, 2);
  Object(host_, true, 10.25f, -3.5f, 5000.0f);
  Object(host_, false, 1, 2, 3);
  Object(other, true, 1, 2, 3);
  Object(host_, true, -7.75f, 0, -2.0f);
  Peer(base(), host_).flag_c = 1;
  Peer(base(), host_).counter_word = 77;
  const uint32_t m = Call(slots::AllocFromPoolZero, {kReplicaMessageSize}).u32();
  EXPECT_EQ(Call(slots::PeerObjectsMessageInit, {m, host_, 4}).u32(), m);
  const auto& r = S(m);
  EXPECT_EQ(r.peer_id, 1u);
  EXPECT_EQ(r.peer_ready, 1);
  EXPECT_EQ(r.order, 77u);
  EXPECT_EQ(r.sync, 4u);
  EXPECT_EQ(r.has_time, 0) << "not this console's own record";
  ASSERT_EQ(r.entry_count, 2u);
  ASSERT_NE(r.entries, 0u);
  const auto& a = View<ReplicaSetupEntry>(base(), r.entries);
  const auto& b = View<ReplicaSetupEntry>(base(), r.entries + 40);
  EXPECT_EQ(a.ref.kind, kNetObjectTypePlayer);
  EXPECT_EQ(a.ref.index, 40u);
  EXPECT_EQ(a.values[0], 10) << "floor(10.25 + 0.5)";
  EXPECT_EQ(a.values[1], -3) << "floor(-3.5 + 0.5)";
  EXPECT_EQ(a.values[2], 1000) << "clamped first";
  EXPECT_EQ(b.ref.index, 43u);
  EXPECT_EQ(b.values[0], -8);
  EXPECT_EQ(b.values[2], -2);
  DestroyMessage(ctx(), base(), m);
}

// The cases run in order on the same state. The first three are refused for the sender, the cycle
// and hosting; the fourth is applied; the fifth is the same message again and changes nothing.
TEST_F(ReplicaArrivalTest, ASetUpIsAppliedOnceFromTheHostInTheCurrentCycle) {
  const uint32_t o = Object(host_, true, 0, 0, 0);
  // The reference carries record id 40 over the wire, and this entry turns it back into the object
  // whose position is checked at the end.
  resolved_[40] = o;
  const uint32_t made = Call(slots::AllocFromPoolZero, {kReplicaMessageSize}).u32();
  Call(slots::PeerObjectsMessageInit, {made, host_, 3});
  S(made).order = 900;
  auto& e = View<ReplicaSetupEntry>(base(), S(made).entries);
  e.values[0] = 11;
  e.values[1] = -12;
  e.values[2] = 13;
  e.flag = 1;
  e.generation = 9;
  // The wire form carries it to the client.
  Write(slots::ReplicaSetupMessageWrite, made);
  struct Case {
    int32_t from;
    uint32_t own_cycle;
    bool applied;
    bool own_hosts = false;  // a console that hosts takes no set-up
  } cases[] = {{2, 3, false}, {1, 5, false}, {1, 3, false, true}, {1, 3, true}, {1, 3, false}};
  for (const auto& c : cases) {
    value_[PeerProp(Own(), kPeerCycleProperty)] = c.own_cycle;
    Peer(base(), Own()).lobby_owner = c.own_hosts ? 1 : 0;
    const uint32_t m = Arrived(slots::ReplicaSetupMessageCreate, c.from);
    // The stream is started again for each case, so that every message is read from the same
    // bytes.
    Call(slots::BitStreamInit, {kStream, kData, 512});
    Call(slots::ReplicaSetupMessageRead, {m, kStream});
    const size_t before = int8_->count();
    // The result is 1 even for a refused set-up: it is finished with and not kept for another try.
    EXPECT_EQ(Call(slots::ReplicaSetupMessageApply, {m}).u32(), 1u);
    EXPECT_EQ(int8_->count() > before, c.applied) << c.from << " " << c.own_cycle << " " << c.own_hosts;
  }
  EXPECT_EQ(Peer(base(), Own()).flag_a, 1) << "this console takes part";
  EXPECT_EQ(PeerExpectedOrder(base(), host_), 900u);
  EXPECT_EQ(value_[PeerProp(host_, kPeerSetupStateProperty)], 1u);
  EXPECT_EQ(ready_->count(), 0u) << "the host's record was not ready";
  EXPECT_EQ(ReadF32(o + kEntryObjectX), 11.0f);
  EXPECT_EQ(ReadF32(o + kEntryObjectY), -12.0f);
  EXPECT_EQ(ReadF32(o + kEntryObjectZ), 13.0f);
  EXPECT_EQ(ReadU8(o + kEntryObjectFlag), 1);
  EXPECT_EQ(ReadU32(o + kEntryObjectGeneration), 9u);
  EXPECT_EQ(ReadU8(o + kEntryObjectSetUp), 1) << "a network player";
}

// Outside a migration the host may name another peer; during one, only a notice in which a peer
// names itself counts. A peer naming the host and the unknown id 9 set nothing.
TEST_F(ReplicaArrivalTest, AReadyNoticeCountsFromTheHostOutsideAMigrationOrFromThePeerItNames) {
  // Connection 0 is a real connection, so the sender may not be tested for being nonzero: its
  // notice about its own id 4 has to count.
  const uint32_t other = Remote(2, 2), zero = Remote(0, 4);
  struct Case {
    int32_t from;
    uint32_t names;
    uint32_t migration;
    uint32_t set;  // the record whose flag C is set, 0 for none
  } cases[] = {{1, 2, 0, other}, {1, 2, 1, 0}, {2, 2, 1, other}, {2, 1, 0, 0}, {1, 9, 0, 0},
               {0, 4, 1, zero},  {0, 2, 1, 0}};
  for (const auto& c : cases) {
    State().host_migration = c.migration;
    const uint32_t m = Arrived(slots::PeerReadyMessageCreate, c.from);
    View<PeerReadyMessage>(base(), m).peer_id = c.names;
    const size_t before = ready_->count();
    EXPECT_EQ(Call(slots::PeerReadyMessageApply, {m}).u32(), 1u);
    ASSERT_EQ(ready_->count(), before + (c.set != 0 ? 1 : 0)) << c.from << " names " << c.names;
    if (c.set != 0) {
      EXPECT_EQ(ready_->last().r[0], c.set);
    }
    EXPECT_EQ(queued_->count(), 0u) << "another console's readiness is not passed on";
  }
  State().host_migration = 0;
  // Named itself by the host: its own readiness goes to every peer but the host.
  Remote(3, 3);
  // Gives this console the id 5, so that the next notice is about itself.
  Call(slots::PeerActivate, {Own(), 5});
  const uint32_t m = Arrived(slots::PeerReadyMessageCreate, 1);
  View<PeerReadyMessage>(base(), m).peer_id = 5;
  Call(slots::PeerReadyMessageApply, {m});
  EXPECT_EQ(ready_->last().r[0], Own());
  // Collects the queued messages by connection, with the peer id each one carries. Connection 1 is
  // absent because the host sent the notice.
  std::map<uint32_t, uint32_t> sent;
  for (const auto& call : queued_->calls) sent[static_cast<uint32_t>(call.r[1])] = Load32(base(), static_cast<uint32_t>(call.r[0]) + 40);
  EXPECT_EQ(sent, (std::map<uint32_t, uint32_t>{{0, 5}, {2, 5}, {3, 5}}));
  // A hosting console takes no notice.
  Call(slots::LobbyManagerSetActive, {host_, 0});
  // The host has to step down first, so that this console is the one active host when the notice
  // arrives.
  Call(slots::LobbyManagerSetActive, {Own(), 1});
  const size_t before = ready_->count();
  const uint32_t h = Arrived(slots::PeerReadyMessageCreate, 2);
  View<PeerReadyMessage>(base(), h).peer_id = 2;
  Call(slots::PeerReadyMessageApply, {h});
  EXPECT_EQ(ready_->count(), before);
}

// The result tells whether the message is finished with: 0 keeps it for later, 1 ends it even if
// the resend could not be made. The outcome itself is in the peer's resend state, 1 for made and 2
// for not made.
TEST_F(ReplicaArrivalTest, AResendWaitsForTheCycleAndAnswersWhetherItWasMade) {
  const uint32_t p = Remote(2, 2);
  Bind(PeerProp(p, kPeerCycleProperty));
  // 0xFF stands for a cycle not yet known. It can't be compared with the 3 in the request, so the
  // request has to wait.
  value_[PeerProp(p, kPeerCycleProperty)] = 0xFF;
  WriteU32(kOrderNext, 40);
  auto ask = [&](uint32_t order, uint32_t sync) {
    const uint32_t m = Arrived(slots::HistoryResendMessageCreate, 1);
    auto& r = View<HistoryResendMessage>(base(), m);
    r.peer_id = 2;
    r.order = order;
    r.sync = sync;
    return Call(slots::HistoryResendMessageApply, {m}).u32();
  };
  EXPECT_EQ(ask(40, 3), 0u) << "held while the peer's cycle is unknown";
  value_[PeerProp(p, kPeerCycleProperty)] = 3;
  EXPECT_EQ(ask(500, 3), 1u);
  EXPECT_EQ(value_[PeerProp(p, kPeerResendStateProperty)], 2u) << "outside an empty history";
  EXPECT_EQ(PeerHistorySynced(base(), p), 0);
  // Order 40 could be met, so only the cycle holds this request back. It is asked while the state
  // is still 2, since a wrongly accepted request would turn it to 1.
  EXPECT_EQ(ask(40, 4), 1u);
  EXPECT_EQ(value_[PeerProp(p, kPeerResendStateProperty)], 2u) << "another cycle's request changes nothing";
  EXPECT_EQ(ask(40, 3), 1u);
  EXPECT_EQ(value_[PeerProp(p, kPeerResendStateProperty)], 1u) << "the next number: nothing to send, made";
  EXPECT_EQ(PeerHistorySynced(base(), p), 1);
  EXPECT_EQ(queued_->count(), 0u);
}

}  // namespace
}  // namespace tb::test
