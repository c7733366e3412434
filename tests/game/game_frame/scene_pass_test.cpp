/*
 * Runs ScenePass on made-up player records and checks which drawing steps it calls, in what order
 * and with which arguments. SetUp answers the player queries from players_ and the other doubles
 * log into names_, so a test fills in players and switch words, calls the slot and compares the
 * log. Doubling a slot again replaces its logging double: the test gains its own body or recorder,
 * but the log entry is lost unless that body adds it. Log and recorders carry over between calls
 * within one test.
 */
#include <string>
#include <vector>

#include "effects/effects.h"
#include "effects/debris_particles.h"
#include "effects/glass.h"
#include "effects/held_items.h"
#include "active_objects/active_objects.h"
#include "active_objects/active_things_update.h"
#include "active_objects/aim_assist.h"
#include "active_objects/fly_camera.h"
#include "active_objects/hand_firing.h"
#include "active_objects/thing_draw_list.h"
#include "console_d3d/console_d3d.h"
#include "front_end_menus/front_end_menus.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_hooks/game_hooks.h"
#include "game_menus/game_menus.h"
#include "active_objects/pending_entries.h"
#include "game_menus/player_table.h"
#include "game/core_view/view_bench.h"
#include "players/modifier_records.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "player_control/player_control.h"
#include "player_control/view_model_pass.h"
#include "player_control/view_setup.h"
#include "player_support/player_support.h"
#include "player_support/held_item_draw.h"
#include "players/item_tables.h"
#include "player_control/scene_steps.h"
#include "player_control/view_matrices.h"
#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "render_draw/render_draw.h"
#include "game_frame/render_frame.h"
#include "render_models/render_models.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/held_objects_draw.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/collision_view.h"
#include "world_geometry/portal_debug.h"
#include "world_geometry/room_drawing.h"
#include "world_geometry/visibility_pass.h"
#include "game_state.h"
#include "front_end_lobby/screen_dispatch.h"
#include "stage_words/game_state_words.h"

namespace {

using rex::PPCContext;



// The viewport setters run for real; everything the pass hands its work to
// is a double that notes its name in one list, in call order.
class ScenePassTest : public tb::test::ViewBench {
 protected:
  static constexpr uint32_t kPlayerA = 0x82E30000;
  static constexpr uint32_t kPlayerB = 0x82E40000;
  static constexpr uint32_t kDevice = 0x82E50000;
  static constexpr uint32_t kDrawList = 0x82E60000;

  void SetUp() override {
    ViewBench::SetUp();
    // The pass reaches the device and the draw list through these pointer words, so both are set
    // before any test calls it.
    WriteU32(tb::kRenderDeviceWord, kDevice);
    WriteU32(tb::kPortalTable, kDrawList);
    Double(tb::slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_.size(); });
    // The empty body leaves r3 alone, and r3 carries both the first argument and the result, so
    // the index asked for comes back as the player. SelectCurrentPlayer below then turns it into a
    // record: index 1 selects players_[1].
    Double(tb::slots::NthPresentPlayer, [](PPCContext& c, uint8_t*) {});
    Double(tb::slots::SelectCurrentPlayer, [this](PPCContext& c, uint8_t* b) {
      rex::Store32(b, tb::kCurrentPlayerWord, players_.at(c.r3.u32));
    });
    // Beneath ApplyViewportAndProjection.
    Double(tb::slots::GetScreenSize, [](PPCContext& c, uint8_t* b) {
      rex::Store32(b, c.r3.u32, 1280);
      rex::Store32(b, c.r4.u32, 720);
    });
    Double(tb::slots::D3DDevice_GetViewport);
    Double(tb::slots::D3DDevice_SetViewport);
    Double(tb::slots::NearPlaneHook, [](PPCContext& c, uint8_t*) {});

    for (rex::GuestFunctionSlot* s : kNoted) Note(*s);
    // These doubles get the address of a member, not its value, so a test can change the answer
    // after SetUp.
    Note(tb::slots::ReadWordDED824, &view_switch_);
    Note(tb::slots::GetCurrentPlayerWord468, &word468_);
    Note(tb::slots::GetCurrentPlayerWord472, &word472_);
    Note(tb::slots::IsModifierActiveForCurrentPlayer, &modifier_);
    Note(tb::slots::PlayerHandWord, &hand_item_);
  }

  // A double that notes its call; with `answer` it answers that word.
  void Note(rex::GuestFunctionSlot& slot, const uint32_t* answer = nullptr) {
    const std::string name = slot.name();
    Double(slot, [this, name, answer](PPCContext& c, uint8_t*) {
      names_.push_back(name);
      if (answer) c.r3.u64 = *answer;
    });
  }

  // The order of calls fixes the player indexes, as each record goes to the end of players_. The
  // address is returned so that a caller can write further fields of the record.
  uint32_t AddPlayer(uint32_t record, uint16_t w, uint16_t h, uint16_t x, uint16_t y) {
    WriteU16(record + tb::kPlayerViewWidth, w);
    WriteU16(record + tb::kPlayerViewHeight, h);
    WriteU16(record + tb::kPlayerViewLeft, x);
    WriteU16(record + tb::kPlayerViewTop, y);
    WriteF32(record + tb::kPlayerFieldOfView, 60.0f);
    WriteF32(record + tb::kPlayerAspectRatio, 1.25f);
    players_.push_back(record);
    return record;
  }

  // Only whole names match: an entry such as "HandIdleState9Step 1" does not count as
  // "HandIdleState9Step".
  size_t CountOf(const std::string& name) const {
    size_t n = 0;
    for (const auto& s : names_) n += s == name;
    return n;
  }

  static inline rex::GuestFunctionSlot* const kNoted[] = {
      &tb::slots::FrontEndDrawDispatch, &tb::slots::ApplyViewRender, &tb::slots::FixedViewMatrixBuild,
      &tb::slots::PlayerViewSetupPass, &tb::slots::DrawEnvironmentLayers, &tb::slots::DrawPassForPlayer,
      &tb::slots::UpdateActiveThings, &tb::slots::BuildThingDrawList, &tb::slots::AimAssistStep,
      &tb::slots::HandFireSteps, &tb::slots::ObjectPassStep, &tb::slots::HandIdleState9Step,
      &tb::slots::ObjectPassStepB, &tb::slots::DrawVisibleRooms, &tb::slots::DrawPortalDebug,
      &tb::slots::CollisionViewPass, &tb::slots::DrawActiveThingsPass, &tb::slots::DrawPendingEntries,
      &tb::slots::DrawGlassShards, &tb::slots::DrawParticles, &tb::slots::GiveAllAmmo,
      &tb::slots::DrawScenePostEffect, &tb::slots::D3DDevice_Clear, &tb::slots::HandsDrawPass,
      &tb::slots::ModelPoolDrawStep, &tb::slots::HeldItemModelPass, &tb::slots::ViewModelRenderPass};

  std::vector<uint32_t> players_;
  std::vector<std::string> names_;
  uint32_t view_switch_ = 1, word468_ = 0, word472_ = 0, modifier_ = 0, hand_item_ = 0;
};

TEST_F(ScenePassTest, FrontEndStageOnlyDispatches) {
  WriteU32(tb::kGameStateBlock, 90);
  // The player is there to show that the front end stage wins. The exact comparison would also
  // fail on a logged query such as ReadWordDED824.
  AddPlayer(kPlayerA, 320, 240, 0, 0);
  ASSERT_FALSE(Call(tb::slots::ScenePass, {0}).stopped);
  EXPECT_EQ(names_, std::vector<std::string>{"FrontEndDrawDispatch"});
}

TEST_F(ScenePassTest, NoPlayersRunsFullScreenPassAndDepthClear) {
  // This replaces the logging double, which is why the expected list lacks D3DDevice_Clear
  // although the count below is 1.
  auto& clear = Double(tb::slots::D3DDevice_Clear);
  ASSERT_FALSE(Call(tb::slots::ScenePass, {0}).stopped);
  EXPECT_EQ(names_, (std::vector<std::string>{"ApplyViewRender", "DrawScenePostEffect"}));
  EXPECT_EQ(viewport().extent_width, 320);
  EXPECT_EQ(viewport().extent_height, 240);
  EXPECT_EQ(viewport().layout_width, 320);
  EXPECT_EQ(viewport().origin_x, 0);
  ASSERT_EQ(clear.count(), 1u);
  const auto& c = clear.last();
  EXPECT_EQ(c.r[0], kDevice);
  // With a count of 0 and a null rectangle pointer, Direct3D clears the full viewport, here to
  // depth 1.0.
  EXPECT_EQ(c.r[1], 0u);
  EXPECT_EQ(c.r[2], 0u);
  EXPECT_EQ(c.r[3], 0x10u);
  EXPECT_EQ(c.r[4], 0u);
  EXPECT_EQ(c.f[0], 1.0);
}

TEST_F(ScenePassTest, PlayerPassesRunInOrderInsideThePlayersViewport) {
  // A view of 160 by 120 at 160, 0 differs from the full-screen 320 by 240 at 0, 0 in both values
  // checked below, so a viewport that was never set for the player would be caught.
  AddPlayer(kPlayerA, 160, 120, 160, 0);
  view_switch_ = 2;
  word468_ = 1;
  word472_ = 1;
  WriteU8(tb::kEnvironmentSwitch, 1);
  std::vector<float> fov_at_draw;
  // The viewport is sampled inside the draw call because the full-screen step sets it again before
  // ScenePass returns.
  Double(tb::slots::DrawPassForPlayer, [&](PPCContext&, uint8_t*) {
    names_.push_back("DrawPassForPlayer");
    fov_at_draw.push_back(viewport().field_of_view);
    EXPECT_EQ(viewport().extent_width, 160);
    EXPECT_EQ(viewport().origin_x, 160);
  });
  // Each hand's reload check, hand 0 then hand 1.
  Double(tb::slots::HandIdleState9Step, [&](PPCContext& c, uint8_t*) {
    names_.push_back("HandIdleState9Step " + std::to_string(c.r3.u32));
  });

  ASSERT_FALSE(Call(tb::slots::ScenePass, {0}).stopped);
  const std::vector<std::string> expected = {
      "ApplyViewRender", "PlayerViewSetupPass", "DrawEnvironmentLayers", "DrawPassForPlayer",
      "UpdateActiveThings", "BuildThingDrawList", "AimAssistStep", "HandFireSteps",
      "ObjectPassStep", "HandIdleState9Step 0", "HandIdleState9Step 1", "ObjectPassStepB",
      "DrawVisibleRooms", "CollisionViewPass", "DrawActiveThingsPass", "DrawPendingEntries",
      "DrawGlassShards", "DrawParticles",
      // full-screen step and depth clear
      "ApplyViewRender", "DrawScenePostEffect", "D3DDevice_Clear",
      // second loop
      "ApplyViewRender", "HandsDrawPass", "ModelPoolDrawStep", "HeldItemModelPass", "ViewModelRenderPass"};
  std::vector<std::string> seen;
  // The four queries are left out because only the order of the drawing steps matters here.
  // PlayerHandWord is not filtered, so the comparison also proves that the hand item is not read
  // while the modifier is off.
  for (const auto& n : names_)
    if (n != "ReadWordDED824" && n != "GetCurrentPlayerWord468" && n != "GetCurrentPlayerWord472" &&
        n != "IsModifierActiveForCurrentPlayer")
      seen.push_back(n);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(fov_at_draw, std::vector<float>{60.0f});
  EXPECT_EQ(viewport().aspect_ratio, 1.25f);
}

TEST_F(ScenePassTest, SwitchesAndConditionsOfThePlayerLoops) {
  AddPlayer(kPlayerA, 320, 240, 0, 0);
  WriteU32(AddPlayer(kPlayerB, 320, 240, 0, 0) + tb::kPlayerViewMode, 1);
  view_switch_ = 0;
  modifier_ = 1;
  // Both players hold item 23 with the modifier on. State 0 lets A have the ammunition and state 5
  // keeps B out, which gives the single GiveAllAmmo call below.
  hand_item_ = 23;
  WriteU32(kPlayerA + tb::kPlayerHeldItemState, 0);
  WriteU32(kPlayerB + tb::kPlayerHeldItemState, 5);  // keeps its ammunition
  auto& steps = Double(tb::slots::DrawPortalDebug);
  WriteU8(tb::kDrawListSwitch, 1);
  // Entries lie 8 bytes apart, and the first word of each is set nonzero. Three entries for each
  // of two players make the six DrawPortalDebug calls, with k running 0, 1, 2 for the first
  // player.
  for (uint32_t k = 0; k < 3; ++k) WriteU32(kDrawList + 8 * k, 0x100 + k);

  ASSERT_FALSE(Call(tb::slots::ScenePass, {1}).stopped);
  // A view switch of 0 picks FixedViewMatrixBuild, once per player, in place of
  // PlayerViewSetupPass.
  EXPECT_EQ(CountOf("FixedViewMatrixBuild"), 2u);
  EXPECT_EQ(CountOf("PlayerViewSetupPass"), 0u);
  EXPECT_EQ(CountOf("UpdateActiveThings"), 0u);  // the argument keeps active things
  EXPECT_EQ(CountOf("ObjectPassStep"), 0u);
  EXPECT_EQ(CountOf("HandIdleState9Step"), 0u);
  EXPECT_EQ(CountOf("CollisionViewPass"), 0u);
  EXPECT_EQ(CountOf("GiveAllAmmo"), 1u);
  EXPECT_EQ(CountOf("DrawPassForPlayer"), 2u);
  // Player B is in view mode 1: the second loop passes run for A only.
  EXPECT_EQ(CountOf("HandsDrawPass"), 1u);
  EXPECT_EQ(CountOf("ViewModelRenderPass"), 1u);
  ASSERT_EQ(steps.count(), 6u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(steps.calls[k].r[0], k);
    EXPECT_EQ(static_cast<int32_t>(steps.calls[k].r[1]), -1);
  }

  // An empty draw list calls no step.
  WriteU32(kDrawList, 0);
  // The log starts afresh, but the recorder in steps keeps its count, so 6 again means that this
  // call added none. The argument is now 0, so UpdateActiveThings runs for both players.
  names_.clear();
  Call(tb::slots::ScenePass, {0});
  EXPECT_EQ(steps.count(), 6u);
  EXPECT_EQ(CountOf("UpdateActiveThings"), 2u);
}

// With the all-ammunition modifier on, each frame tops the ammunition up,
// except while the first hand holds the item that keeps its own and is busy.
TEST_F(ScenePassTest, AllAmmunitionIsGivenUnlessTheFirstHandKeepsItsOwn) {
  AddPlayer(kPlayerA, 320, 240, 0, 0);
  auto& modifier = Double(tb::slots::IsModifierActiveForCurrentPlayer,
                          [this](PPCContext& c, uint8_t*) { c.r3.u64 = modifier_; });
  auto& hand = Double(tb::slots::PlayerHandWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = hand_item_; });
  struct Case {
    uint32_t modifier, hand, state;
    size_t given;
  };
  // Only the second case meets both conditions for keeping: the special item and a nonzero state.
  // State 0 or the next item number brings the ammunition back, and the last case shows that
  // nothing is given with the modifier off.
  for (const Case& c : {Case{1, tb::kAmmoKeepingHandItem, 0, 1}, Case{1, tb::kAmmoKeepingHandItem, 5, 0},
                        Case{1, tb::kAmmoKeepingHandItem + 1, 5, 1}, Case{0, 0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.modifier << " " << c.hand << " " << c.state);
    modifier_ = c.modifier;
    hand_item_ = c.hand;
    WriteU32(kPlayerA + tb::kPlayerHeldItemState, c.state);
    names_.clear();
    ASSERT_FALSE(Call(tb::slots::ScenePass, {0}).stopped);
    EXPECT_EQ(CountOf("GiveAllAmmo"), c.given);
    EXPECT_EQ(modifier.last().r[0], tb::kAllAmmoModifier);
    // With the modifier off the hand is not asked, and the recorder would still show a call from
    // an earlier case.
    if (c.modifier) {
      EXPECT_EQ(hand.last().r[0], 0u);
    }
  }
}

TEST_F(ScenePassTest, TheFlyCameraViewIsBuiltFromItsImageRecords) {
  AddPlayer(kPlayerA, 320, 240, 0, 0);
  view_switch_ = 0;
  // Passing on to the original routine lets the real code choose the three vectors, and the double
  // one level down catches them.
  Double(tb::slots::FixedViewMatrixBuild,
         [](PPCContext& c, uint8_t* b) { tb::slots::FixedViewMatrixBuild.CallOriginal(c, b); });
  auto& build = Double(tb::slots::ViewMatrixBuild);
  ASSERT_FALSE(Call(tb::slots::ScenePass, {0}).stopped);
  ASSERT_EQ(build.count(), 1u);
  EXPECT_EQ(build.last().r[0], 0x82F48C18u);  // eye: the camera's position
  EXPECT_EQ(build.last().r[1], 0x825C1110u);  // look
  EXPECT_EQ(build.last().r[2], 0x825C111Cu);  // up
}

}  // namespace
