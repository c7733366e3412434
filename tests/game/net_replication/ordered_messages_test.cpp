/*
 * Drives the ordered message stream between peers: numbering and history on the sending side, the
 * order and generation tests on the receiving side, and the bit layout in between. Tests build
 * messages in guest memory, apply or send them, and check the recorded calls and each peer's
 * expected number. Applying returns 0 when a message must be held and tried again, and 1 when it
 * is used up, whether or not it had an effect. Expected numbers and object generations persist
 * between calls, so later steps in a test depend on the earlier ones.
 */
#include <cmath>
#include <cstring>
#include <map>

#include "game/net_transport/peer_bench.h"
#include "front_end_setup/front_end_setup.h"
#include "stage_words/stage_words.h"
#include "game_state.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/net_player_records.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "net_records/peer_slots.h"
#include "net_records/properties.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/player_motion.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_sync.h"
#include "net_transport/transport_state.h"

namespace tb::test {
namespace {

// The ordered stream over the peer bench: the shared world's classes
// registered and installed, network objects as small fixture records the
// references resolve to, and the hand-over to the player code recorded.
class OrderedMessagesTest : public PeerBench {
 protected:
  static constexpr uint32_t kObjects = 0x5E000000;
  static constexpr uint32_t kObjectTable = 0x5E0F0000;
  static constexpr uint32_t kStream = 0x5E100000, kStreamData = 0x5E100100;

  void SetUp() override {
    PeerBench::SetUp();
    Call(slots::NetClassListInstall);
    // Queued messages are only recorded, with the message in the first argument and the connection
    // in the second, so tests can still inspect each copy afterwards.
    queued_ = &Double(slots::NetMessageQueue);
    // References resolve through the fixture's map by index; a kind other than object, or an index
    // not registered by Object, gives 0.
    Double(slots::NetRefResolve, [this](PPCContext& c, uint8_t* b) {
      const auto& ref = View<NetRef>(b, c.r3.u32);
      auto it = objects_.find(ref.index);
      c.r3.u64 = ref.kind == kNetRefObject && it != objects_.end() ? it->second : 0;
    });
    // An object that was never registered reads as slot 0, because the map's index operator
    // inserts a zero.
    Double(slots::NetPlayerSettingGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = slot_of_[c.r3.u32]; });
    hits_ = &Double(slots::PlayerHitDirectionApply);
    dispatched_ = &Double(slots::NetPlayerDispatch);
    // This double and the playback one read fixture members at call time, so a test can change the
    // answer between two applies of the same message.
    Double(slots::IsFrontEndStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = front_end_; });
    Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::SampleHistoryReached, [this](PPCContext& c, uint8_t*) { c.r3.u64 = reached_; });
    WriteU32(kObjectTable + 4 * kNetObjectSlotGetType, StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 2; }));
    InstallFunctionTable();
    // Without this the order test holds even a due message, and nothing in these tests would
    // apply.
    PeerReplicationReady(base(), Own()) = 1;
  }

  // A network object with object index `index`, owned by `owner`, at
  // generation `generation`, held by player slot `slot`.
  uint32_t Object(uint32_t index, uint32_t owner, uint32_t generation, uint32_t slot = 0) {
    // Each index has its own 0x1000 block, so object 3 lies at 0x5E003000 and its address can be
    // told from its index.
    const uint32_t o = kObjects + 0x1000 * index;
    WriteU32(o, kObjectTable);
    WriteU32(o + 12, owner);
    // The object carries a reference to itself, which is where outgoing messages can get the index
    // they send.
    auto& self = View<NetRef>(base(), o + netobject::kSelf);
    self.kind = kNetRefObject;
    self.index = index;
    self.target = o;
    WriteU32(o + netobject::kGeneration, generation);
    // Both maps must be filled for the doubles to find the object; calling again with the same
    // index overwrites its entry.
    objects_[index] = o;
    slot_of_[o] = slot;
    return o;
  }

  uint32_t Create(rex::GuestFunctionSlot& factory) { return Call(factory).u32(); }
  // A hit as `peer_connection` would send it: numbered `order`.
  uint32_t Hit(int32_t connection, uint32_t order, uint32_t attacker, uint32_t target, uint32_t generation,
               float a = 10.0f, uint8_t final_hit = 0) {
    const uint32_t m = Create(slots::PlayerHitMessageCreate);
    auto& h = View<PlayerHitMessage>(base(), m);
    // Order, connection and generation are set by hand here, so a test can produce early, stale or
    // duplicate messages that a normal send would not.
    h.ordered.header.connection = connection;
    h.ordered.order_number = order;
    h.attacker.kind = kNetRefObject;
    h.attacker.index = attacker;
    h.target.kind = kNetRefObject;
    h.target.index = target;
    h.target_generation = generation;
    h.amount_a = a;
    h.amount_b = 0.0f;
    h.final_hit = final_hit;
    return m;
  }
  uint32_t Apply(uint32_t m) { return Call(slots::PlayerHitApply, {m}).u32(); }
  uint32_t Expected(uint32_t peer) { return PeerExpectedOrder(base(), peer); }
  MessageList& History() { return View<MessageList>(base(), kOrderHistory); }

  void StreamInit() {
    // Clears the buffer before a write. Reading back uses BitStreamInit alone, which returns to
    // the start while keeping the written bytes.
    std::memset(rex::GuestToHost(base(), kStreamData), 0, 64);
    Call(slots::BitStreamInit, {kStream, kStreamData, 64});
  }
  uint64_t Bits() { return bitstream::BitPosition(View<BitStream>(base(), kStream)); }

  std::map<uint32_t, uint32_t> objects_, slot_of_;
  CallRecorder *queued_ = nullptr, *hits_ = nullptr, *dispatched_ = nullptr;
  uint32_t front_end_ = 0, reached_ = 1;
};

TEST_F(OrderedMessagesTest, TheHistoryNumbersIn10BitsAndKeeps513Masters) {
  // The 600 messages take numbers 0 to 599. With 513 kept, the oldest left is 600 - 513 = 87.
  for (int i = 0; i < 600; ++i) Call(slots::OrderHistoryAppend, {Create(slots::PlayerHitMessageCreate)});
  EXPECT_EQ(ReadU32(kOrderHistoryCount), 513u);
  EXPECT_EQ(History().count, 513u);
  EXPECT_EQ(View<OrderedMessage>(base(), History().first).order_number, 87u);
  EXPECT_EQ(View<OrderedMessage>(base(), History().last).order_number, 599u);
  for (int i = 600; i < 1024; ++i) Call(slots::OrderHistoryAppend, {Create(slots::PlayerHitMessageCreate)});
  // Numbers 0 to 1023 are now used up, so this one wraps round to 0.
  const uint32_t wrapped = Create(slots::PlayerHitMessageCreate);
  Call(slots::OrderHistoryAppend, {wrapped});
  EXPECT_EQ(View<OrderedMessage>(base(), wrapped).order_number, 0u) << "the 1,025th";
  // A reset empties the list and also restarts the numbering, so the next master would get 0.
  Call(slots::OrderHistoryReset);
  EXPECT_EQ(History().first, 0u);
  EXPECT_EQ(ReadU32(kOrderHistoryCount), 0u);
  EXPECT_EQ(ReadU32(kOrderNext), 0u);
}

TEST_F(OrderedMessagesTest, TheOrderTestAppliesTheExpectedHoldsTheNext512AndDropsTheRest) {
  const uint32_t peer = Join(2, 2);
  PeerExpectedOrder(base(), peer) = 5;
  struct Case {
    uint32_t number, answer;  // 0 due, 1 early, 2 stale
  } cases[] = {{5, 0}, {6, 1}, {517, 1}, {518, 2}, {0, 2}, {4, 2}};
  for (const Case& c : cases) {
    const uint32_t m = Hit(2, c.number, 1, 2, 0);
    EXPECT_EQ(Call(slots::OrderCheck, {m}).u32(), c.answer) << c.number;
  }
  // A connection without a peer numbers nothing; this console not ready holds all.
  EXPECT_EQ(Call(slots::OrderCheck, {Hit(9, 5, 1, 2, 0)}).u32(), 3u);
  // The same number 5 was due a moment ago; with this console not ready it is answered as early
  // instead of being lost.
  PeerReplicationReady(base(), Own()) = 0;
  EXPECT_EQ(Call(slots::OrderCheck, {Hit(2, 5, 1, 2, 0)}).u32(), 1u);
}

TEST_F(OrderedMessagesTest, GenerationsCompareModulo16) {
  // The result is the message's generation minus the object's, modulo 16: 1 - 15 gives 2, and 15 -
  // 1 gives 14. Small results mean ahead and large ones behind, so a plain less-than on the two
  // values would fail at the wrap.
  const uint32_t at15 = Object(1, Own(), 15), at1 = Object(2, Own(), 1);
  EXPECT_EQ(Call(slots::GenerationCompare, {1, at15}).u32(), 2u) << "ahead";
  EXPECT_EQ(Call(slots::GenerationCompare, {15, at1}).u32(), 14u) << "behind";
  EXPECT_EQ(Call(slots::GenerationCompare, {1, at1}).u32(), 0u);
}

TEST_F(OrderedMessagesTest, OneCopyPerTakingPartPeerStaysLinkedToTheMaster) {
  const uint32_t ready = Join(2, 2), synced = Join(3, 3);
  Join(4, 4);  // neither flag: nothing
  // Either flag alone is enough to receive a copy: one peer gets only the ready flag, the other
  // only the synced flag.
  PeerReplicationReady(base(), ready) = 1;
  PeerHistorySynced(base(), synced) = 1;
  const uint32_t master = Create(slots::PlayerHitMessageCreate);
  View<PlayerHitMessage>(base(), master).amount_a = 3.0f;
  // The append comes first because it gives the master its number, which the copies then carry.
  Call(slots::OrderHistoryAppend, {master});
  Call(slots::OrderedSendToPeers, {master});
  ASSERT_EQ(queued_->count(), 2u);
  const uint32_t first = static_cast<uint32_t>(queued_->calls[0].r[0]);
  const uint32_t second = static_cast<uint32_t>(queued_->calls[1].r[0]);
  EXPECT_EQ(queued_->calls[0].r[1], 2u);
  EXPECT_EQ(queued_->calls[1].r[1], 3u);
  EXPECT_EQ(View<OrderedMessage>(base(), first).order_number, View<OrderedMessage>(base(), master).order_number.get());
  EXPECT_EQ(View<PlayerHitMessage>(base(), first).amount_a, 3.0f);
  EXPECT_NE(View<NetMessage>(base(), first).delivery, 0u) << "reliable";
  // Newest first after the master; destroying the middle keeps the rest linked.
  EXPECT_EQ(View<OrderedMessage>(base(), master).next_copy, second);
  EXPECT_EQ(View<OrderedMessage>(base(), second).next_copy, first);
  // At this point the chain runs master, second, first, so removing second has to repair a link on
  // both sides.
  Call(slots::PlayerHitMessageDestroy, {second, 0});
  EXPECT_EQ(View<OrderedMessage>(base(), master).next_copy, first);
  EXPECT_EQ(View<OrderedMessage>(base(), first).previous_copy, master);
}

// A chained hit leaves its connection's chain on destruction: its
// neighbours join and the slot's newest word steps back; an unchained one,
// whatever its pass bytes, leaves the chain alone.
TEST_F(OrderedMessagesTest, DestroyingAChainedHitUnlinksItFromItsConnection) {
  ASSERT_TRUE(ConnectionIndexValid(base(), 5));
  // This word holds the connection's newest chained hit, the end from which the chain is followed
  // back.
  const uint32_t slot = Call(slots::ConnectionSlotAddr, {5}).u32();
  uint32_t hit[3];
  for (uint32_t& m : hit) {
    m = Hit(5, 0, 1, 2, 0);
    View<PlayerHitMessage>(base(), m).chained = 1;
  }
  // Links the three by hand, oldest to newest, with 0 at both ends.
  for (int i = 0; i < 3; ++i) {
    View<PlayerHitMessage>(base(), hit[i]).chain_previous = i > 0 ? hit[i - 1] : 0;
    View<PlayerHitMessage>(base(), hit[i]).chain_next = i < 2 ? hit[i + 1] : 0;
  }
  WriteU32(slot, hit[2]);
  Call(slots::PlayerHitMessageDestroy, {hit[1], 0});
  EXPECT_EQ(View<PlayerHitMessage>(base(), hit[0]).chain_next, hit[2]);
  EXPECT_EQ(View<PlayerHitMessage>(base(), hit[2]).chain_previous, hit[0]);
  EXPECT_EQ(View<PlayerHitMessage>(base(), hit[1]).chain_next, 0u);
  EXPECT_EQ(View<PlayerHitMessage>(base(), hit[1]).chain_previous, 0u);
  EXPECT_EQ(ReadU32(slot), hit[2]) << "not the newest";
  // The middle hit has already left, so the slot steps back from hit[2] straight to hit[0].
  Call(slots::PlayerHitMessageDestroy, {hit[2], 0});
  EXPECT_EQ(ReadU32(slot), hit[0]);
  EXPECT_EQ(View<PlayerHitMessage>(base(), hit[0]).chain_next, 0u);
  // Unchained, with both pass bytes set and stale links: nothing moves.
  const uint32_t loose = Hit(5, 0, 1, 2, 0);
  auto& l = View<PlayerHitMessage>(base(), loose);
  l.pass_a = 1;
  l.pass_b = 1;
  l.chain_previous = hit[0];
  // The slot names the loose hit itself, so an unlink that trusted the slot or the stale link
  // instead of the chained byte would change it.
  WriteU32(slot, loose);
  Call(slots::PlayerHitMessageDestroy, {loose, 0});
  EXPECT_EQ(ReadU32(slot), loose);
  EXPECT_EQ(View<PlayerHitMessage>(base(), hit[0]).chain_next, 0u);
}

// The lobby's two agreement steps hold only when every taking-part peer's
// running property reads as the step wants; a peer not taking part, or
// exempt, is not asked.
TEST_F(OrderedMessagesTest, TheAgreementStepsAskEveryTakingPartPeer) {
  constexpr uint32_t kManager = 0x5EC00000, kRunningTable = 0x5EC10000, kExemptTable = 0x5EC10100;
  const uint32_t other = Join(2, 2);
  std::map<uint32_t, uint32_t> running, exempt;
  uint32_t wanted = 1;
  // The doubles capture the test's locals by reference, so a changed map entry or flag takes
  // effect on the next call.
  Double(slots::AllPeersPropertyTest, [&](PPCContext& c, uint8_t*) { c.r3.u64 = wanted; });
  WriteU32(kManager + kReplicationRunningProperty, kRunningTable);
  WriteU32(kRunningTable + kPropertyValueForPeerSlot,
           StandIn([&](PPCContext& c, uint8_t*) { c.r3.u64 = running[c.r4.u32]; }));
  // The call receives the address of the property inside the peer record; subtracting the offset
  // gives back the peer, which is the key of the map.
  WriteU32(kExemptTable + kPropertyValueSlot,
           StandIn([&](PPCContext& c, uint8_t*) { c.r3.u64 = exempt[c.r3.u32 - kPeerExemptProperty]; }));
  for (uint32_t p : {Own(), other}) {
    WriteU32(p + kPeerExemptProperty, kExemptTable);
    Peer(base(), p).flag_a = 1;
  }
  InstallFunctionTable();
  auto steps = [&] {
    return std::pair{Call(slots::LobbyAgreementStepA).u32(), Call(slots::LobbyAgreementStepB).u32()};
  };
  WriteU32(kLobbyManagerInstance, 0);
  EXPECT_EQ(steps(), std::pair(0u, 0u)) << "no lobby";
  WriteU32(kLobbyManagerInstance, kManager);
  // Step A holds when every peer asked reads 1, step B when every one reads 0, and a mix fails
  // both. In {1, 0, 1, 1, 1, 0} the other peer's 0 is ignored because it is exempt, so A holds on
  // this console's 1; with its flag cleared the result is the same.
  struct Case {
    uint32_t own, theirs, their_exempt, their_flag, a, b;
  } cases[] = {{1, 1, 0, 1, 1, 0}, {0, 0, 0, 1, 0, 1}, {1, 0, 0, 1, 0, 0},
               {1, 0, 1, 1, 1, 0}, {1, 0, 0, 0, 1, 0}, {0, 1, 0, 1, 0, 0}};
  for (const Case& k : cases) {
    running[Own()] = k.own;
    running[other] = k.theirs;
    exempt[other] = k.their_exempt;
    Peer(base(), other).flag_a = static_cast<uint8_t>(k.their_flag);
    EXPECT_EQ(steps(), std::pair(k.a, k.b)) << k.own << k.theirs << k.their_exempt << k.their_flag;
  }
  wanted = 0;
  running[other] = 1;
  EXPECT_EQ(steps(), std::pair(0u, 0u)) << "the property not wanted by all";
}

TEST_F(OrderedMessagesTest, AHitRoundTripKeepsItsAmountsBitForBit) {
  Object(3, Own(), 0);
  Object(4, Own(), 9);
  const uint32_t m = Create(slots::PlayerHitMessageCreate);
  // The generation is not passed in: the build takes the 9 from the target object, as the
  // read-back below confirms.
  Call(slots::PlayerHitMessageBuild, {m, objects_[3], objects_[4], 1, 0, 1}, {0.0f, 0.0f});
  // The largest number that fits in 10 bits, so a field that is too narrow would show.
  View<OrderedMessage>(base(), m).order_number = 1023;
  // Negative zero, the smallest denormal and a NaN with a payload. They are stored and compared as
  // words, since as floats the NaN would not equal itself and negative zero would pass for zero.
  const uint32_t patterns[] = {0x80000000u, 0x00000001u, 0x7FC00001u};
  for (uint32_t bits : patterns) {
    Store32(base(), m + offsetof(PlayerHitMessage, amount_a), bits);
    Store32(base(), m + offsetof(PlayerHitMessage, amount_b), ~bits);
    StreamInit();
    Call(slots::PlayerHitMessageWrite, {m, kStream});
    // Class, order number, two object references of 9 bits, generation, two 32-bit amounts and
    // three flags, 107 bits in all.
    EXPECT_EQ(Bits(), 8u + 10 + 9 + 9 + 4 + 64 + 3);
    Call(slots::BitStreamInit, {kStream, kStreamData, 64});
    const uint32_t back = Create(slots::PlayerHitMessageCreate);
    Call(slots::PlayerHitMessageRead, {back, kStream});
    const auto& h = View<PlayerHitMessage>(base(), back);
    EXPECT_EQ(Load32(base(), back + offsetof(PlayerHitMessage, amount_a)), bits);
    EXPECT_EQ(Load32(base(), back + offsetof(PlayerHitMessage, amount_b)), ~bits);
    EXPECT_EQ(h.ordered.order_number, 1023u);
    EXPECT_EQ(h.target.index, 4u);
    EXPECT_EQ(h.target_generation, 9u);
    // The three flags are built as 1, 0, 1, so a swap of neighbouring bits would be noticed.
    EXPECT_EQ(h.final_hit, 1);
    EXPECT_EQ(h.pass_a, 0);
    EXPECT_EQ(h.pass_b, 1);
  }
}

TEST_F(OrderedMessagesTest, HitsApplyOnceInOrderInTheirGeneration) {
  const uint32_t peer = Join(2, 2);
  Object(1, peer, 0);       // the attacker, the sender's
  Object(2, Own(), 3, 1);   // the target, here at generation 3
  // The target is held by player slot 1, and the records are 4-byte entries, so its entry is at
  // +4.
  WriteU32(kPlayerRecords + 4, 0x5E800000);  // its player record
  // This one message is applied three times: first it is early, then due but ahead of its target's
  // generation, and at last it takes effect.
  const uint32_t ahead = Hit(2, 1, 1, 2, 4);
  EXPECT_EQ(Apply(ahead), 0u) << "early: number 1 before 0";
  // Number 0 at the target's own generation 3 goes through and moves the expected number to 1.
  EXPECT_EQ(Apply(Hit(2, 0, 1, 2, 3, 7.0f)), 1u);
  ASSERT_EQ(hits_->count(), 1u);
  EXPECT_EQ(hits_->last().r[0], objects_[1]);
  EXPECT_EQ(hits_->last().f[0], 7.0);
  EXPECT_EQ(Apply(Hit(2, 0, 1, 2, 3)), 1u) << "a duplicate is stale";
  EXPECT_EQ(hits_->count(), 1u);
  EXPECT_EQ(Apply(ahead), 0u) << "due, but the target is a generation behind it";
  // The target catches up to the hit's generation 4, which is all the held message was waiting
  // for.
  WriteU32(objects_[2] + netobject::kGeneration, 4);
  EXPECT_EQ(Apply(ahead), 1u);
  EXPECT_EQ(hits_->count(), 2u);
  EXPECT_EQ(Expected(peer), 2u);
  // Behind the target, not finite, or an attacker the sender does not own:
  // used up without effect.
  WriteU32(objects_[2] + netobject::kGeneration, 6);
  EXPECT_EQ(Apply(Hit(2, 2, 1, 2, 5)), 1u);
  EXPECT_EQ(Apply(Hit(2, 3, 1, 2, 6, NAN)), 1u);
  Object(5, Own(), 0);
  EXPECT_EQ(Apply(Hit(2, 4, 5, 2, 6)), 1u);
  EXPECT_EQ(hits_->count(), 2u);
  // The three refused hits still moved the expected number from 2 to 5. If they did not, each
  // later message from that peer would be held for good.
  EXPECT_EQ(Expected(peer), 5u);
}

TEST_F(OrderedMessagesTest, AStateChangeWaitsForThePlaybackAndSetsTheGeneration) {
  const uint32_t peer = Join(2, 2);
  // The object stands at 15 and the change brings 0, which is one ahead after the wrap and
  // therefore the next generation, not an old one.
  const uint32_t o = Object(7, peer, 15);
  WriteU32(o + netplayer::kSecondObject, 0x5E900000);
  const uint32_t m = Create(slots::ObjectStateChangeCreate);
  auto& c = View<ObjectStateChangeMessage>(base(), m);
  c.ordered.header.connection = 2;
  c.ordered.order_number = 0;
  c.subject.kind = kNetRefObject;
  c.subject.index = 7;
  c.new_generation = 0;
  c.change_time = 1234;
  // The same message is offered three times, with one more condition lifted each time. A held
  // change must leave the expected number alone, or the retry would be stale.
  reached_ = 0;
  EXPECT_EQ(Call(slots::ObjectStateChangeApply, {m}).u32(), 0u) << "playback not there yet";
  EXPECT_EQ(dispatched_->count(), 0u);
  reached_ = 1;
  front_end_ = 1;
  EXPECT_EQ(Call(slots::ObjectStateChangeApply, {m}).u32(), 0u) << "held on the front end";
  front_end_ = 0;
  EXPECT_EQ(Call(slots::ObjectStateChangeApply, {m}).u32(), 1u);
  ASSERT_EQ(dispatched_->count(), 1u);
  EXPECT_EQ(dispatched_->last().r[1], 1234u);
  EXPECT_EQ(dispatched_->last().r[2], 0u);
  // Three attempts, but only the one that took effect counted.
  EXPECT_EQ(Expected(peer), 1u);
}

TEST_F(OrderedMessagesTest, StateValuesTravelInOneBitOrNine) {
  for (uint32_t value : {0u, 1u, 200u}) {
    const uint32_t m = Create(slots::ObjectStateChangeCreate);
    // Zero costs a single bit; other values cost that bit and 8 more. The message is 59 bits for 0
    // and 67 for 1 or 200.
    View<ObjectStateChangeMessage>(base(), m).state_value = value;
    View<ObjectStateChangeMessage>(base(), m).state_flag = 1;  // the bit after the value
    StreamInit();
    Call(slots::ObjectStateChangeWrite, {m, kStream});
    // The subject was left without an object, so its reference takes 2 bits here instead of 9.
    EXPECT_EQ(Bits(), 8u + 10 + 2 + 32 + 4 + 1 + (value != 0 ? 9 : 1) + 1);
    Call(slots::BitStreamInit, {kStream, kStreamData, 64});
    const uint32_t back = Create(slots::ObjectStateChangeCreate);
    // The 77 makes sure that reading a zero really stores it, though no value bits follow.
    View<ObjectStateChangeMessage>(base(), back).state_value = 77;
    Call(slots::ObjectStateChangeRead, {back, kStream});
    EXPECT_EQ(View<ObjectStateChangeMessage>(base(), back).state_value, value);
    EXPECT_EQ(View<ObjectStateChangeMessage>(base(), back).state_flag, 1) << value;
  }
}

TEST_F(OrderedMessagesTest, AmountsAndWaitsFollowTheGeneration) {
  const uint32_t peer = Join(2, 2);
  const uint32_t o = Object(8, peer, 2);
  StoreF32(base(), o + netobject::kAmountValue, 10.0f);
  auto make = [&](rex::GuestFunctionSlot& factory, uint32_t order, uint32_t generation) {
    const uint32_t m = Create(factory);
    // The add, subtract and wait messages are all filled through this one view, as they share the
    // fields set here.
    auto& a = View<ObjectAmountMessage>(base(), m);
    a.ordered.header.connection = 2;
    a.ordered.order_number = order;
    a.subject.kind = kNetRefObject;
    a.subject.index = 8;
    a.generation = generation;
    a.amount = 5;
    return m;
  };
  // At the object's generation 2 the add applies, 10 + 5 = 15.
  EXPECT_EQ(Call(slots::ObjectAmountAddApply, {make(slots::ObjectAmountAddCreate, 0, 2)}).u32(), 1u);
  EXPECT_EQ(LoadF32(base(), o + netobject::kAmountValue), 15.0f);
  // The wait holds number 1, and so all later numbers, until the object reaches generation 3.
  const uint32_t wait = make(slots::ObjectGenerationWaitCreate, 1, 3);
  EXPECT_EQ(Call(slots::ObjectGenerationWaitApply, {wait}).u32(), 0u) << "the copy is still at 2";
  WriteU32(o + netobject::kGeneration, 3);
  EXPECT_EQ(Call(slots::ObjectGenerationWaitApply, {wait}).u32(), 1u);
  EXPECT_EQ(Call(slots::ObjectAmountSubtractApply, {make(slots::ObjectAmountSubtractCreate, 2, 2)}).u32(), 1u)
      << "behind: used up";
  EXPECT_EQ(LoadF32(base(), o + netobject::kAmountValue), 15.0f);
  // Now at the object's own generation, the subtraction applies, 15 - 5 = 10.
  EXPECT_EQ(Call(slots::ObjectAmountSubtractApply, {make(slots::ObjectAmountSubtractCreate, 3, 3)}).u32(), 1u);
  EXPECT_EQ(LoadF32(base(), o + netobject::kAmountValue), 10.0f);
  EXPECT_EQ(Expected(peer), 4u);
  // 255 travels as eight 1 bits; the wait's flags never travel.
  const uint32_t m = make(slots::ObjectAmountAddCreate, 0, 0);
  View<ObjectAmountMessage>(base(), m).amount = 255;
  StreamInit();
  Call(slots::ObjectAmountWrite, {m, kStream});
  Call(slots::BitStreamInit, {kStream, kStreamData, 64});
  const uint32_t back = Create(slots::ObjectAmountAddCreate);
  Call(slots::ObjectAmountRead, {back, kStream});
  EXPECT_EQ(View<ObjectAmountMessage>(base(), back).amount, 255u);
  // A freshly created wait already has this flag set, without anything read from a stream.
  EXPECT_EQ(ReadU8(Create(slots::ObjectGenerationWaitCreate) + kWaitFlagB), 1);
}

TEST_F(OrderedMessagesTest, TheSenderSendsOnlyHitsByItsOwnPlayersAndAWaitForItsFinishedOnes) {
  const uint32_t peer = Join(2, 2);
  // Only peers taking part are sent copies, so without this the queue would stay empty whatever
  // the sender decides.
  PeerReplicationReady(base(), peer) = 1;
  const uint32_t mine = Object(1, Own(), 0), theirs = Object(2, peer, 0), target = Object(3, Own(), 6);
  Double(slots::PlayerObjectStep, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::NetObjectTimedUpdate);
  InstallFunctionTable();
  // The attacker decides whether the hit is ours to send; the target always belongs to this
  // console, at generation 6.
  auto send = [&](uint32_t attacker, uint8_t final_hit, float a) {
    Call(slots::PlayerHitSend, {attacker, target, 0, 0, final_hit, 0, 0, 0}, {a, 0.0f});
  };
  send(mine, 0, 0.0f);  // both amounts at the threshold
  EXPECT_EQ(queued_->count(), 0u);
  send(mine, 0, 4.0f);
  ASSERT_EQ(queued_->count(), 1u);
  // Guest words are big-endian, so the low byte of the generation is the one at +3.
  EXPECT_EQ(ReadU8(queued_->last().r[0] + offsetof(PlayerHitMessage, target_generation) + 3), 6);
  send(theirs, 1, 4.0f);  // not ours to send, but our target finished: a wait
  ASSERT_EQ(queued_->count(), 2u);
  // The send with zero amounts left no master behind, so it used no order number that receivers
  // would wait for.
  EXPECT_EQ(ReadU32(kOrderHistoryCount), 2u) << "the hit's master and the wait's";
  EXPECT_EQ(View<ObjectAmountMessage>(base(), static_cast<uint32_t>(queued_->last().r[0])).generation, 6u);
}

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

TEST_F(OrderedMessagesTest, AStateChangeWrapsTheGenerationAndAReceiverAt15SeesItAhead) {
  const uint32_t peer = Join(2, 2);
  // With the peer ready, the change below produces exactly one copy to inspect.
  PeerReplicationReady(base(), peer) = 1;
  Double(slots::PlayerObjectStep, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::NetModeGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 4; });
  InstallFunctionTable();
  const uint32_t mine = Object(6, Own(), 15);
  // The sender advances its own object as it sends: 15 + 1 wraps to 0 in 4 bits, and the message
  // carries the new value.
  Call(slots::NetEventSendC, {mine, 0, 0, 0});
  EXPECT_EQ(ReadU32(mine + netobject::kGeneration), 0u);
  ASSERT_EQ(queued_->count(), 1u);
  const uint32_t copy = static_cast<uint32_t>(queued_->last().r[0]);
  EXPECT_EQ(View<ObjectStateChangeMessage>(base(), copy).new_generation, 0u);
  EXPECT_EQ(View<ObjectStateChangeMessage>(base(), copy).subject.index, 6u);
  // The same change as a receiver whose copy is still at 15 sees it.
  const uint32_t theirs = Object(9, peer, 15);
  EXPECT_EQ(Call(slots::GenerationCompare, {0, theirs}).u32(), 1u) << "one ahead";
  // Not ready here: nothing advances, nothing goes out.
  PeerReplicationReady(base(), Own()) = 0;
  Call(slots::NetEventSendC, {mine, 0, 0, 0});
  EXPECT_EQ(ReadU32(mine + netobject::kGeneration), 0u);
  EXPECT_EQ(queued_->count(), 1u);
}

}  // namespace
}  // namespace tb::test
