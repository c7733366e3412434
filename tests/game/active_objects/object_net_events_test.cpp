/*
 * Checks how a player's held items become dropped objects on one machine and are recreated on a
 * second one with its own memory. The local event spawns a drop for each held item that has a
 * pick-up and, in a multi-player network game, gives it an id and sends id and item code. The send
 * double captures that message, and DeliverToPeer hands it to the peer's message handler together
 * with a claimed sender. The doubles serve both machines and tell them apart by memory base, so
 * both must be populated before any event runs.
 */
#include <map>
#include <set>

#include "active_objects/active_objects.h"
#include "active_objects/held_item_models.h"
#include "front_end_setup/front_end_setup.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/net_transport.h"
#include "player_control/inventory.h"
#include "players/player_record.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/id_counters.h"
#include "support/peer_link.h"
#include "support/world_bench.h"
#include "render_models/render_models.h"
#include "net_session/object_events.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kPlayersAt = 0x3B100000;  // four PlayerRecords, 0x4000 apart
constexpr uint32_t kOwnersAt = 0x3B200000;   // body owners, 0x400 apart
constexpr uint32_t kHeldAt = 0x3B280000;     // held objects' records
constexpr uint32_t kMessageAt = 0x3B300000;  // where a machine builds or receives a message
constexpr int32_t kFirstSpawn = 600;         // position records the spawn double hands out
// Word 60 of a position record keeps this value when a drop gets no network id.
constexpr uint32_t kNoId = 0xFFFFFFFF;

uint32_t player_at(int i) { return kPlayersAt + 0x4000u * i; }
uint32_t owner_at(int i) { return kOwnersAt + 0x400u * i; }

// The player records, bodies and body owners of one console.
void put_players(uint8_t* base, std::initializer_list<int> present, int current) {
  // Player i always has position record 10 + i as body, which is why tests reach player 2's body
  // as record 12. Running this again restores links that a test has cleared.
  for (int i : present) {
    const uint32_t body = PositionAddress(10 + i);
    Store32(base, kPlayerRecords + 4u * i, player_at(i));
    Store32(base, player_at(i) + 428, body);
    Store8(base, body, kThingPlayerBody);
    Store32(base, body + 8, owner_at(i));
  }
  Store32(base, kCurrentPlayerWord, player_at(current));
}

// The four arguments of one spawn call, in register order from r3 to r6.
struct Drop {
  uint32_t owner, model, code, flags;
};

// The fixture sets up two consoles that share the doubles, the recorders and the id counters,
// while held items and drops are kept per machine. Counts on release and drop therefore add up
// over both machines.
class ObjectNetEventsTest : public WorldBench {
 protected:
  static constexpr int kHere = 0, kPeer = 1;

  void SetUp() override {
    WorldBench::SetUp();
    ASSERT_TRUE(peer.ok());
    ResetPositionPool(peer.base());
    // Both flags are needed before a drop gets an id or a message; the table in
    // WhoDropsAndWhetherTheyTellThePeers turns them off.
    network_game = 1;
    multiplayer = 1;
    map_calls = &Double(slots::MapItemCodeToType, [](PPCContext& c, uint8_t*) {
      const int32_t code = c.r3.s32;
      // Only codes 5, 19, 30 and 88 have a pick-up, with type 100 + code, so 5 gives 105. Any
      // other code gives -1 and must not lead to a spawn.
      c.r3.s64 = (code == 5 || code == 30 || code == 19 || code == 88) ? 100 + code : -1;
    });
    Double(slots::InventoryHasItemA, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = held[b].count(c.r3.s32); });
    Double(slots::SpawnObjectForOwner, [this](PPCContext& c, uint8_t* b) {
      // The attempt is recorded before the refusal below, so drops counts refused spawns as well.
      drops[b].push_back({c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32});
      if (refuse_code == c.r5.s32) {
        c.r3.u64 = 0;
        return;
      }
      // The size already includes this attempt, so the first spawn after a clear gets record 601.
      const uint32_t p = PositionAddress(kFirstSpawn + static_cast<int32_t>(drops[b].size()));
      Store32(b, p + 60, kNoId);  // as a freshly taken record
      c.r3.u64 = p;
    });
    release = &Double(slots::ReleaseAttachedObject);
    drop = &Double(slots::DropObject);
    // Only this machine can own the current player. The peer always answers 0, so what it spawns
    // has to come from a message.
    Double(slots::CurrentPlayerNetValue, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = b == base() ? owns : 0; });
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
    Double(slots::SequenceCounterNext, [this](PPCContext& c, uint8_t*) {
      const uint32_t index = c.r3.u32, flag = c.r4.u32;
      // An id packs the player into the low two bits, the flag into bit 2 and a running count
      // above them. Player 2 with flag 0 gets 2, then 2 + 8 = 10.
      c.r3.u64 = index + 4 * flag + 8 * counters[index]++;
    });
    Double(slots::NetEventSendA, [this](PPCContext& c, uint8_t* b) {
      Store32(b, kMessageAt + 40, c.r3.u32);
      Store32(b, kMessageAt + 44, c.r4.u32);
      // The id at 40 and the code at 44 are the last words of the message, so 48 bytes cover both.
      link.Capture(b == base() ? kHere : kPeer, b, kMessageAt, 48);
    });
    put_players(base(), {0, 2}, 2);
    put_players(peer.base(), {0, 1, 2}, 0);
  }

  // Delivers every message of this machine to the peer as sent by `sender`.
  size_t DeliverToPeer(ItemDropSender sender) {
    // The sender comes from the test and not from the message, so a test can pair any id with any
    // sender. The result is the number of messages delivered.
    return link.Deliver(kPeer, peer.base(), kMessageAt, [&](uint32_t message, const CapturedMessage&) {
      ApplyItemDropMessage(peer.ctx(), peer.base(), message, sender);
    });
  }
  // Here n counts from 1, and the result is only an address, so the caller chooses which machine's
  // memory to read it from.
  uint32_t SpawnedHere(uint8_t* b, int n) const { return PositionAddress(kFirstSpawn + n); }

  PeerMachine peer;
  MessageLink link;
  std::map<const uint8_t*, std::set<int32_t>> held;
  std::map<const uint8_t*, std::vector<Drop>> drops;
  std::map<uint32_t, uint32_t> counters;
  int32_t refuse_code = -1;
  uint32_t owns = 1;
  CallRecorder* map_calls = nullptr;
  CallRecorder* release = nullptr;
  CallRecorder* drop = nullptr;
};

TEST_F(ObjectNetEventsTest, ADyingPlayersItemsFallHereAndAtThePeer) {
  // Two held objects are marked for removal; items 5 and 30 have pick-ups,
  // 40 has none, 19 is not held.
  const uint32_t held_a = PositionAddress(50), held_b = PositionAddress(51);
  WriteU32(held_a + 8, kHeldAt);
  WriteU32(held_b + 8, kHeldAt + 0x200);
  // A bit set beforehand shows that marking for removal adds to the flags: 0x10 becomes 0x14,
  // while the other object's empty word becomes 0x04.
  WriteU32(kHeldAt + 100, 0x10);
  WriteU32(owner_at(2) + 352, held_a);
  WriteU32(owner_at(2) + 356, held_b);
  held[base()] = {30, 5, 40};

  ASSERT_FALSE(Call(slots::PlayerObjectNetEvent).stopped);
  EXPECT_EQ(ReadU32(kHeldAt + 100), 0x14u);
  EXPECT_EQ(ReadU32(kHeldAt + 0x200 + 100), 0x04u);
  const auto& here = drops[base()];
  ASSERT_EQ(here.size(), 2u);
  // The drops come in ascending code order, although 30 is listed first above.
  EXPECT_EQ((std::vector<uint32_t>{here[0].code, here[1].code}), (std::vector<uint32_t>{5, 30}));
  EXPECT_EQ(here[0].owner, owner_at(2));
  EXPECT_EQ(here[0].model, 105u);
  EXPECT_EQ(here[0].flags, 0x20000000u);
  // Player 2's ids from a fresh counter.
  EXPECT_EQ(ReadU32(SpawnedHere(base(), 1) + 60), 2u);
  EXPECT_EQ(ReadU32(SpawnedHere(base(), 2) + 60), 10u);
  ASSERT_EQ(release->count(), 2u);
  EXPECT_EQ(release->calls[0].r[0], SpawnedHere(base(), 1));
  EXPECT_EQ(release->calls[0].r[1], 1u);
  EXPECT_EQ(drop->calls[1].r[0], SpawnedHere(base(), 2));

  // The peer recreates both drops at its copy of player 2's body.
  ASSERT_EQ(DeliverToPeer({2, false}), 2u);
  const auto& there = drops[peer.base()];
  ASSERT_EQ(there.size(), 2u);
  EXPECT_EQ(there[0].owner, owner_at(2));
  EXPECT_EQ((std::vector<uint32_t>{there[0].code, there[1].code}), (std::vector<uint32_t>{5, 30}));
  EXPECT_EQ(there[1].model, 130u);
  EXPECT_EQ(there[1].flags, 0x20000000u);
  EXPECT_EQ(Load32(peer.base(), PositionAddress(kFirstSpawn + 1) + 60), 2u);
  EXPECT_EQ(Load32(peer.base(), PositionAddress(kFirstSpawn + 2) + 60), 10u);
  // The recorder is shared, so two releases here and two at the peer make four.
  EXPECT_EQ(release->count(), 4u);
  EXPECT_EQ(DeliverToPeer({2, false}), 0u);  // each message arrives once
}

TEST_F(ObjectNetEventsTest, WhoDropsAndWhetherTheyTellThePeers) {
  struct Case {
    const char* what;
    uint32_t network, multiplayer, owns;
    size_t drops, messages;
    uint32_t id;
  };
  const Case cases[] = {
      {"one-machine game: drops without ids", 0, 0, 1, 2, 0, kNoId},
      {"network game without the multi-player flag", 1, 0, 1, 2, 0, kNoId},
      {"another console owns the player", 1, 1, 0, 0, 0, kNoId},
      {"this console owns the player", 1, 1, 1, 2, 2, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Clearing both makes each case start again at record 601 and id 2. The captured messages are
    // not cleared, hence the difference taken from sent_before.
    drops.clear();
    counters.clear();
    held[base()] = {5, 30};
    network_game = k.network;
    multiplayer = k.multiplayer;
    owns = k.owns;
    const size_t sent_before = link.sent().size();
    Call(slots::PlayerObjectNetEvent);
    EXPECT_EQ(drops[base()].size(), k.drops);
    EXPECT_EQ(link.sent().size() - sent_before, k.messages);
    // Without a drop, record 601 still holds what an earlier case left there, so its id is not
    // read.
    if (k.drops > 0) {
      EXPECT_EQ(ReadU32(SpawnedHere(base(), 1) + 60), k.id);
    }
  }
}

// Without a body, or with a body that has no owner, nothing is dropped or told.
TEST_F(ObjectNetEventsTest, APlayerWithoutABodyOwnerDropsNothing) {
  for (bool has_body : {false, true}) {
    SCOPED_TRACE(has_body ? "a body without an owner" : "no body");
    held[base()] = {5, 30};
    if (has_body) WriteU32(PositionAddress(12) + 8, 0);
    else WriteU32(player_at(2) + 428, 0);
    const size_t sent_before = link.sent().size();
    ASSERT_FALSE(Call(slots::PlayerObjectNetEvent).stopped);
    EXPECT_TRUE(drops[base()].empty());
    EXPECT_EQ(link.sent().size(), sent_before);
    // The first pass clears the player's body link, and the second pass needs it back to reach the
    // body without an owner.
    put_players(base(), {0, 2}, 2);
  }
}

TEST_F(ObjectNetEventsTest, AnItemThatCannotBeSpawnedIsNeitherDroppedNorAnnounced) {
  held[base()] = {5, 19, 30};
  refuse_code = 19;
  Call(slots::PlayerObjectNetEvent);
  EXPECT_EQ(drops[base()].size(), 3u);
  EXPECT_EQ(release->count(), 2u);
  ASSERT_EQ(link.sent().size(), 2u);
  EXPECT_EQ(link.sent()[0].Word(44), 5u);
  EXPECT_EQ(link.sent()[1].Word(44), 30u);
  // The refused item uses up no id: the first drop has 2 and the next one that succeeds has 10.
  EXPECT_EQ(link.sent()[1].Word(40), 10u);
}

TEST_F(ObjectNetEventsTest, APeerDropIsAppliedOnlyFromThePlayerItBelongsTo) {
  struct Case {
    const char* what;
    uint32_t id;
    int32_t code;
    ItemDropSender sender;
    bool applied;
    uint32_t owner;
  };
  // The low two bits of an id name the player and bit 2 marks a team item, so 9 is player 1, 10 is
  // player 2 and 5 is a team item at player 1. Player drops must come from that same player, team
  // items from the host.
  const Case cases[] = {
      {"a drop of player 1 from player 1", 1 + 8, 30, {1, false}, true, owner_at(1)},
      {"an id of player 2 sent by player 1", 6, 30, {1, false}, false, 0},
      {"a player drop sent by the host for another player", 10, 5, {0, true}, false, 0},
      {"a team item from the host: id 5 drops at player 1", 5, 88, {0, true}, true, owner_at(1)},
      {"a team item from a player that is not the host", 4 + 2, 88, {2, false}, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    drops.clear();
    WriteU32(kMessageAt + 40, k.id);
    WriteU32(kMessageAt + 44, static_cast<uint32_t>(k.code));
    // The message is written by hand and captured directly, since the send path would never
    // produce these mismatched pairs.
    link.Capture(kHere, base(), kMessageAt, 48);
    DeliverToPeer(k.sender);
    const auto& there = drops[peer.base()];
    ASSERT_EQ(there.size(), k.applied ? 1u : 0u);
    if (!k.applied) continue;
    EXPECT_EQ(there[0].owner, k.owner);
    EXPECT_EQ(static_cast<int32_t>(there[0].code), k.code);
    EXPECT_EQ(Load32(peer.base(), PositionAddress(kFirstSpawn + 1) + 60), k.id);
  }
}

TEST_F(ObjectNetEventsTest, ARemoteEventIsIgnoredWithoutAPlaceOrAnItemToDrop) {
  // The lookup count shows how far an event got. An empty slot or a code outside 1 to 88 is
  // rejected before the lookup, while code 40 reaches it and finds no pick-up.
  const size_t maps_before = map_calls->count();
  struct Case {
    const char* what;
    uint32_t id;
    int32_t code;
    bool mapped;
  };
  // Peer: players 0, 1 and 2; player 3's slot is empty.
  const Case cases[] = {
      {"empty player slot", 3, 5, false},
      {"item code 0", 1, 0, false},
      {"item code 89", 1, 89, false},
      {"negative item code", 1, -1, false},
      {"item without a pick-up", 1, 40, true},
  };
  size_t maps = maps_before;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_FALSE(peer.Call(slots::ApplyRemoteObjectEvent, {k.id, static_cast<uint32_t>(k.code)}).stopped);
    if (k.mapped) ++maps;
    EXPECT_EQ(map_calls->count(), maps);
  }
  // A player without a body, and any event outside a multi-player network game.
  Store32(peer.base(), player_at(1) + 428, 0);
  peer.Call(slots::ApplyRemoteObjectEvent, {1, 5});
  // The body is put back so that the next event can fail only because the multi-player flag is
  // off.
  Store32(peer.base(), player_at(1) + 428, PositionAddress(11));
  multiplayer = 0;
  peer.Call(slots::ApplyRemoteObjectEvent, {1, 5});
  // Attempts are recorded even when refused, so an empty list proves that none of the events above
  // tried to spawn anything.
  EXPECT_TRUE(drops[peer.base()].empty());
}

}  // namespace
