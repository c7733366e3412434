// The main function's start-up order, the frame step and frame-rate figures of
// a pass, the pads' debug-menu and option buttons, the pause of the debug
// menu, and the endless loop itself.
#include <gtest/gtest.h>

#include "consolelib/crt.h"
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
#include "lobby_control/lobby_control.h"
#include "lobby_control/session_control.h"
#include "players/local_players.h"
#include "game_hooks/frame_sleep_hook.h"
#include "net_core/net_core.h"
#include "net_transport/net_transport.h"
#include "render_device/render_device.h"
#include "text_engine/text_engine.h"
#include "render_front/render_front.h"
#include "support/call_log.h"
#include "active_objects/active_objects.h"
#include "game_frame/game_frame.h"
#include "render_text/render_text.h"
#include "render_text/timed_message.h"
#include "render_text/timed_overlay.h"
#include "image_constants.h"
#include "net_session/net_drivers.h"
#include "render_draw/font_loading.h"
#include "render_draw/graphics_mode.h"
#include "render_draw/scene_layer.h"

namespace {

namespace gm = tb::game_main;
namespace s = tb::slots;
using tb::PPCContext;
using tb::test::CallLog;

// Seconds in one game tick. The main loop's clock counts microseconds, so a tick is about 16667 of
// its units.
constexpr float kTick = 1.0f / 60.0f;
constexpr float kLowLimit = 50.0f;

// Runs the start-up, single passes and the whole main function with the routines they call
// replaced by doubles that record into log_. A test sets time_ and poll_, hands the pass a
// MainLoopClock, and then checks the recorded calls, the clock and the guest words.
class MainLoopTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(tb::kConst19B0, kTick);
    WriteF32(tb::kConst3688, kLowLimit);
    // Far above any rate the tests reach, so unless a test stores another value, a rate under the
    // limit of 50 counts as a new low.
    WriteF32(tb::kLowFrameRate, 1000.0f);
    WriteU32(tb::kEffectsBankWord, 0x83100000);
    // -1 means no override, so the step comes from the clock until a positive value is written
    // here.
    WriteU32(tb::game_main::kFrameStepOverride, static_cast<uint32_t>(-1));
    WriteU32(gm::kCurrentStage, 5);
  }

  // Every call of a pass is doubled; the clock answers `time` and then
  // moves on by `poll` microseconds.
  void WatchPass(const std::map<std::string, tb::test::DoubleBody>& bodies = {}) {
    auto clock = [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = time_;
      time_ += poll_;
    };
    // Doubles leave r3 as it came in; the queries answer no unless told.
    auto no = [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; };
    // A test's own bodies go in first: emplace keeps an entry that already exists, so the clock
    // and the "no" answers below only fill the names the test left out.
    std::map<std::string, tb::test::DoubleBody> all = bodies;
    all.emplace("NetTimeSinceBase", clock);
    for (const char* query : {"PadPressedButtons", "DebugMenuKeyHook", "DebugMenuIsOpen", "DebugMenuPausesGame",
                              "TimedOverlayActive", "CrtRand"})
      all.emplace(query, no);
    log_.Watch(*this,
               {&s::frame_limiter_sleep, &s::NetTimeSinceBase, &s::NetFrameReceive, &s::LobbyMainStep,
                &s::NetGameFrameUpdate, &s::LobbyFrameUpdate, &s::NetPlayersFrameUpdate, &s::PollPads,
                &s::AudioFrameUpdate, &s::PadPressedButtons, &s::DebugMenuKeyHook, &s::DebugMenuIsOpen,
                &s::DebugMenuSetOpen, &s::TogglePlayerOption19, &s::OptionBit19ForStage, &s::CrtRand,
                &s::PlaySoundEffect, &s::DebugMenuPausesGame, &s::UpdatePadBlock, &s::FrameUpdateRunner,
                &s::DebugMenuUpdate, &s::TimedOverlayActive, &s::UpdateTimedOverlay, &s::UpdateTimedMessage,
                &s::SessionControlGet, &s::SessionFrameStep, &s::NetFrameSend, &s::PollSystemNotifications,
                &s::ColourBytesToFloats, &s::ClearViewport, &s::RenderFrame, &s::PresentStep},
               all);
  }

  void Pass(gm::MainLoopClock& clock) {
    // The pass is called directly rather than through Call, so the stack pointer is placed here,
    // 256 bytes below the top of the guest stack.
    ctx().r1.u64 = kStackBase + kStackSize - 256;
    gm::GameMainPass(ctx(), base(), clock);
  }

  // The step and frame time that reached the runner in the last pass.
  tb::test::RecordedCall RunnerCall() const { return log_.Calls("FrameUpdateRunner").back(); }

  CallLog log_;
  // Microseconds that the next clock read answers; poll_ is added after each read, so the number
  // of reads decides the times a pass sees.
  uint64_t time_ = 0;
  uint64_t poll_ = 1000;
};

// The doubles give each texture and font block an address of its own, so the checks can follow a
// result from the call that made it to the word or later call that receives it; the second
// texture, for example, is 0x42001000.
TEST_F(MainLoopTest, StartUpBringsEveryServiceUpInOrder) {
  // Grows by one on each read, which tells the two reads at the end apart: 5000 becomes
  // last_frame_time and 5001 becomes now.
  uint64_t time = 5000;
  log_.Watch(*this,
             {&s::InitRenderTargets, &s::GetScreenSize, &s::D3DDevice_CreateSurface, &s::D3DDevice_CreateTexture,
              &s::Init2DProjection, &s::InitTextRendering, &s::InitRandom, &s::PadSetup, &s::InitGamePools,
              &s::ResourceSystemStartup, &s::InitSceneLayer, &s::FillRandomTable, &s::DebugMenuBuild,
              &s::InitDefaultMatrices, &s::ScreenSizeArgsHook, &s::InitShaders, &s::AudioInit,
              &s::FirstStageStart, &s::NetStartup, &s::InitPlayerSlots, &s::ReadStartupFile, &s::GameAlloc,
              &s::LoadFont, &s::FindNamedResource, &s::NetTimeSinceBase},
             {{"GetScreenSize",
               [this](PPCContext& c, uint8_t*) {
                 WriteU32(c.r3.u32, 1280);
                 WriteU32(c.r4.u32, 720);
               }},
              {"D3DDevice_CreateSurface", [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x41000000; }},
              {"D3DDevice_CreateTexture",
               [n = 0u](PPCContext& c, uint8_t*) mutable { c.r3.u64 = 0x42000000 + 0x1000 * n++; }},
              {"ScreenSizeArgsHook",
               [](PPCContext& c, uint8_t*) {
                 c.r3.u64 = 1280;
                 c.r4.u64 = 720;
               }},
              {"GameAlloc", [n = 0u](PPCContext& c, uint8_t*) mutable { c.r3.u64 = 0x43000000 + 0x100 * n++; }},
              {"NetTimeSinceBase", [&time](PPCContext& c, uint8_t*) { c.r3.u64 = time++; }}});
  WriteF32(tb::kConst378C, 0.75f);
  WriteF32(tb::kConstB88, 1.25f);

  ctx().r1.u64 = kStackBase + kStackSize - 256;
  // The stack under the start-up's frame holds a pattern: the zeros below are its own.
  for (uint32_t a = kStackBase + kStackSize - 512; a < kStackBase + kStackSize - 256; a += 4) WriteU32(a, 0xAAAAAAAA);
  gm::MainLoopClock clock = gm::GameMainStartUp(ctx(), base());

  const std::vector<std::string> expected = {
      "InitRenderTargets", "GetScreenSize", "D3DDevice_CreateSurface", "D3DDevice_CreateTexture",
      "D3DDevice_CreateTexture", "Init2DProjection", "InitTextRendering", "InitRandom", "PadSetup",
      "InitGamePools", "ResourceSystemStartup", "InitSceneLayer", "FillRandomTable", "DebugMenuBuild",
      "InitDefaultMatrices", "ScreenSizeArgsHook", "InitShaders", "AudioInit", "FirstStageStart", "NetStartup",
      "InitPlayerSlots", "ReadStartupFile", "GameAlloc", "LoadFont", "GameAlloc", "LoadFont",
      "FindNamedResource", "NetTimeSinceBase", "NetTimeSinceBase"};
  EXPECT_EQ(log_.names(), expected);

  EXPECT_EQ(log_.Calls("InitRenderTargets")[0].r[0], 3u);
  auto surface = log_.Calls("D3DDevice_CreateSurface")[0];
  EXPECT_EQ(surface.r[0], 1280u);
  EXPECT_EQ(surface.r[1], 720u);
  EXPECT_EQ(surface.r[2], 0x18280186u);
  EXPECT_EQ(surface.r[3], 0u);
  for (uint32_t i = 0; i < 12; i += 4) EXPECT_EQ(ReadU32(static_cast<uint32_t>(surface.r[4]) + i), 0u) << i;
  EXPECT_EQ(ReadU32(static_cast<uint32_t>(surface.r[4]) + 12), 0xAAAAAAAAu);  // the word after the parameters
  auto textures = log_.Calls("D3DDevice_CreateTexture");
  // The two calls differ only in the sixth argument, so comparing every argument in order also
  // shows if the textures were created the wrong way round.
  const uint64_t front[] = {1280, 720, 1, 1, 0, 0x28280106, 0, 3};
  const uint64_t copy[] = {1280, 720, 1, 1, 0, 0x28280186, 0, 3};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(textures[0].r[i], front[i]) << i;
    EXPECT_EQ(textures[1].r[i], copy[i]) << i;
  }
  EXPECT_EQ(ReadU32(tb::kPostTargetSurface), 0x41000000u);
  EXPECT_EQ(ReadU32(tb::kFrontBufferTexture), 0x42000000u);
  EXPECT_EQ(ReadU32(tb::kSceneCopyTexture), 0x42001000u);

  // ScreenSizeArgsHook leaves the size in r3 and r4, and InitShaders must receive it as its first
  // two arguments.
  auto shaders = log_.Calls("InitShaders")[0];
  EXPECT_EQ(shaders.r[0], 1280u);
  EXPECT_EQ(shaders.r[1], 720u);

  auto fonts = log_.Calls("LoadFont");
  EXPECT_EQ(fonts[0].r[0], 0x43000000u);
  EXPECT_EQ(fonts[0].r[1], gm::kMainFontName);
  EXPECT_EQ(fonts[0].f[0], 0.75);
  EXPECT_EQ(fonts[1].r[0], 0x43000100u);
  EXPECT_EQ(fonts[1].r[1], gm::kSecondFontName);
  EXPECT_EQ(fonts[1].f[0], 1.25);
  EXPECT_EQ(log_.Calls("GameAlloc")[0].r[0], 12u);
  EXPECT_EQ(ReadU32(tb::kMainFontWord), 0x43000000u);
  EXPECT_EQ(ReadU32(tb::kMessageWord), 0x43000100u);

  auto lookup = log_.Calls("FindNamedResource")[0];
  EXPECT_EQ(lookup.r[0], gm::kStartupResourceName);
  EXPECT_EQ(lookup.r[2], gm::kStartupResourceWord);
  EXPECT_EQ(clock.last_frame_time, 5000u);
  EXPECT_EQ(clock.now, 5001u);
}

TEST_F(MainLoopTest, AFontWithoutAPoolBlockIsLeftOut) {
  for (auto* slot : tb::test::SlotList{&s::InitRenderTargets, &s::GetScreenSize, &s::D3DDevice_CreateSurface,
                     &s::D3DDevice_CreateTexture, &s::Init2DProjection, &s::InitTextRendering, &s::InitRandom,
                     &s::PadSetup, &s::InitGamePools, &s::ResourceSystemStartup, &s::InitSceneLayer,
                     &s::FillRandomTable, &s::DebugMenuBuild, &s::InitDefaultMatrices, &s::ScreenSizeArgsHook,
                     &s::InitShaders, &s::AudioInit, &s::FirstStageStart, &s::NetStartup, &s::InitPlayerSlots,
                     &s::ReadStartupFile, &s::FindNamedResource, &s::NetTimeSinceBase})
    Double(*slot);
  // The first block cannot be had, the second can.
  Double(s::GameAlloc, [n = 0u](PPCContext& c, uint8_t*) mutable { c.r3.u64 = n++ == 0 ? 0 : 0x43000200; });
  auto& font = Double(s::LoadFont);
  // Junk in the word shows that the start-up stores the failed allocation's 0 over it; LoadFont
  // then runs just once, for the second font.
  WriteU32(tb::kMainFontWord, 0xDEAD);

  ctx().r1.u64 = kStackBase + kStackSize - 256;
  gm::GameMainStartUp(ctx(), base());

  EXPECT_EQ(ReadU32(tb::kMainFontWord), 0u);
  EXPECT_EQ(ReadU32(tb::kMessageWord), 0x43000200u);
  ASSERT_EQ(font.count(), 1u);
  EXPECT_EQ(font.last().r[1], gm::kSecondFontName);
}

TEST_F(MainLoopTest, APassRunsItsStepsInOrder) {
  WatchPass();
  // The 16667 microseconds between the two times are enough for a tick, so no waiting read of the
  // clock appears in the list; the one read at its end supplies the next pass's time.
  gm::MainLoopClock clock{1000000, 1016667};
  time_ = 1020000;
  Pass(clock);

  std::vector<std::string> expected = {"frame_limiter_sleep", "NetFrameReceive", "LobbyMainStep",
                                       "NetGameFrameUpdate", "LobbyFrameUpdate", "NetPlayersFrameUpdate",
                                       "PollPads", "AudioFrameUpdate"};
  for (int pad = 0; pad < 4; ++pad) {
    expected.push_back("PadPressedButtons");
    expected.push_back("DebugMenuKeyHook");
  }
  // With the queries answering no and the sound byte unset, the list has no DebugMenuSetOpen,
  // PlaySoundEffect, UpdatePadBlock, DebugMenuUpdate or UpdateTimedOverlay; the tests further down
  // bring those in.
  for (const char* n : {"OptionBit19ForStage", "DebugMenuPausesGame", "FrameUpdateRunner", "DebugMenuIsOpen",
                        "TimedOverlayActive", "UpdateTimedMessage", "SessionControlGet", "SessionFrameStep",
                        "NetFrameSend", "PollSystemNotifications", "ColourBytesToFloats", "ClearViewport",
                        "RenderFrame", "PresentStep", "NetTimeSinceBase"})
    expected.push_back(n);
  EXPECT_EQ(log_.names(), expected);

  // The limiter gets the current time by value but the previous frame's time through two guest
  // addresses, both of which must hold the full 64-bit number.
  auto sleep = log_.Calls("frame_limiter_sleep")[0];
  EXPECT_EQ(sleep.r[0], 1016667u);
  EXPECT_EQ(rex::Load64(base(), static_cast<uint32_t>(sleep.r[1])), 1000000u);
  EXPECT_EQ(rex::Load64(base(), static_cast<uint32_t>(sleep.r[2])), 1000000u);
  auto colour = log_.Calls("ColourBytesToFloats")[0];
  EXPECT_EQ(colour.r[0], 0u);
  EXPECT_EQ(colour.r[3], 255u);
  // Every frame-time call gets the pass's frame time.
  for (const char* n : {"NetFrameReceive", "NetGameFrameUpdate", "NetPlayersFrameUpdate", "PollPads",
                        "FrameUpdateRunner", "UpdateTimedMessage", "NetFrameSend", "PollSystemNotifications"})
    EXPECT_EQ(log_.Calls(n)[0].f[0], static_cast<double>(kTick)) << n;
  // The pass hands the clock on: the time it ran with, 1016667, becomes last_frame_time, and the
  // read at its end, 1020000, becomes now.
  EXPECT_EQ(clock.last_frame_time, 1016667u);
  EXPECT_EQ(clock.now, 1020000u);
}

TEST_F(MainLoopTest, WaitPollsTheClockUntilASixtiethHasPassed) {
  WatchPass();
  gm::MainLoopClock clock{1000000, 1000000};
  // Both clock fields are equal, so no time has passed yet and the pass has to read again. 1017000
  // is the first answer at least 16667 past 1000000; the fifth read is the one at the end of the
  // pass.
  time_ = 1005000;
  poll_ = 4000;
  Pass(clock);
  // 1005000, 1009000, 1013000 are early; 1017000 is the pass's time.
  EXPECT_EQ(log_.Count("NetTimeSinceBase"), 5u);
  EXPECT_EQ(clock.last_frame_time, 1017000u);
}

struct StepCase {
  const char* name;
  // The guest's tick count before the pass. It follows the clock in sixtieths of a second, so
  // 1100000 microseconds stand for tick 66.
  uint32_t counter;
  uint64_t last, now;
  bool fixed;
  int32_t override_step;
  int32_t step;
  // An override changes the step but not where the counter lands: with 3 it still goes from 60 to
  // the clock's tick 66, whereas the fixed step moves it by one, to 61.
  uint32_t counter_after;
};

TEST_F(MainLoopTest, StepFollowsTheClockTheFixedToggleAndTheOverride) {
  // Without an override the step is the clock's tick less the counter: 66 - 60 = 6, or 66 - 61 = 5
  // when the counter is ahead. A result below 1 becomes 1: at 1016667 the clock is at tick 61, so
  // a counter of 61 gives 1 and moves on to 62. A counter of 0 also gives 1, not 61.
  const StepCase cases[] = {
      {"first pass after start-up", 0, 1000000, 1016667, false, 1, 1, 61},
      {"first pass without override", 0, 1000000, 1016667, false, -1, 1, 61},
      {"inside the counter's tick", 61, 1000000, 1016667, false, -1, 1, 62},
      {"100 ms late", 60, 1000000, 1100000, false, -1, 6, 66},
      {"100 ms late, counter ahead", 61, 1000000, 1100000, false, -1, 5, 66},
      {"fixed step", 60, 1000000, 1100000, true, -1, 1, 61},
      {"override", 60, 1000000, 1100000, false, 3, 3, 66},
      {"override of zero is none", 60, 1000000, 1100000, false, 0, 6, 66},
      {"clock went back", 60, 1000000, 900000, false, -1, 1, 61},
  };
  WatchPass();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    WriteU32(gm::kFrameCounter, c.counter);
    WriteU8(gm::kFixedStepByte, c.fixed);
    WriteU32(gm::kFrameStepOverride, static_cast<uint32_t>(c.override_step));
    gm::MainLoopClock clock{c.last, c.now};
    time_ = c.now + 10;
    Pass(clock);
    auto runner = RunnerCall();
    EXPECT_EQ(static_cast<int32_t>(runner.r[0]), c.step);
    // The expected time is built with float arithmetic and compared exactly; a step of 6 gives
    // about 0.1 seconds and so a rate of about 10.
    EXPECT_EQ(static_cast<float>(runner.f[0]), static_cast<float>(c.step) * kTick);
    EXPECT_EQ(ReadU32(gm::kFrameCounter), c.counter_after);
    EXPECT_EQ(ReadF32(tb::kFrameRate), 1.0f / (static_cast<float>(c.step) * kTick));
    // An override is used once; a word of zero or less is none and stays.
    EXPECT_EQ(static_cast<int32_t>(ReadU32(gm::kFrameStepOverride)), c.override_step > 0 ? -1 : c.override_step);
  }
}

TEST_F(MainLoopTest, LowFrameRateIsHeldThenFollowsTheRate) {
  // A rate below both the limit and the stored low becomes the new low and sets the age to 0; both
  // comparisons are strict, so an equal rate is no new low. Otherwise the age grows by one per
  // pass, whatever the step. Once the new age reaches 120 the low takes the current rate: 118 goes
  // to 119 and keeps 40, while 119 goes to 120 and takes 60.
  struct Case {
    const char* name;
    int32_t step;  // rate 60 / step
    float limit;
    float low;
    int32_t age;
    float low_after;
    int32_t age_after;
  };
  // The rate of two ticks, as the pass works it out, and figures just either side of it.
  const float r30 = 1.0f / (2.0f * kTick), above = r30 + 0.5f, below = r30 - 0.5f;
  const Case cases[] = {
      {"new low", 2, kLowLimit, 1000.0f, 50, r30, 0},
      {"above the limit", 1, kLowLimit, 40.0f, 5, 40.0f, 6},
      {"below the limit, not below the low", 2, kLowLimit, 20.0f, 5, 20.0f, 6},
      {"at the limit", 2, r30, 1000.0f, 5, 1000.0f, 6},
      {"just under the limit", 2, above, 1000.0f, 5, r30, 0},
      {"just over the limit", 2, below, 1000.0f, 5, 1000.0f, 6},
      {"at the low", 2, kLowLimit, r30, 5, r30, 6},
      {"just under the low", 2, kLowLimit, above, 5, r30, 0},
      {"just over the low", 2, kLowLimit, below, 5, below, 6},
      {"hold not yet out", 1, kLowLimit, 40.0f, 118, 40.0f, 119},
      {"hold runs out", 1, kLowLimit, 40.0f, 119, 60.0f, 120},
      {"after the hold", 1, kLowLimit, 40.0f, 300, 60.0f, 301},
  };
  WatchPass();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteF32(tb::kConst3688, c.limit);
    WriteF32(tb::kLowFrameRate, c.low);
    WriteU32(tb::kLowFrameRateAge, static_cast<uint32_t>(c.age));
    // The step is forced through the override, so the rate does not depend on the clock or on the
    // counter the case before left behind. It is written for each case because a pass uses it up.
    WriteU32(gm::kFrameStepOverride, static_cast<uint32_t>(c.step));
    gm::MainLoopClock clock{1000000, 1016667};
    Pass(clock);
    // Compared with a tolerance because the literal 60 need not match 1 / kTick to the last bit.
    EXPECT_FLOAT_EQ(ReadF32(tb::kLowFrameRate), c.low_after);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(tb::kLowFrameRateAge)), c.age_after);
  }
}

TEST_F(MainLoopTest, PadZeroKeyTogglesTheDebugMenuAndOptionButtonTogglesOnStagesOnly) {
  uint8_t open = 0;
  // Pads 1 and 2 report 0x200, the option button, and pads 0 and 3 report 0x10. The hook double
  // accepts 0x10 from pad 0 only, so pad 3 shows that the index reaches it as well as the buttons.
  WatchPass({{"PadPressedButtons",
              [](PPCContext& c, uint8_t*) { c.r3.u64 = (c.r3.u32 == 1 || c.r3.u32 == 2) ? 0x200 : 0x10; }},
             {"DebugMenuKeyHook",
              [this](PPCContext& c, uint8_t*) {
                // The hook sees the pad's buttons and index through the two words.
                c.r3.u64 = ReadU32(c.r4.u32) == 0 && ReadU32(c.r3.u32) == 0x10 ? 1 : 0;
              }},
             {"DebugMenuIsOpen", [&open](PPCContext& c, uint8_t*) { c.r3.u64 = open; }}});
  for (int32_t stage : {5, 90}) {
    SCOPED_TRACE(stage);
    for (uint8_t was_open : {0, 1}) {
      log_.Clear();
      open = was_open;
      WriteU32(gm::kCurrentStage, static_cast<uint32_t>(stage));
      gm::MainLoopClock clock{1000000, 1016667};
      Pass(clock);
      auto set = log_.Calls("DebugMenuSetOpen");
      ASSERT_EQ(set.size(), 1u);
      EXPECT_EQ(set[0].r[0], 0u);
      EXPECT_EQ(set[0].r[1], was_open ? 0u : 1u);
      // Two pads press the option button, so stage 5 sees two toggles, one for each pad, and stage
      // 90 none.
      EXPECT_EQ(log_.Count("TogglePlayerOption19"), stage == 90 ? 0u : 2u);
    }
  }
}

TEST_F(MainLoopTest, DebugMenuPauseRunsOnlyThePadBlockAndOpenMenuUpdates) {
  // These answers take the branches that the in-order test leaves out: the pad block update stands
  // in for the frame runner, and the menu and overlay updates run because both are reported as on.
  WatchPass({{"DebugMenuPausesGame", [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; }},
             {"DebugMenuIsOpen", [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; }},
             {"TimedOverlayActive", [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; }}});
  // A counter of 60 with the clock at 1100000 gives a step of 6, and the overlay gets that whole
  // time even though the game is paused.
  WriteU32(gm::kFrameCounter, 60);
  gm::MainLoopClock clock{1000000, 1100000};
  Pass(clock);
  EXPECT_EQ(log_.Count("FrameUpdateRunner"), 0u);
  EXPECT_EQ(log_.Count("UpdatePadBlock"), 1u);
  EXPECT_EQ(log_.Count("DebugMenuUpdate"), 1u);
  EXPECT_EQ(log_.Calls("UpdateTimedOverlay").at(0).f[0], static_cast<double>(6 * kTick));
  // The clock still moves on while the game stands still.
  EXPECT_EQ(ReadU32(gm::kFrameCounter), 66u);
  EXPECT_EQ(log_.Count("RenderFrame"), 1u);
  EXPECT_EQ(log_.Count("PresentStep"), 1u);
}

TEST_F(MainLoopTest, RandomSoundToggleStartsOneOfThirtyNineSounds) {
  // 32767 is 39 x 840 + 7, so the sound is 120 + 7 = 127; the remainder keeps the number within
  // 120 to 158.
  WatchPass({{"CrtRand", [](PPCContext& c, uint8_t*) { c.r3.u64 = 32767; }}});
  WriteString(gm::kMainSourceTag, "main.c");
  WriteU8(gm::kRandomSoundByte, 1);
  gm::MainLoopClock clock{1000000, 1016667};
  Pass(clock);
  auto sound = log_.Calls("PlaySoundEffect");
  ASSERT_EQ(sound.size(), 1u);
  const uint64_t expected[] = {0, 120 + 32767 % 39, 0, 0x83100000, gm::kMainSourceTag, 658};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sound[0].r[i], expected[i]) << i;
  EXPECT_EQ(log_.Only({"OptionBit19ForStage", "PlaySoundEffect", "DebugMenuPausesGame"}),
            (std::vector<std::string>{"OptionBit19ForStage", "PlaySoundEffect", "DebugMenuPausesGame"}));
}

TEST_F(MainLoopTest, GameMainStartsOnceThenPassesUntilStopped) {
  for (auto* slot : tb::test::SlotList{&s::InitRenderTargets, &s::GetScreenSize, &s::D3DDevice_CreateSurface,
                     &s::D3DDevice_CreateTexture, &s::Init2DProjection, &s::InitTextRendering, &s::InitRandom,
                     &s::PadSetup, &s::InitGamePools, &s::ResourceSystemStartup, &s::InitSceneLayer,
                     &s::FillRandomTable, &s::DebugMenuBuild, &s::InitDefaultMatrices, &s::ScreenSizeArgsHook,
                     &s::InitShaders, &s::AudioInit, &s::FirstStageStart, &s::NetStartup, &s::InitPlayerSlots,
                     &s::ReadStartupFile, &s::GameAlloc, &s::LoadFont, &s::FindNamedResource})
    log_.Watch(*this, *slot, {});
  // A stage start inside the first stage start sets the override.
  log_.Watch(*this, s::FirstStageStart, [this](PPCContext&, uint8_t*) { WriteU32(gm::kFrameStepOverride, 1); });
  int passes = 0;
  WatchPass({{"PresentStep", [&passes](PPCContext&, uint8_t*) {
                // The main function loops without end, so the double leaves it by throwing in the
                // third pass, and Call reports that as stopped. RenderFrame comes before
                // PresentStep, so three renders are counted.
                if (++passes == 3) throw rex::GuestCallStopped{"PresentStep", 0};
              }}});
  time_ = 1000000;
  // 20000 microseconds between reads is more than a tick, so no pass has to wait for the clock.
  poll_ = 20000;
  auto result = Call(s::GameMain);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(log_.Count("InitRenderTargets"), 1u);
  EXPECT_EQ(log_.Count("RenderFrame"), 3u);
  auto runner = log_.Calls("FrameUpdateRunner");
  ASSERT_EQ(runner.size(), 3u);
  EXPECT_EQ(runner[0].r[0], 1u);  // the override of the first stage start
  // The first stage start wrote 1, so -1 here shows that the override was used up and did not
  // carry over into the later passes.
  EXPECT_EQ(static_cast<int32_t>(ReadU32(gm::kFrameStepOverride)), -1);
}

}  // namespace
