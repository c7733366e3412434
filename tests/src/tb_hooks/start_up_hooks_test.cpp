// The port's start-up and stage hooks run inside their game callers: the
// screen size reaching the shaders, the stage's sky switch, the graphics mode
// on the front end, and the pick-up's hit display.
#include <gtest/gtest.h>

#include "core_matrix4/startup_2d.h"
#include "core_random/core_random.h"
#include "debug_menu/debug_menu.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "game_main/game_main.h"
#include "game_pads/pads.h"
#include "game_pools/pools.h"
#include "game_frame/render_frame.h"
#include "game_resource_startup/resource_startup.h"
#include "players/present_players.h"
#include "players/local_players.h"
#include "players/player_slots.h"
#include "net_core/net_core.h"
#include "net_transport/net_clock.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "render_device/render_device.h"
#include "text_engine/text_engine.h"
#include "render_models/render_models.h"
#include "render_front/render_front.h"
#include "render_text/render_text.h"
#include "support/call_log.h"
#include "support/player_record_builder.h"
#include "game_state.h"
#include "net_session/net_drivers.h"
#include "render_draw/font_loading.h"
#include "render_draw/graphics_mode.h"
#include "render_draw/scene_layer.h"

namespace {

namespace s = tb::slots;
using tb::PPCContext;

// Each test seeds guest memory, replaces or watches the game functions a caller reaches, then runs
// that caller and checks what it passed on or left in memory. Watched functions record what they
// see at the moment of the call, so the order of steps inside the caller is tested as well as the
// end result.
class StartUpHooksTest : public tb::test::GuestBench {};

TEST_F(StartUpHooksTest, TheShadersGetTheScreenSizeWords) {
  WriteU32(tb::kScreenWidthWord, 1280);
  WriteU32(tb::kScreenHeightWord, 720);
  // Both start at 0, so a start-up that never reaches InitShaders fails the checks below.
  uint64_t width = 0, height = 0;
  tb::test::CallLog log;
  log.Watch(*this,
            {&s::InitRenderTargets, &s::GetScreenSize, &s::D3DDevice_CreateSurface, &s::D3DDevice_CreateTexture,
             &s::Init2DProjection, &s::InitTextRendering, &s::InitRandom, &s::PadSetup, &s::InitGamePools,
             &s::ResourceSystemStartup, &s::InitSceneLayer, &s::FillRandomTable, &s::DebugMenuBuild,
             &s::InitDefaultMatrices, &s::InitShaders, &s::AudioInit, &s::FirstStageStart, &s::NetStartup,
             &s::InitPlayerSlots, &s::ReadStartupFile, &s::GameAlloc, &s::LoadFont, &s::FindNamedResource,
             &s::NetTimeSinceBase, &s::CountPlayers},
            {{"InitShaders",
              [&](PPCContext& c, uint8_t*) {
                width = c.r3.u64;
                height = c.r4.u64;
              }},
             {"CountPlayers", [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; }}});
  // The start-up is called directly here, not through Call, so the test sets the guest stack
  // pointer itself, 256 bytes below the top of the stack.
  ctx().r1.u64 = kStackBase + kStackSize - 256;
  tb::game_main::GameMainStartUp(ctx(), base());
  EXPECT_EQ(width, 1280u);
  EXPECT_EQ(height, 720u);
}

TEST_F(StartUpHooksTest, TheStageSetsItsSkySwitchBeforeTheBody) {
  constexpr uint32_t kSkyToggle = 0x82420239;
  tb::test::CallLog log;
  uint8_t seen = 0xEE;
  uint64_t stage = 0;
  // The byte is read while the body is being entered. A switch written only after the body would
  // still show the 0xEE seed here.
  log.Watch(*this, s::StageSetupBody, [&](PPCContext& c, uint8_t* b) {
    seen = tb::Load8(b, kSkyToggle);
    stage = c.r3.u64;
  });
  struct Case {
    uint32_t stage;
    uint8_t sky;
  };
  // The expected byte is the low byte of the stage number xor 43: 43 gives 0, 42 gives 1, 90 gives
  // 113, and 300 gives 0x107, which is cut to 7.
  for (const Case c : {Case{43, 0}, Case{42, 1}, Case{90, 90 ^ 43}, Case{300, (300 ^ 43) & 0xFF}}) {
    // Seeded again for each case, so the value left by the case before cannot pass for a fresh
    // write.
    WriteU8(kSkyToggle, 0xEE);
    ASSERT_FALSE(Call(s::StageSetup, {c.stage}).stopped);
    EXPECT_EQ(seen, c.sky) << c.stage;
    EXPECT_EQ(stage, c.stage) << "the body gets the stage";
  }
}

TEST_F(StartUpHooksTest, OnTheFrontEndTheGraphicsModeFollowsTheOption) {
  WriteU32(0x8272B35C, 25);
  // 7 differs from the expected 1, so a hook that leaves the byte alone fails.
  WriteU8(tb::kGraphicsMode, 7);
  DoubleReturning(s::CurrentStage, 90);
  DoubleReturning(s::PrimaryPlayerSlot, 0x30000000);
  DoubleReturning(s::TestPlayerOptionBit, 1);
  ASSERT_FALSE(Call(s::OptionBit19ForStage).stopped);
  EXPECT_EQ(ReadU8(tb::kGraphicsMode), 1) << "the option's bit, not the front end's own mode";
}

TEST_F(StartUpHooksTest, APickUpShowsInTheHitDisplayOfASinglePlayer) {
  constexpr uint32_t kRecord = 0x40100000, kRecord2 = 0x40110000;
  tb::test::PlayerRecordBuilder(base(), kRecord).Slot(0).Current().Health(0.5f, 0.25f);
  auto& p = tb::View<tb::PlayerRecord>(base(), kRecord);
  // The timer starts below zero, so the 0 expected after the pick-up shows that the display was
  // started.
  p.hit_display_timer = -1.0f;
  ASSERT_FALSE(Call(s::ObjectPlayerRecordCopy, {}, {0.75}).stopped);
  EXPECT_FLOAT_EQ(p.armour, 0.75f);
  EXPECT_FLOAT_EQ(p.armour_before, 0.75f);
  EXPECT_FLOAT_EQ(p.health_before, 0.5f);
  EXPECT_FLOAT_EQ(p.hit_display_timer, 0.0f);

  // A record in slot 3 ends the single-player condition. p still refers to the first record, which
  // is the one picking up.
  tb::test::PlayerRecordBuilder(base(), kRecord2).Slot(3);
  // The first pick-up left the timer at 0, so it goes back to -1 to make a second start visible.
  p.hit_display_timer = -1.0f;
  Call(s::tb_pick_up, {kRecord}, {0.5});
  EXPECT_FLOAT_EQ(p.armour_before, 0.75f) << "a fourth player: the display stays";
  EXPECT_FLOAT_EQ(p.hit_display_timer, -1.0f);
}

}  // namespace
