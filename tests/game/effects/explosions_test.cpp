// Pools laid out per stage by the players present, explosions started with
// their bang, flame, debris and peer event, and explosions from peers
// checked before use.
#include "game/effects/effects_bench.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;

class ExplosionsTest : public tb::test::EffectsBench {};

// The debris ring holds 400 particles shared among the players, rounded down: 400 / 3 = 133.
// Stages 29 and 30 give half, so three players on stage 30 get 66, while stage 31 is back at the
// full share.
TEST_F(ExplosionsTest, PoolsAreSizedByThePlayersAndStartFree) {
  struct Case {
    uint32_t players, stage;
    int32_t count;
  };
  // No player: an empty ring, nothing divided.
  const Case cases[] = {{0, 3, 0}, {1, 3, 400}, {2, 3, 200}, {3, 3, 133}, {4, 3, 100},
                        {1, 29, 200}, {3, 30, 66}, {4, 31, 100}};
  for (const Case& c : cases) {
    // Two words are dirtied on each pass, so the zeros checked below must come from the setup
    // itself.
    WriteU32(kEffectSignalWord, 6);
    WriteU32(kGroundMarkNext, 7);
    DoubleReturning(slots::GameWordE704, c.stage);
    SetupPools(c.players);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kDebrisParticleCount)), c.count) << c.players << " players, stage " << c.stage;
    EXPECT_EQ(ReadU32(kDebrisParticles) != 0, c.count > 0);
    // The walk goes word by word from the signal word to the one after kImpactQuadNext, so it
    // depends on how these words lie in memory: a word added between them must also start at 0.
    for (uint32_t w = kEffectSignalWord; w <= kImpactQuadNext + 4; w += 4) EXPECT_EQ(ReadU32(w), 0u);
    for (uint32_t i = 0; i < kExplosionCount; ++i) EXPECT_EQ(ExplosionAt(i).position.get(), 0u);
    // Marks and quads start with room -1, not 0. Looking at records 19 and 99 shows that the fill
    // reaches that far into the lists.
    EXPECT_EQ(View<GroundMark>(base(), ReadU32(kGroundMarks) + sizeof(GroundMark) * 19).room.get(), -1);
    EXPECT_EQ(View<ImpactQuad>(base(), ReadU32(kImpactQuadLists + 4) + sizeof(ImpactQuad) * 99).room.get(), -1);
  }
  // An empty ring takes no debris and draws no table word.
  SetupPools(0);
  // With a count of 0 there is no slot to take, so the spawn has to leave before its first draw.
  draws_ = 0;
  WriteU32(kDebrisParticleNext, 0);
  Call(slots::ExplosionDebrisSpawn, {kPoint}, {1, 1, 1, 1});
  EXPECT_EQ(draws_, 0u);
}

TEST_F(ExplosionsTest, ExplosionPlaysItsSoundAndSpawnsFlameAndDebris) {
  SetupPools();
  // The record has eight room bytes. Seven rooms are kept and the last byte stays kNoRoom, so
  // rooms 8 and 9 are dropped.
  WriteRooms({1, 2, 3, 4, 5, 6, 7, 8, 9});  // more than fits
  const auto r = Start(0, kBang, 1);
  ASSERT_FALSE(r.stopped);
  EXPECT_EQ(r.u32(), 1u);

  ASSERT_EQ(sounds_->count(), 1u);
  EXPECT_EQ(sounds_->last().r[1], kBangSound);
  EXPECT_EQ(sounds_->last().r[2], 0u);
  EXPECT_EQ(sounds_->last().r[4], kExplosionSourceFile);
  EXPECT_EQ(sounds_->last().r[5], 268u);
  ASSERT_EQ(placed_->count(), 1u);
  EXPECT_EQ(placed_->last().r[1], kPoint);
  EXPECT_EQ(ReadU32(kEffectSignalWord), 6u);

  const auto& x = ExplosionAt(0);
  const auto& p = View<PositionRecord>(base(), x.position);
  EXPECT_EQ(p.type, kThingExplosion);
  // The two records point at each other: x.position leads to the position record, and its owner
  // leads back to the explosion.
  EXPECT_EQ(p.owner.get(), Explosion(0));
  EXPECT_EQ(p.triangle.get(), kTile);
  // Masking with both flags lets one comparison say two things: the drawn flag is set and the
  // from-peer flag is clear.
  EXPECT_EQ(p.flags & (kPositionFlagDrawn | kExplosionFromPeer), kPositionFlagDrawn);
  EXPECT_EQ(std::vector<uint8_t>(p.rooms, p.rooms + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, kNoRoom}));
  EXPECT_EQ(x.age.get(), 0);
  EXPECT_EQ(x.next_area_step.get(), -1);
  EXPECT_EQ(x.type, kBang);
  EXPECT_EQ(x.causer, 2);
  // The ground point under the explosion: the floor height plus the lift.
  EXPECT_EQ(x.ground, 1);
  EXPECT_FLOAT_EQ(x.ground_point[0], 10.0f);
  EXPECT_FLOAT_EQ(x.ground_point[1], 3.25f);
  EXPECT_FLOAT_EQ(x.ground_point[2], 30.0f);
  EXPECT_EQ(x.ground_room.get(), 4);

  // Flame 0 from two words, then 24 words for each of the three debris.
  EXPECT_EQ(x.flames[0].state.get(), 1);
  EXPECT_FLOAT_EQ(x.flames[0].y, 20.0f);
  // Its drift turned by the table's quarter: along z alone.
  EXPECT_NEAR(x.flames[0].drift_x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(x.flames[0].drift_z, 1.125f);
  EXPECT_EQ(x.flames[1].state.get(), 0);
  // 2 + 3 x 24 = 74 words, so an extra or missing draw anywhere in the start shows up here.
  EXPECT_EQ(draws_, 2u + 3u * kDebrisDrawsPerSpawn);
  EXPECT_EQ(LiveParticles(), 3u);
  EXPECT_EQ(ReadU32(kDebrisParticleNext), 3u);
  EXPECT_EQ(events_->count(), 0u);  // not a network game
}

TEST_F(ExplosionsTest, EachDebrisTakesTheTypesRadiusSpeedLiftAndSize) {
  SetupPools();
  // With the spawn doubled no particle is made. The recorder keeps the arguments of each call, so
  // the values taken from the type can be read directly.
  auto& debris = Double(slots::ExplosionDebrisSpawn);
  ASSERT_EQ(Start(0, kBang, 1).u32(), 1u);
  ASSERT_EQ(debris.count(), 3u);
  for (const auto& c : debris.calls) {
    EXPECT_EQ(c.r[0], kPoint);
    EXPECT_EQ(c.f[0], 2.0);  // radius
    EXPECT_EQ(c.f[1], 3.0);  // speed
    EXPECT_EQ(c.f[2], 4.0);  // lift
    EXPECT_EQ(c.f[3], 1.0);  // size
  }
}

TEST_F(ExplosionsTest, PoolFullOrNoPositionRecord) {
  SetupPools();
  for (uint32_t i = 0; i < kExplosionCount; ++i) ASSERT_EQ(Start(0, kBang, 0).u32(), 1u);
  // The starts above played their bangs, so the record is emptied. The refused start must leave it
  // empty: a full pool is noticed before the sound is played.
  sounds_->calls.clear();
  EXPECT_EQ(Start(0, kBang, 0).u32(), 0u);
  EXPECT_EQ(sounds_->count(), 0u);

  // Without a position record the bang still plays and the slot stays free.
  SetupPools();
  positions_left_ = 0;
  WriteU32(kEffectSignalWord, 0);
  EXPECT_EQ(Start(0, kBang, 0).u32(), 1u);
  EXPECT_EQ(sounds_->count(), 1u);
  EXPECT_EQ(ReadU32(kEffectSignalWord), 6u);
  // A zero position marks the slot as free, even though the start returned 1.
  EXPECT_EQ(ExplosionAt(0).position.get(), 0u);
}

TEST_F(ExplosionsTest, EventToPeersBySourceAndType) {
  struct Case {
    int32_t type;
    uint32_t from_peer;
    bool sent, signal;
  };
  // Sending and signalling are independent, and the four rows cover all four combinations. In the
  // last row an explosion that came from a peer still raises the signal but is not sent on, which
  // keeps peers from passing the same explosion back and forth.
  const Case cases[] = {{kBang, 0, true, true},
                        {kShotExplosion, 0, false, false},
                        {kQuietExplosion, 0, true, false},
                        {kBang, 1, false, true}};
  DoubleReturning(slots::IsNetworkGame, 1);
  // The point goes in a frame of the sender's: read it during the call.
  std::vector<float> sent_point;
  events_ = &Double(slots::ExplosionEventSend, [&](PPCContext& c, uint8_t* b) {
    sent_point = {LoadF32(b, c.r3.u32), LoadF32(b, c.r3.u32 + 4), LoadF32(b, c.r3.u32 + 8)};
  });
  for (const Case& c : cases) {
    SetupPools();
    events_->calls.clear();
    sent_point.clear();
    WriteU32(kEffectSignalWord, 0);
    ASSERT_EQ(Start(0, c.type, 1, kTile, 1, 77, c.from_peer).u32(), 1u);
    EXPECT_EQ(events_->count(), c.sent ? 1u : 0u) << "type " << c.type << " peer " << c.from_peer;
    EXPECT_EQ(ReadU32(kEffectSignalWord), c.signal ? 6u : 0u) << "type " << c.type;
    const auto& p = View<PositionRecord>(base(), ExplosionAt(0).position);
    EXPECT_EQ((p.flags & kExplosionFromPeer) != 0, c.from_peer != 0);
    EXPECT_NE(p.flags & kPositionFlagRoomsFromOwner, 0);
    if (!c.sent) continue;
    const auto& e = events_->last();
    EXPECT_EQ(sent_point, (std::vector<float>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(e.r[1], 0x45u);
    EXPECT_EQ(e.r[2], 0x0123u);
    EXPECT_EQ(e.r[3], static_cast<uint32_t>(c.type));
    EXPECT_EQ(e.r[4], 1u);
    EXPECT_EQ(e.r[5], 1u);
    // The rooms go as an address inside the new position record, so that record must exist and be
    // filled by the time the event is sent.
    EXPECT_EQ(e.r[6], ExplosionAt(0).position + kPositionRooms);
    EXPECT_EQ(e.r[7], 77u);
  }
  // Without a tile the event names none, whatever lies at address 0.
  for (uint32_t at = 0; at < 16; at += 4) WriteU32(at, 0xFFFFFFFF);
  SetupPools();
  events_->calls.clear();
  // The tile is 0 here and the low 16 bytes are all ones, so reading a tile through address 0
  // would give non-zero values in the two arguments checked below.
  ASSERT_EQ(Start(0, kBang, 1, 0, 1, 77, 0).u32(), 1u);
  ASSERT_EQ(events_->count(), 1u);
  EXPECT_EQ(events_->last().r[1], 0u);
  EXPECT_EQ(events_->last().r[2], 0u);
  for (uint32_t at = 0; at < 16; at += 4) WriteU32(at, 0);
}

TEST_F(ExplosionsTest, PeerExplosionWithBadTypeOrRoomIsRefused) {
  struct Case {
    const char* what;
    int32_t type;
    std::vector<uint8_t> rooms;
    bool accepted;
  };
  // Both bounds are tested from each side: the last type passes and the next fails, room 9 passes
  // and room 10 fails. One bad room refuses the whole list, even after a good one as in {2, 10}.
  const Case cases[] = {
      {"good", kBang, {2, 9}, true},
      {"no rooms", kBang, {}, true},
      {"last type", static_cast<int32_t>(kExplosionTypeCount) - 1, {1}, true},
      {"type past the table", static_cast<int32_t>(kExplosionTypeCount), {1}, false},
      {"negative type", -1, {1}, false},
      {"room past the stage", kBang, {2, 10}, false},
      {"room past the table", kBang, {200}, false},
  };
  for (const Case& c : cases) {
    SetupPools();
    sounds_->calls.clear();
    // The counter runs on across the cases, so the difference is compared. A refused explosion
    // must not use up a position record.
    const uint32_t before = taken_;
    WriteRooms(c.rooms);
    // A new capture for each case keeps an earlier refusal from satisfying the check for this one.
    tb::test::LogCapture log;
    EXPECT_EQ(Start(0, c.type, 0, kTile, 0, 0xFFFFFFFFu, 1).u32(), c.accepted ? 1u : 0u) << c.what;
    EXPECT_EQ(taken_ - before, c.accepted ? 1u : 0u) << c.what;
    EXPECT_EQ(log.Contains("Peer explosion refused"), !c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(sounds_->count(), 0u) << c.what;
    }
  }
  // A local explosion is not checked.
  SetupPools();
  WriteRooms({200});
  EXPECT_EQ(Start(0, kBang, 0).u32(), 1u);
}

TEST_F(ExplosionsTest, GroundPointFromSourceOrNoneWithoutATile) {
  constexpr uint32_t kSource = kScratch + 0x400, kSourceTile = kScratch + 0x500;
  SetupPools();
  // The source has its point at +12 and its tile at +24. Its x and z, 50 and 60, differ from the
  // explosion's own 10 and 30, so the checks below tell which point was used.
  WritePoint(kSource + 12, 50.0f, 0.0f, 60.0f);
  WriteU32(kSource + 24, kSourceTile);
  CallRecorder& height = Double(slots::TileFloorHeight, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  ASSERT_EQ(Start(kSource, kBang, 1).u32(), 1u);
  EXPECT_EQ(height.last().r[0], kSourceTile);
  EXPECT_FLOAT_EQ(ExplosionAt(0).ground_point[0], 50.0f);
  EXPECT_FLOAT_EQ(ExplosionAt(0).ground_point[2], 60.0f);
  EXPECT_EQ(ExplosionAt(0).source.get(), kSource);

  // A source without a tile: the explosion's own point and tile.
  WriteU32(kSource + 24, 0);
  // Explosion 0 is still live, so this start takes slot 1 and the one after it slot 2.
  ASSERT_EQ(Start(kSource, kBang, 1).u32(), 1u);
  EXPECT_EQ(height.last().r[0], kTile);
  EXPECT_FLOAT_EQ(ExplosionAt(1).ground_point[0], 10.0f);

  // No tile at all (a peer's tile this stage lacks): no ground point.
  const size_t heights = height.count();
  ASSERT_EQ(Start(0, kBang, 1, 0).u32(), 1u);
  EXPECT_EQ(height.count(), heights);
  EXPECT_EQ(ExplosionAt(2).ground, 0);
  EXPECT_FLOAT_EQ(ExplosionAt(2).ground_point[0], -12345.0f);
}

TEST_F(ExplosionsTest, DebrisScaleAndCountBounds) {
  struct Case {
    float scale;
    uint32_t live;
  };
  // The type's three debris are multiplied by the scale and cut to a whole number: 3 x 0.5 = 1.5
  // gives 1, and 3 x 2 gives 6.
  for (const Case& c : {Case{0.0f, 0}, Case{0.5f, 1}, Case{2.0f, 6}}) {
    SetupPools();
    WriteF32(kDebrisCountScale, c.scale);
    ASSERT_EQ(Start(0, kBang, 0).u32(), 1u);
    EXPECT_EQ(LiveParticles(), c.live) << c.scale;
  }
}

}  // namespace
