// The stage's hittable objects over the network: the table the set-up
// numbers, class 0x5d written and read back, and three consoles whose
// damage, destruction and respawns converge, also when a respawn overtakes
// the destruction and for entries past 31.
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "game/lobby_control/lobby_cycle_bench.h"
#include "game/net_core/lobby_tables.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/stage_objects_net.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"

namespace tb::test {
namespace {

// Each console holds these records in its own memory at the same addresses: position k at
// kPositions + 80 * k, its object at kObjects + 128 * k.
constexpr uint32_t kPositions = 0x5F500000, kObjects = 0x5F600000;
// The level that stands for full damage. A level is damage / strength * 63, so damage 50 of
// strength 100 is level 31.5.
constexpr float kScale = 63.0f;

class StageObjectsNetTest : public LobbyCycleBench {
 protected:
  // Builds the same stage on each console: the doubles first, then the cycle, then each console's
  // constants, class table and linked records. The doubles read objects_ when they are called, so
  // it is set before anything else.
  void StartStage(int consoles, uint32_t objects) {
    objects_ = objects;
    // An empty stage has no tail and gives 0; without that case objects_ - 1 would wrap around.
    Double(slots::ActiveListTail, [this](PPCContext& c, uint8_t*) { c.r3.u64 = objects_ ? Position(objects_ - 1) : 0; });
    Double(slots::ObjectHitAllowed, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // Works without a search because net_id equals the position's index; an id outside 0 to
    // objects_ - 1 finds nothing.
    Double(slots::FindActivePositionById, [this](PPCContext& c, uint8_t*) {
      const int32_t id = c.r3.s32;
      c.r3.u64 = id >= 0 && static_cast<uint32_t>(id) < objects_ ? Position(static_cast<uint32_t>(id)) : 0;
    });
    // A peer's damage notice: the level taken as the damage, destroyed kept.
    Double(slots::RemoteObjectStep, [](PPCContext& c, uint8_t* b) {
      // Turns a level back into damage: level 20 of strength 100 becomes 20 / 63 * 100, about
      // 31.7. The destroyed bit is only ever set here, so a peer's object that stands again after
      // a respawn had its bit cleared by the code under test.
      auto& o = View<ObjectRecord>(b, c.r3.u32);
      o.damage = static_cast<float>(c.f1.f64) / kScale * o.strength;
      if (c.r5.u32 & 0xFF) o.flag_byte |= 0x80;
    });
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::ObjectModelNodesStep, &slots::SetPositionFlag4, &slots::PositionRoomsByType}) Double(*s);
    StartCycle(consoles);
    for (int i = 0; i < consoles; ++i) {
      uint8_t* b = B(i);
      StoreF32(b, kConstB80, kScale);
      StoreF32(b, kConstA80, 0.0f);
      StoreF32(b, kConstAD8, 1.0f);
      WriteClass(b);
      for (uint32_t k = 0; k < objects; ++k) {
        // The previous links chain the records from the last one down to record 0, whose 0 ends
        // the chain.
        auto& p = View<PositionRecord>(b, Position(k));
        p.type = kThingObject;
        p.owner = kObjects + 128 * k;
        p.net_id = static_cast<int32_t>(k);
        p.previous = k == 0 ? 0 : Position(k - 1);
        View<ObjectRecord>(b, kObjects + 128 * k).strength = 100.0f;
      }
      // Comes after the chain is complete, since the set-up numbers the objects from the tail
      // through these records.
      M(i).Call(slots::NetStageObjectsSetup, {kNetStageObjectTable});
    }
  }
  // The class table the image holds for 0x5d.
  static void WriteClass(uint8_t* b) {
    // The plus sign turns each lambda into a plain function pointer, which is why none of them
    // captures anything; what they need comes from the registers and the guest memory passed in.
    const uint32_t zero = BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    const uint32_t one = BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // A message without a delivery record answers 0 instead of reading through a null address.
    const uint32_t interval = BindHost(b, +[](PPCContext& c, uint8_t* m) {
      const uint32_t d = View<NetMessage>(m, c.r3.u32).delivery;
      c.r3.s64 = d ? View<NetDeliveryRecord>(m, d).resend_interval.get() : 0;
    });
    const uint32_t on_queued = BindHost(b, +[](PPCContext& c, uint8_t* m) {
      View<NetMessage>(m, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32);
    });
    const uint32_t cls = kObjectEventMessageClass;
    // Fills all 18 entries first, so that no operation is left without a function; the stores
    // below then replace the ones that matter and have to stay after this loop.
    for (uint32_t op = 0; op < 18; ++op) Store32(b, cls + 4 * op, zero);
    for (uint32_t op : {15u, 16u, 17u}) Store32(b, cls + 4 * op, one);
    Store32(b, cls + 4 * kMessageOpDestroy, slots::NetMessageDestroy.guest_address());
    Store32(b, cls + 4 * kMessageOpClassId, slots::StageObjectEventClassId.guest_address());
    Store32(b, cls + 4 * kMessageOpWrite, slots::StageObjectEventWrite.guest_address());
    Store32(b, cls + 4 * kMessageOpRead, slots::StageObjectEventRead.guest_address());
    Store32(b, cls + 4 * kMessageOpApply, slots::ObjectEventMessageApply.guest_address());
    Store32(b, cls + 4 * kMessageOpResendInterval, interval);
    Store32(b, cls + 4 * kMessageOpOnQueued, on_queued);
  }
  static uint32_t Position(uint32_t k) { return kPositions + 80 * k; }
  ObjectRecord& Object(int i, uint32_t k) { return View<ObjectRecord>(B(i), kObjects + 128 * k); }
  NetStageObjectTable& Table(int i) { return View<NetStageObjectTable>(B(i), kNetStageObjectTable); }
  // The inverse of the RemoteObjectStep double, so a level that went through it reads back the
  // same up to rounding. Strength must not be 0; StartStage sets it to 100.
  float Level(int i, uint32_t k) { return Object(i, k).damage / Object(i, k).strength * kScale; }
  bool Destroyed(int i, uint32_t k) { return (Object(i, k).flag_byte & 0x80) != 0; }
  // Runs n frames, and in each one every console that Frame visits also applies the remote object
  // states, which the bare cycle is not asked to do.
  void Frames(int n) {
    for (int f = 0; f < n; ++f) Frame([&](int i) { M(i).Call(slots::RemoteObjectStatesApply, {kNetStageObjectTable}); });
  }
  uint32_t objects_ = 0;
};

// With 70 objects the tail is object 69. Entry k holds object 69 - k, so entry 63 holds object 6
// and objects 0 to 5 get no entry.
TEST_F(StageObjectsNetTest, SetUpNumbersTheFirst64FromTheTail) {
  StartStage(1, 70);
  EXPECT_EQ(Table(kHost).count, 64u);
  EXPECT_EQ(Table(kHost).ids[0], 69);
  EXPECT_EQ(Table(kHost).ids[63], 6);
  // Ids the table does not hold change nothing.
  M(kHost).Call(slots::ObjectDamageSend, {kNetStageObjectTable, 3, 40, 1});
  // Object 3 has no entry, so its report must not land in entry 0's property either.
  EXPECT_EQ(Value(kHost, Lobby(kHost) + kStageObjectStateProperties), 0u);
}

TEST_F(StageObjectsNetTest, TheEventMessageCarriesEveryEntryIndex) {
  StartStage(1, 1);
  constexpr uint32_t kStream = 0x5F700000, kBuffer = 0x5F700100;
  struct Case {
    uint32_t kind, index, toggle, destroyed, level, bits;
  };
  // Kind 1 carries only the index and the toggle in 16 bits; kind 0 adds the destroyed flag and
  // the level, 9 bits more. Indices 40 and 63 would not survive a 5-bit field, which ends at 31.
  for (const Case& c : {Case{1, 0, 1, 0, 0, 16}, Case{1, 40, 0, 0, 0, 16}, Case{0, 63, 1, 1, 200, 25}, Case{0, 31, 0, 0, 7, 25}}) {
    const uint32_t m = M(kHost).Call(slots::ObjectEventMessageCreate).u32();
    ASSERT_NE(m, 0u);
    auto& e = View<StageObjectEventMessage>(B(kHost), m);
    e.kind = static_cast<uint8_t>(c.kind);
    e.object_index = c.index;
    e.respawn_toggle = c.toggle;
    e.destroyed = static_cast<uint8_t>(c.destroyed);
    e.damage_level = static_cast<uint8_t>(c.level);
    M(kHost).Call(slots::BitStreamInit, {kStream, kBuffer, 64});
    M(kHost).Call(slots::StageObjectEventWrite, {m, kStream});
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(B(kHost), kStream)), c.bits) << c.index;
    const uint32_t r = M(kHost).Call(slots::ObjectEventMessageCreate).u32();
    // Starts the stream again over the same buffer, so reading begins at the first bit that was
    // just written.
    M(kHost).Call(slots::BitStreamInit, {kStream, kBuffer, 64});
    M(kHost).Call(slots::StageObjectEventRead, {r, kStream});
    const auto& back = View<StageObjectEventMessage>(B(kHost), r);
    EXPECT_EQ(back.kind, c.kind);
    EXPECT_EQ(back.object_index, c.index);
    EXPECT_EQ(back.respawn_toggle, c.toggle);
    // For kind 1 the two fields are not sent and must read 0 in the new message.
    EXPECT_EQ(back.destroyed, c.kind == 0 ? c.destroyed : 0u);
    EXPECT_EQ(back.damage_level, c.kind == 0 ? c.level : 0u);
  }
}

TEST_F(StageObjectsNetTest, DamageDestructionAndRespawnsConvergeOnThreeConsoles) {
  StartStage(3, 40);
  // Entry k holds object 39 - k: entry 35 is object 4, past the old 5 bits.
  const uint32_t hit = 39 - 2, burst = 39 - 35, back = 39 - 10;
  // Makes sure that object 4 really sits in entry 35; otherwise the test would not reach an index
  // above 31.
  ASSERT_EQ(Table(1).ids[35], static_cast<int32_t>(burst));
  // Both reports come from consoles other than the host, so they have to pass through it to reach
  // the third one.
  M(1).Call(slots::ObjectDamageSend, {kNetStageObjectTable, hit, 20, 0});
  M(2).Call(slots::ObjectDamageSend, {kNetStageObjectTable, burst, 63, 1});
  Frames(12);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Level(i, hit), 20.0f, 1e-3) << "console " << i;
    EXPECT_TRUE(Destroyed(i, burst)) << "console " << i;
  }
  // The host destroys and at once respawns an object before the others
  // hear of the destruction.
  Object(kHost, back).flag_byte |= 0x80;
  // The test sets the host's own object by hand before each send, as the state to be sent must
  // already be in the record. No frame runs between the two sends, so the respawn is under way
  // before any peer has handled the destruction.
  Object(kHost, back).damage = 100.0f;
  M(kHost).Call(slots::ObjectDamageSend, {kNetStageObjectTable, back, 63, 1});
  Object(kHost, back).flag_byte &= 0x7F;
  Object(kHost, back).damage = 0.0f;
  M(kHost).Call(slots::RespawnStateSend, {kNetStageObjectTable, back});
  // Properties lie 52 bytes apart, one for each entry. The level starts at bit 2 and the toggle is
  // bit 1, so level 0 with toggle 1 gives 2.
  EXPECT_EQ(Value(kHost, Lobby(kHost) + kStageObjectStateProperties + 52 * 10), 2u) << "level 0, toggle 1, standing";
  Frames(12);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(Destroyed(i, back)) << "console " << i;
    EXPECT_EQ(Table(i).respawn_words[10], 1u) << "console " << i;
    EXPECT_FLOAT_EQ(Level(i, back), 0.0f);
  }
  // A respawn of the destroyed entry 35 reaches every console.
  Object(kHost, burst).flag_byte &= 0x7F;
  // Here the peers have already seen the destruction, as checked above, so this covers the usual
  // order, again for an entry above 31.
  Object(kHost, burst).damage = 0.0f;
  M(kHost).Call(slots::RespawnStateSend, {kNetStageObjectTable, burst});
  Frames(12);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Destroyed(i, burst)) << "console " << i;
}

// Only the entries the table counts take the host's published states.
TEST_F(StageObjectsNetTest, OnlyTheTablesCountedEntriesTakeTheHostsStates) {
  StartStage(3, 40);
  const uint32_t inside = 39 - 9, past = 39 - 10;  // entries 9 and 10
  // Only console 1 is cut down to entries 0 to 9; the host still counts 40 and accepts both
  // reports.
  Table(1).count = 10;
  M(2).Call(slots::ObjectDamageSend, {kNetStageObjectTable, inside, 20, 0});
  M(2).Call(slots::ObjectDamageSend, {kNetStageObjectTable, past, 20, 0});
  Frames(12);
  EXPECT_NEAR(Level(1, inside), 20.0f, 1e-3);
  EXPECT_FLOAT_EQ(Level(1, past), 0.0f) << "an entry past the count took the host's state";
  // Shows that the second report did reach the host, so the 0 on console 1 comes from its count
  // and not from a lost message.
  EXPECT_NEAR(Level(kHost, past), 20.0f, 1e-3);
}

// Each event message is resent every 300 ms until it is delivered, without
// a lifetime. One the pool refuses leaves its console to the published state:
// nothing goes out for it and the next console still gets its own.
TEST_F(StageObjectsNetTest, EventMessagesAreResentEvery300MsAndARefusedOneSkipsOnlyItsConsole) {
  StartStage(3, 4);
  // Both pointers are taken before the doubles go in, because the doubles call on to them.
  PPCFunc* built_alloc = slots::AllocFromPoolZero.implementation();
  PPCFunc* built_queue = slots::NetMessageQueue.implementation();
  int refuse_on = -1;
  struct Queued {
    int console;
    uint32_t message;
    int32_t connection, interval, lifetime;
  };
  std::vector<Queued> queued;
  // Refuses a single allocation on the chosen console and then disarms itself, so the next one on
  // that console succeeds again.
  Double(slots::AllocFromPoolZero, [&](PPCContext& c, uint8_t* b) {
    if (ConsoleOf(b) == refuse_on) {
      refuse_on = -1;
      c.r3.u64 = 0;
      return;
    }
    built_alloc(c, b);
  });
  Double(slots::NetMessageQueue, [&](PPCContext& c, uint8_t* b) {
    // The arguments are recorded before the real function runs, since that call may overwrite r3
    // and r4. A missing message or delivery record leaves interval 0, which the check for 300
    // catches.
    const uint32_t m = c.r3.u32, d = m != 0 ? View<NetMessage>(b, m).delivery.get() : 0;
    queued.push_back({ConsoleOf(b), m, c.r4.s32, d != 0 ? View<NetDeliveryRecord>(b, d).resend_interval.get() : 0,
                      d != 0 ? View<NetDeliveryRecord>(b, d).lifetime.get() : 0});
    built_queue(c, b);
  });
  // Looks at everything recorded since the last clear, so queued has to be emptied between sends
  // for n to count just one of them.
  const auto check = [&queued](int console, size_t n) {
    ASSERT_EQ(queued.size(), n);
    for (const Queued& q : queued) {
      EXPECT_EQ(q.console, console);
      EXPECT_NE(q.message, 0u);
      EXPECT_EQ(q.interval, 300);
      EXPECT_EQ(q.lifetime, -1);
    }
  };
  M(kHost).Call(slots::RespawnStateSend, {kNetStageObjectTable, 1});
  // The host sends one message to each of the two other consoles, over different connections.
  check(kHost, 2);
  EXPECT_NE(queued[0].connection, queued[1].connection);
  const int32_t second = queued[1].connection;
  queued.clear();
  // The refusal hits the first of the two allocations, so the single message left must be the one
  // for the second connection.
  refuse_on = kHost;
  M(kHost).Call(slots::RespawnStateSend, {kNetStageObjectTable, 1});
  check(kHost, 1);
  EXPECT_EQ(queued[0].connection, second);
  queued.clear();
  M(kClient).Call(slots::ObjectDamageSend, {kNetStageObjectTable, 2, 20, 0});
  // A client reports to the host alone, hence one message here and none once its allocation is
  // refused.
  check(kClient, 1);
  queued.clear();
  refuse_on = kClient;
  M(kClient).Call(slots::ObjectDamageSend, {kNetStageObjectTable, 2, 30, 0});
  check(kClient, 0);
}

TEST_F(StageObjectsNetTest, AReportEqualToTheHostsLevelOnlyRepublishes) {
  StartStage(1, 2);
  // With two objects, entry 0 holds object 1. Its level 31.5 counts as 31, equal to the report, so
  // the damage must stay 50 and not be rounded to 31 / 63 * 100, about 49.2.
  Object(kHost, 1).damage = 50.0f;  // level 31.5
  M(kHost).Call(slots::ObjectDamageReportApply, {kNetStageObjectTable, 0, 31, 0, 0});
  EXPECT_FLOAT_EQ(Object(kHost, 1).damage, 50.0f);
  EXPECT_EQ(Value(kHost, Lobby(kHost) + kStageObjectStateProperties), 31u << 2);
  // Indices past the count are refused.
  M(kHost).Call(slots::ObjectDamageReportApply, {kNetStageObjectTable, 2, 40, 1, 0});
  M(kHost).Call(slots::ObjectRespawnApply, {kNetStageObjectTable, 64, 1});
  EXPECT_EQ(Value(kHost, Lobby(kHost) + kStageObjectStateProperties + 52 * 2), 0u);
  EXPECT_EQ(Table(kHost).respawn_words[2], 0u);
}

}  // namespace
}  // namespace tb::test
