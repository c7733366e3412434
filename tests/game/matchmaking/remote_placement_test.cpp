// Placing a remote player: a snap when asked, else a bounded approach; the
// catch-up factor's bounds and its two rates; the synthesised inputs.
#include "game/net_replication/motion_bench.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/net_player_records.h"
#include "matchmaking/network_placement.h"
#include "matchmaking/remote_placement.h"
#include "net_session/object_events.h"
#include "players/present_players.h"
#include "players/record_accessors.h"

namespace tb::test {
namespace {

class RemotePlacementTest : public MotionBench {
 protected:
  void SetUp() override {
    MotionBench::SetUp();
    peer_ = Remote(2, 8);
    o_ = Object(peer_, 4, false, 1);
    h_ = History(o_);
    p_ = Player(1);
    WriteF32(p_ + kPlayerSpeedValue, 1.0f);
    Double(slots::GetStageSettingFloat, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    snapped_ = &Double(slots::NetworkPlayerRoutine);
    moved_ = &Double(slots::PlaceNetworkPlayerAtPosition, [this](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 3; ++i) StoreF32(b, Body() + 12 + 4 * i, LoadF32(b, c.r3.u32 + 4 * i));
    });
    snap_slot_ = &Double(slots::NetEventSendA);
    WriteU32(kObjectTypeTable + kRecordSnapSlot, slots::NetEventSendA.guest_address());
    InstallFunctionTable();
    WriteF32(o_ + kRecordCatchUp, 400.0f);
  }
  uint32_t Body() { return ReadU32(p_ + kPlayerBodyField); }
  void Add(uint32_t time, float x, float z = 0, float y = 0) {
    WriteF32(kScratch, x);
    WriteF32(kScratch + 4, y);
    WriteF32(kScratch + 8, z);
    Call(slots::MotionSampleAdd, {h_, time, kScratch, 0, 0, Call(slots::EmptySharedObjectRefGet).u32(), 0, 0},
         {0.0, 0.0});
  }
  void Place(double dt = 1.0 / 60) { Call(slots::RemotePlayersPlace, {o_}, {dt}); }
  void PlayAt(uint32_t t) { View<SampleHistory>(base(), h_).playback_offset = static_cast<int32_t>(t - now()); }
  uint32_t peer_ = 0, o_ = 0, h_ = 0, p_ = 0;
  CallRecorder *snapped_ = nullptr, *moved_ = nullptr, *snap_slot_ = nullptr;
};

TEST_F(RemotePlacementTest, NothingHappensForALocalRecordOrAnEmptyHistory) {
  auto& select = Double(slots::SelectCurrentPlayer);
  Place();
  const uint32_t local = Object(Own(), 9, true);
  Call(slots::RemotePlayersPlace, {local}, {1.0 / 60});
  EXPECT_EQ(select.count(), 0u);
  EXPECT_EQ(snapped_->count() + moved_->count(), 0u);
}

TEST_F(RemotePlacementTest, ASnapRequestSnapsOnceThenTheMotionIsSmooth) {
  Add(1000, 0.0f);
  Add(1100, 10.0f);
  PlayAt(1050);
  WriteU8(o_ + kRecordSnapRequest, 1);
  Place();
  EXPECT_EQ(snapped_->count(), 1u);
  EXPECT_EQ(moved_->count(), 0u);
  EXPECT_EQ(ReadU8(o_ + kRecordSnapRequest), 0);
  Place();
  EXPECT_EQ(snapped_->count(), 1u);
  EXPECT_EQ(moved_->count(), 1u);
  // A reached snap event asks the record's snap operation and snaps.
  Call(slots::MotionEventRecord, {h_, 1100, 2});
  Place();
  EXPECT_EQ(snap_slot_->count(), 1u);
  EXPECT_EQ(snapped_->count(), 2u);
}

TEST_F(RemotePlacementTest, AMotionResetDrainsTheHistoryAndTheNextPlacementSnaps) {
  Add(1000, 5.0f);
  WriteF32(o_ + kRecordVelocity, 3.0f);
  Call(slots::NetRecordReset, {o_});
  EXPECT_EQ(View<SampleHistory>(base(), h_).map.count, 0);
  EXPECT_EQ(ReadF32(o_ + kRecordVelocity), 0.0f);
  EXPECT_EQ(ReadF32(o_ + kRecordCatchUp), 0.0f);
  Add(2000, 0.0f);
  Add(2100, 1.0f);
  PlayAt(2050);
  Place();
  Place();
  EXPECT_EQ(snapped_->count(), 1u);
  EXPECT_EQ(moved_->count(), 1u);
  // The catch-up factor starts again from its lower bound.
  EXPECT_FLOAT_EQ(ReadF32(o_ + kRecordCatchUp), 400.0f * 1.25f * 1.25f);
}

TEST_F(RemotePlacementTest, SamplesCloserThan250MsCatchUpFaster) {
  struct Case {
    uint32_t span;
    float start, expect;
  } cases[] = {{249, 800.0f, 1000.0f}, {250, 800.0f, 640.0f}, {0, 800.0f, 1000.0f},
               {100, 100000.0f, 4000.0f}, {300, 1.0f, 400.0f}};
  for (const Case& c : cases) {
    Call(slots::SampleHistoryClear, {h_});
    Add(1000, 0.0f);
    if (c.span != 0) Add(1000 + c.span, 1.0f);
    PlayAt(1000);
    WriteF32(o_ + kRecordCatchUp, c.start);
    Place();
    EXPECT_FLOAT_EQ(ReadF32(o_ + kRecordCatchUp), c.expect) << c.span << " " << c.start;
  }
}

TEST_F(RemotePlacementTest, ThePlayerApproachesWithBoundedInputs) {
  Add(1000, 100.0f);
  PlayAt(1000);
  Place();
  const float x = ReadF32(Body() + 12);
  EXPECT_GT(x, 0.0f);
  EXPECT_LT(x, 100.0f);  // bounded by the acceleration, not a jump
  const float strafe = ReadF32(p_ + kPlayerStrafeInput), forward = ReadF32(p_ + kPlayerForwardInput);
  EXPECT_LE(std::fabs(strafe), 1.0f);
  EXPECT_LE(std::fabs(forward), 1.0f);
  EXPECT_GT(std::fabs(strafe) + std::fabs(forward), 0.0f);
  EXPECT_NEAR(ReadF32(o_ + kRecordVelocity), x * 60.0f, 1e-2);
  // At the target the inputs and the velocity return to zero.
  for (int i = 0; i < 600; ++i) Place();
  EXPECT_NEAR(ReadF32(Body() + 12), 100.0f, 1e-3);
  Place();
  EXPECT_EQ(ReadF32(p_ + kPlayerStrafeInput), 0.0f);
  EXPECT_EQ(ReadF32(p_ + kPlayerForwardInput), 0.0f);
  EXPECT_EQ(ReadF32(o_ + kRecordVelocity), 0.0f);
}

// The approach heads for the target along each of its axes: one step moves
// every coordinate part of the way in proportion, and the player arrives.
TEST_F(RemotePlacementTest, TheApproachFollowsEveryAxisOfTheTarget) {
  const float targets[][3] = {{0, 0, 100}, {0, 100, 0}, {60, -30, 80}};
  for (const auto& t : targets) {
    SCOPED_TRACE(::testing::Message() << t[0] << " " << t[1] << " " << t[2]);
    Call(slots::SampleHistoryClear, {h_});
    for (uint32_t i = 0; i < 3; ++i) {
      WriteF32(Body() + 12 + 4 * i, 0.0f);
      WriteF32(o_ + kRecordVelocity + 4 * i, 0.0f);
    }
    Add(1000, t[0], t[2], t[1]);
    PlayAt(1000);
    Place();
    const float length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    float moved[3];
    for (uint32_t i = 0; i < 3; ++i) moved[i] = ReadF32(Body() + 12 + 4 * i);
    const float step = std::sqrt(moved[0] * moved[0] + moved[1] * moved[1] + moved[2] * moved[2]);
    ASSERT_GT(step, 0.0f);
    ASSERT_LT(step, length);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(moved[i] / step, t[i] / length, 1e-4) << i;
      EXPECT_NEAR(ReadF32(o_ + kRecordVelocity + 4 * i), moved[i] * 60.0f, 1e-2) << i;
    }
    for (int i = 0; i < 600; ++i) Place();
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(ReadF32(Body() + 12 + 4 * i), t[i], 1e-3) << i;
  }
}

TEST_F(RemotePlacementTest, ALargeStepIsCappedForTheSolverNotForTheVelocity) {
  Add(1000, 1.0f);
  PlayAt(1000);
  Place(1.0);
  // The solver reaches the target within its capped step; the velocity
  // divides the distance by the real one.
  EXPECT_NEAR(ReadF32(Body() + 12), 1.0f, 1e-6);
  EXPECT_NEAR(ReadF32(o_ + kRecordVelocity), 1.0f, 1e-6);
}

// Only the four player slots are driven, each as the current player, which
// is put back afterwards; a slot without a player body moves nothing.
TEST_F(RemotePlacementTest, OnlyTheFourPlayerSlotsAreDrivenAndTheCurrentPlayerIsPutBack) {
  Add(1000, 1.0f);
  PlayAt(1000);
  DoubleReturning(slots::GetCurrentPlayerIndex, 2);
  struct Case {
    int32_t index;
    bool driven;
    size_t moves;  // player 1 alone has a body
  };
  size_t moves = 0;
  for (const Case c : {Case{-1, false, 0}, Case{4, false, 0}, Case{0, true, 0}, Case{3, true, 0}, Case{1, true, 1}}) {
    auto& select = Double(slots::SelectCurrentPlayer);
    DoubleReturning(slots::NetPlayerSettingGet, static_cast<uint32_t>(c.index));
    Place();
    moves += c.moves;
    EXPECT_EQ(moved_->count() + snapped_->count(), moves) << c.index;
    if (!c.driven) {
      EXPECT_EQ(select.count(), 0u) << c.index;
      continue;
    }
    ASSERT_EQ(select.count(), 2u) << c.index;
    EXPECT_EQ(select.calls[0].r[0], static_cast<uint32_t>(c.index));
    EXPECT_EQ(select.calls[1].r[0], 2u);
  }
}

// A placement over no time moves the player but gives it no velocity.
TEST_F(RemotePlacementTest, AStepOfNoTimeLeavesTheVelocityZero) {
  Add(1000, 1.0f);
  PlayAt(1000);
  WriteF32(o_ + kRecordVelocity, 5.0f);
  Place(0.0);
  EXPECT_EQ(moved_->count(), 1u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadF32(o_ + kRecordVelocity + 4 * i), 0.0f) << i;
}

}  // namespace
}  // namespace tb::test
