#include <cmath>
#include <vector>

#include "front_end_setup/front_end_setup.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "player_control/pad_control.h"
#include "player_control/player_moves.h"
#include "player_control/view_steps.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "support/unplaced_notes.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kBody = 0x40130000;
constexpr uint32_t kTriangle = 0x40140000, kPending = 0x40140100;
constexpr uint32_t kOut = 0x40150000;

class VerticalStepTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(1).Current().Position(0, 0, 0, kTriangle).Body(kBody);
    player().collision_radius = 1.5f;
    player().head_height = 1.0f;
    player().head_height_2 = 0.25f;
    WriteF32(kPadZero, 0.0f);
    // Each tick of the rise smoothing halves the gap to the ground.
    WriteF32(kRiseSmoothPre, 2.0f);
    WriteF32(kRiseSmoothDecay, 0.5f);
    WriteF32(kRiseSmoothPost, 0.5f);
    WriteF32(kPlayerGravity, 1.0f);
    WriteF32(kGravityModified, 0.25f);
    WriteF32(kMovesUnitSpeed, 0.5f);
    WriteF32(kImpactFactor, 2.0f);
    WriteF32(kHardLandingSpeed, -10.0f);
    WriteF32(kLandingSpeed, -2.0f);
    WriteF32(kLandingDipFactor, -0.5f);
    WriteF32(kMovesMpStartValueA, -3.0f);
    WriteF32(kDipRecover, -0.25f);
    WriteF32(kDipDecay, 0.5f);
    WriteF32(kDipViewScale, 2.0f);
    WriteF32(kCylinderTop, 0.75f);
    WriteF32(kMovesPathFadeLead, 0.5f);
    WriteU32(kFrameStep, 1);
    WriteF32(kFrameStepFloat, 1.0f);

    Double(slots::FindPlayerIndexByObject, [](PPCContext& c, uint8_t*) {
      c.r3.u64 = c.r3.u32 == kBody ? 1 : static_cast<uint64_t>(-1);
    });
    ground_probe_ = &Double(slots::AltControlProbe, [this](PPCContext& c, uint8_t*) { c.f1.f64 = ground_; });
    column_ = &Double(slots::PlayerMoveCollisionProbe, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(column_result_));
    });
    Double(slots::TileFloorHeight, [this](PPCContext& c, uint8_t*) { c.f1.f64 = plane_; });
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  void Step(uint32_t step_up = 0, float step_height = 0) {
    ASSERT_FALSE(Call(slots::PlayerVerticalStep, {step_up}, {step_height}).stopped);
  }

  float ground_ = 0, plane_ = -100;
  int32_t column_result_ = -1;
  CallRecorder *ground_probe_, *column_;
};

TEST_F(VerticalStepTest, FallUnderGravityEndsExactlyOnTheGround) {
  player().height = 10.0f;
  player().ground_height = 10.0f;
  // Heights after each call: speed -1, -2, -3, -4, then the landing.
  const std::vector<float> heights = {9.5f, 8.0f, 5.5f, 2.0f, 0.0f};
  for (size_t k = 0; k < heights.size(); ++k) {
    Step();
    EXPECT_FLOAT_EQ(player().height, heights[k]) << k;
  }
  // From 2 with speed -4: the landing speed comes from the 2 actually dropped.
  EXPECT_FLOAT_EQ(player().vertical_speed, 0.0f);
  EXPECT_FLOAT_EQ(player().dip_speed, -0.5f * (-2.0f + std::sqrt(16.0f + 4.0f)));
  EXPECT_EQ(player().dip_hold_ticks, 14);
  // The column probe stands at the ground plus the head height.
  EXPECT_FLOAT_EQ(static_cast<float>(column_->last().f[2]), 1.5f);  // the extent's radius
  EXPECT_FLOAT_EQ(static_cast<float>(column_->last().f[3]), 0.0f + 1.0f + 0.25f);
}

// The modifier switch word is read through its real reader.
TEST_F(VerticalStepTest, GravityIsModifiedOnlyWithTheSwitchOnAndTheAiViewVectorAtZero) {
  struct Case {
    uint32_t modifier_switch;
    float view_x, speed;
  } cases[] = {{1, 0.0f, -0.25f}, {1, 1.0f, -1.0f}, {0, 0.0f, -1.0f}};
  for (const Case& c : cases) {
    player().height = 10.0f;
    player().vertical_speed = 0.0f;
    WriteU32(kModifierSwitchWord, c.modifier_switch);
    WriteF32(kAiViewVector, c.view_x);
    Step();
    EXPECT_FLOAT_EQ(player().vertical_speed, c.speed) << c.modifier_switch << " " << c.view_x;
  }
}

// The dip speed is held for 15 ticks whatever the frame length, then
// recovers toward 0 by a fixed step per tick.
TEST_F(VerticalStepTest, LandingDipIsHeldFor15Ticks) {
  for (uint32_t ticks : {1u, 4u}) {
    WriteU32(kFrameStep, ticks);
    player().height = 1.0f;
    player().vertical_speed = -5.0f;
    player().dip_value = 0.0f;
    Step();  // lands: speed -sqrt(25 + 2)
    const float held = -0.5f * (-2.0f + std::sqrt(27.0f));
    ASSERT_FLOAT_EQ(player().dip_speed, held);
    uint32_t ticks_run = ticks;
    while (ticks_run + ticks <= 15) {
      Step();
      ticks_run += ticks;
      EXPECT_FLOAT_EQ(player().dip_speed, held) << ticks << " after " << ticks_run;
    }
    EXPECT_EQ(player().dip_hold_ticks, static_cast<int32_t>(15 - ticks_run));
    Step();  // crosses the fifteenth tick
    const uint32_t recovering = ticks_run + ticks - 15;
    EXPECT_FLOAT_EQ(player().dip_speed, held + 0.25f * static_cast<float>(recovering)) << ticks;
    EXPECT_FLOAT_EQ(player().dip_offset, 2.0f * player().dip_value);
    for (int k = 0; k < 20; ++k) Step();
    EXPECT_EQ(player().dip_speed, 0.0f);
  }
}

TEST_F(VerticalStepTest, LandingSpeedChoosesTheDip) {
  struct Case {
    float height, speed;
    int32_t hold;
    float dip;
  };
  for (const Case& c : {Case{1, -20, 15, -3}, Case{0.1f, -1, 0, 0}}) {
    player().height = c.height;
    player().vertical_speed = c.speed;
    player().dip_hold_ticks = 0;
    player().dip_speed = 0.0f;
    WriteU32(kFrameStep, 0);  // no dip ticks: the landing values stay visible
    Step();
    EXPECT_EQ(player().height, 0.0f);
    EXPECT_EQ(player().vertical_speed, 0.0f);
    EXPECT_EQ(player().dip_hold_ticks, c.hold) << c.speed;
    EXPECT_FLOAT_EQ(player().dip_speed, c.dip) << c.speed;
  }
}

TEST_F(VerticalStepTest, StepUpRaisesTheGroundAndTheHeightRisesSmoothly) {
  ground_ = 1.0f;
  Step(1, 3.0f);
  EXPECT_FLOAT_EQ(player().ground_height, 3.0f);
  EXPECT_FLOAT_EQ(player().height, 1.5f);
  // Standing on something, the raised ground stays above the probed one.
  column_result_ = 0;
  Step();
  EXPECT_FLOAT_EQ(player().ground_height, 3.0f);
  EXPECT_FLOAT_EQ(player().height, 2.25f);
  // Free, the ground drops to the probe and the player falls.
  column_result_ = -1;
  Step();
  EXPECT_FLOAT_EQ(player().ground_height, 1.0f);
  EXPECT_FLOAT_EQ(player().vertical_speed, -1.0f);
  // A probed ground above the raised one wins.
  ground_ = 9.0f;
  Step(1, 0.5f);
  EXPECT_FLOAT_EQ(player().ground_height, 9.0f);
  // The probe is weighed against the raised ground alone, not the height the
  // player stands at: above the ground it wins, below it loses.
  struct Case {
    float ground, want;
  } cases[] = {{12.0f, 12.0f}, {5.0f, 12.5f}};
  for (const Case& c : cases) {
    player().height = 20.0f;
    ground_ = c.ground;
    Step(1, 0.5f);
    EXPECT_FLOAT_EQ(player().ground_height, c.want) << c.ground;
  }
}

TEST_F(VerticalStepTest, AlternateControlFollowsTheGroundBothWays) {
  WriteU32(kAltControlMode, 1);
  player().height = 5.0f;
  ground_ = 1.0f;
  Step();
  EXPECT_FLOAT_EQ(player().height, 3.0f);
  EXPECT_FLOAT_EQ(player().vertical_speed, 0.0f);
  ground_ = 7.0f;
  Step();
  EXPECT_FLOAT_EQ(player().height, 5.0f);
  EXPECT_EQ(column_->count(), 0u);
}

TEST_F(VerticalStepTest, PendingFloorIsAdoptedWhereDue) {
  struct Case {
    const char* when;
    float height, speed, ground, plane;
    bool adopted;
  };
  for (const Case& c : {Case{"rising", 0, 0, 2, -100, true}, Case{"landing", 1, -5, 0, -100, true},
                        Case{"above the head", 0, 0, 0, 1.5f, true}, Case{"resting", 0, 0, 0, 1.0f, false}}) {
    player().floor_triangle = kTriangle;
    player().pending_floor_armed = 1;
    player().pending_floor = kPending;
    player().height = c.height;
    player().ground_height = 0.0f;
    player().vertical_speed = c.speed;
    player().dip_offset = 0.0f;
    player().dip_value = 0.0f;
    player().dip_speed = 0.0f;
    ground_ = c.ground;
    plane_ = c.plane;
    Step();
    EXPECT_EQ(player().floor_triangle, c.adopted ? kPending : kTriangle) << c.when;
    EXPECT_EQ(player().pending_floor_armed, c.adopted ? 0u : 1u) << c.when;
  }
}

class CollisionExtentTest : public VerticalStepTest {};

TEST_F(CollisionExtentTest, ExtentOfTheOwningPlayer) {
  player().dip_offset = 0.125f;
  Call(slots::PlayerCollisionExtent, {kBody, kOut, kOut + 4, kOut + 8});
  EXPECT_FLOAT_EQ(ReadF32(kOut), 1.5f);
  EXPECT_FLOAT_EQ(ReadF32(kOut + 4), ((0.125f + (0.25f + 1.0f)) + 0.75f) - 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(kOut + 8), 0.5f);
}

// A body no player owns has no record: the outputs keep their values.
TEST_F(CollisionExtentTest, UnownedBodyLeavesTheOutputsUntouched) {
  for (uint32_t k = 0; k < 3; ++k) WriteF32(kOut + 4 * k, 42.0f);
  Call(slots::PlayerCollisionExtent, {kBody + 0x100, kOut, kOut + 4, kOut + 8});
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ReadF32(kOut + 4 * k), 42.0f);
}

class EdgePushTest : public VerticalStepTest {
 protected:
  void SetUp() override {
    VerticalStepTest::SetUp();
    WriteF32(kEdgeRadiusScale, 2.0f);
    WriteF32(kEdgePushScale, 0.5f);
    WriteF32(kImageUpVector, 0.0f);
    WriteF32(kImageUpVector + 4, 1.0f);
    WriteF32(kImageUpVector + 8, 0.0f);
    Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_; });
    Double(slots::NetMultiplayerFlagGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::CurrentPlayerNetValue, [this](PPCContext& c, uint8_t*) { c.r3.u64 = local_; });
    Double(slots::ClearCollisionResult);
    sweep_ = &Double(slots::CollisionDiscThingTest, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(sweep_result_));
    });
    Double(slots::GetCollisionResult, [this](PPCContext& c, uint8_t* b) {
      for (uint32_t k = 0; k < 3; ++k) {
        StoreF32(b, c.r3.u32 + 4 * k, edge_[k]);
        StoreF32(b, c.r4.u32 + 4 * k, edge_[3 + k]);
      }
      c.r3.u64 = 1;
    });
    for (auto& v : player().edge_push) v = 9.0f;
  }
  uint32_t network_ = 1, local_ = 1;
  int32_t sweep_result_ = 0;
  std::vector<float> edge_ = {0, 0, 0, 0, 0, 10};
  CallRecorder* sweep_;
};

TEST_F(EdgePushTest, PushPointsAwayFromTheTouchedEdge) {
  struct Case {
    float x;
    float push_x;
  };
  // Edge along z through x = 0; on its line the push takes the other side.
  for (const Case& c : {Case{3, 0.5f}, Case{-3, -0.5f}, Case{0, -0.5f}}) {
    player().position[0] = c.x;
    Call(slots::PlayerEdgePushStep);
    EXPECT_FLOAT_EQ(player().edge_push[0], c.push_x) << c.x;
    EXPECT_FLOAT_EQ(player().edge_push[2], 0.0f);
    EXPECT_EQ(player().edge_push[1], 9.0f);  // y is left alone on this path
  }
  const RecordedCall& s = sweep_->last();
  EXPECT_EQ(s.r[0], kRecord + 1456);
  EXPECT_FLOAT_EQ(static_cast<float>(s.f[2]), 3.0f);  // twice the radius
  EXPECT_EQ(s.r[6], kEdgeSweepKind);
}

// A player's copy gives the push no reach or strength: no edge pushes, no
// edge is tested, and one line says so; the extent runs from the feet to
// the heads' height without its top and lead.
TEST_F(EdgePushTest, WithoutItsReachAndStrengthNoEdgePushes) {
  UnplacedNotes notes;
  WriteU32(kEdgeRadiusScale, 0);
  WriteU32(kEdgePushScale, 0);
  player().position[0] = 3;
  Call(slots::PlayerEdgePushStep);
  EXPECT_EQ((std::vector<float>{player().edge_push[0], player().edge_push[1], player().edge_push[2]}),
            (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(sweep_->count(), 0u);
  EXPECT_TRUE(notes.Named("kEdgePushScale"));
}

TEST_F(EdgePushTest, NoContactClearsAndOtherCasesWriteNothing) {
  network_ = 0;
  Call(slots::PlayerEdgePushStep);
  EXPECT_EQ(player().edge_push[0], 9.0f);
  network_ = 1;
  local_ = 0;
  Call(slots::PlayerEdgePushStep);
  EXPECT_EQ(player().edge_push[0], 9.0f);
  EXPECT_EQ(sweep_->count(), 0u);
  local_ = 1;
  edge_ = {1, 2, 3, 1, 2, 3};  // the edge's ends coincide
  Call(slots::PlayerEdgePushStep);
  EXPECT_EQ(player().edge_push[0], 9.0f);
  sweep_result_ = -1;
  Call(slots::PlayerEdgePushStep);
  EXPECT_EQ((std::vector<float>{player().edge_push[0], player().edge_push[1], player().edge_push[2]}),
            (std::vector<float>{0, 0, 0}));
}

}  // namespace
}  // namespace tb::test
