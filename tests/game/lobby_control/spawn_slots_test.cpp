// The host's spawn points: three passes of release time and distance, one
// holder per point, the first 16 points of a larger stage, and slots freed
// when their holder goes.
#include "core_random/core_random.h"
#include "net_transport/net_clock.h"
#include "game/lobby_control/lobby_cycle_bench.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "player_control/player_life.h"
#include "players/player_record.h"

namespace tb::test {
namespace {

constexpr uint32_t kPads = 0x5F200000, kBodies = 0x5F300000, kRecords = 0x5F400000;

class SpawnSlotsTest : public LobbyCycleBench {
 protected:
  void SetUp() override {
    StartCycle(1);
    StoreF32(B(kHost), kConst3F0C, 100.0f);
    StoreF32(B(kHost), kSpawnNearLimitFar, 25.0f);
    Double(slots::RandomInt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::NetObjectMapFind, [this](PPCContext& c, uint8_t*) { c.r3.u64 = gone_ == c.r3.s32 ? 0 : 1; });
    M(kHost).Call(slots::SpawnSlotTableReset, {kSpawnSlotTable});
    Pads(2);
    now_ = M(kHost).Call(slots::NetTimeCachedGet).u32();
  }
  // n pads along x, 100 units apart.
  void Pads(uint32_t n) {
    Store32(B(kHost), life::kSpawnPadCount, n);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t pad = kPads + 64 * i;
      StoreF32(B(kHost), pad, 100.0f * static_cast<float>(i));
      Store32(B(kHost), life::kSpawnPads + 4 * i, pad);
    }
  }
  // Player j alive at (x, 0, 0).
  void PlayerAt(uint32_t j, float x) {
    const uint32_t record = kRecords + 0x2000 * j, body = kBodies + 0x100 * j;
    Store32(B(kHost), kPlayerRecords + 4 * j, record);
    View<PlayerRecord>(B(kHost), record).body_object = body;
    StoreF32(B(kHost), body + 12, x);
  }
  SpawnSlotTable& Table() { return View<SpawnSlotTable>(B(kHost), kSpawnSlotTable); }
  int32_t Pick(uint32_t object) { return static_cast<int8_t>(M(kHost).Call(slots::SpawnPointPick, {kSpawnSlotTable, object}).u32()); }
  uint32_t now_ = 0;
  int32_t gone_ = -2;
};

TEST_F(SpawnSlotsTest, PassesRelaxDistanceThenReleaseTime) {
  struct Case {
    uint32_t released_ago;  // of point 0
    float near_x;           // player 1's place, near point 1 at x = 100
    uint32_t requester;     // the asking object's player index
    int32_t expected;
  };
  const Case cases[] = {
      {4999, 100.0f + 7.0f, 0, 1},   // 49 away: pass 0 refuses point 1, pass 1 takes it
      {4999, 100.0f + 3.0f, 0, 0},   // 9 away blocks point 1 in every pass: pass 2 takes point 0
      {999, 100.0f + 3.0f, 0, -1},   // point 0 too fresh even for pass 2
      {5000, 100.0f + 3.0f, 0, 0},   // pass 0 takes point 0
      {999, 100.0f + 3.0f, 1, 1},    // the requester's own place never blocks
  };
  for (const Case& c : cases) {
    M(kHost).Call(slots::SpawnSlotTableReset, {kSpawnSlotTable});
    Table().release_times[0] = now_ - c.released_ago;
    PlayerAt(1, c.near_x);
    const uint32_t o = AddPlayer(kHost, c.requester, true);
    EXPECT_EQ(Pick(o), c.expected) << c.released_ago << " ms, requester " << c.requester;
    if (c.expected >= 0) {
      EXPECT_EQ(Table().owners[c.expected], static_cast<int32_t>(Load32(B(kHost), o + kNetPlayerId)));
    }
  }
}

TEST_F(SpawnSlotsTest, WithEveryPointHeldTheRequestStaysForALaterFrame) {
  const uint32_t a = AddPlayer(kHost, 0, true), b = AddPlayer(kHost, 1, true), c = AddPlayer(kHost, 2, true);
  for (uint32_t o : {a, b, c}) Store8(B(kHost), o + kNetPlayerSpawnRequest, 1);
  M(kHost).Call(slots::SpawnPointAssignStep, {kSpawnSlotTable});
  EXPECT_EQ(FakeValue(B(kHost), a + kSpawnIndexProperty), 0u);
  EXPECT_EQ(FakeValue(B(kHost), b + kSpawnIndexProperty), 1u);
  EXPECT_EQ(static_cast<int8_t>(FakeValue(B(kHost), c + kSpawnIndexProperty)), -1);
  EXPECT_EQ(Load8(B(kHost), c + kNetPlayerSpawnRequest), 1) << "asked again next frame";
  EXPECT_EQ(Load8(B(kHost), a + kNetPlayerSpawnRequest), 0);
  // Once a point is given back (released 1 s ago and more) the third is served.
  M(kHost).Call(slots::SpawnPointRelease, {kSpawnSlotTable, a});
  EXPECT_EQ(static_cast<int8_t>(FakeValue(B(kHost), a + kSpawnIndexProperty)), -1);
  EXPECT_EQ(Table().owners[0], -1);
  EXPECT_EQ(Table().release_times[0], now_);
  Table().release_times[0] = now_ - 1000;
  M(kHost).Call(slots::SpawnPointAssignStep, {kSpawnSlotTable});
  EXPECT_EQ(FakeValue(B(kHost), c + kSpawnIndexProperty), 0u);
}

TEST_F(SpawnSlotsTest, AStageWithMoreThan16PointsUsesTheFirst16) {
  Pads(20);
  for (uint32_t i = 0; i < kSpawnSlots; ++i) Table().owners[i] = 7;
  EXPECT_EQ(Pick(AddPlayer(kHost, 0, true)), -1);
  Table().owners[15] = -1;
  EXPECT_EQ(Pick(AddPlayer(kHost, 0, true)), 15);
}

TEST_F(SpawnSlotsTest, AGoneHolderFreesItsSlotKeepingTheEarlierReleaseTime) {
  Table().owners[1] = 55;
  Table().release_times[1] = now_ - 200;
  gone_ = 55;
  M(kHost).Call(slots::SpawnPointAssignStep, {kSpawnSlotTable});
  EXPECT_EQ(Table().owners[1], -1);
  EXPECT_EQ(Table().release_times[1], now_ - 200);
  // A player without an index and without a wish lets its slot go.
  const uint32_t o = AddPlayer(kHost, 0, true);
  Table().owners[0] = static_cast<int32_t>(Load32(B(kHost), o + kNetPlayerId));
  M(kHost).Call(slots::SpawnPointAssignStep, {kSpawnSlotTable});
  EXPECT_EQ(Table().owners[0], -1);
  EXPECT_EQ(Table().release_times[0], now_);
}

}  // namespace
}  // namespace tb::test
