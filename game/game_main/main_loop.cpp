// The game's main function: every game service comes up once in a fixed
// order, then each pass of an endless loop waits for the next 1/60 s, works
// out how many ticks the game advances, runs the frame's updates and draws
// and presents exactly one frame.
#include "tb_pch/math_types.h"
#include "core_matrix4/startup_2d.h"
#include "core_random/core_random.h"
#include "consolelib/crt.h"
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
#include "render_front/render_front.h"
#include "active_objects/active_objects.h"
#include "game_frame/game_frame.h"
#include "render_text/render_text.h"
#include "render_text/timed_message.h"
#include "render_text/timed_overlay.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"
#include "net_session/net_drivers.h"
#include "render_draw/font_loading.h"
#include "render_draw/graphics_mode.h"
#include "render_draw/scene_layer.h"

namespace {

using namespace tb;
using namespace tb::game_main;

constexpr uint32_t kRenderModeResolveSwap = 3;
constexpr uint32_t kPostTargetFormat = 0x18280186;
constexpr uint32_t kFrontBufferFormat = 0x28280106;
constexpr uint32_t kSceneCopyFormat = 0x28280186;
constexpr uint32_t kTextureResourceType = 3;
constexpr uint32_t kFontBlockSize = 12;

constexpr uint64_t kMicrosecondsPerSecond = 1000000;
constexpr uint64_t kTicksPerSecond = 60;
constexpr uint32_t kPadCount = 4;
constexpr uint32_t kOptionButton = 0x200;
// Counted in passes, not ticks: at the full 60 passes a second, 120 of them hold a low figure for
// about two seconds.
constexpr int32_t kLowFrameRateHold = 120;
constexpr uint32_t kRandomSoundFirst = 120;
constexpr uint32_t kRandomSoundCount = 39;
constexpr uint32_t kRandomSoundLine = 658;

// Gives the whole 1/60 s ticks in a microsecond time, rounded down: 16666 * 60 / 1000000 is 0,
// while 16667 already gives 1. Multiplying first matters, as dividing first would drop every
// fraction of a second.
uint32_t tick_of(uint64_t time) {
  return static_cast<uint32_t>(time * kTicksPerSecond / kMicrosecondsPerSecond);
}

uint64_t net_time(PPCContext& ctx, uint8_t* base) {
  TB_CALL(NetTimeSinceBase);
  return ctx.r3.u64;
}

// The frame time travels in f1 and the slot reads the rest from the registers, so a caller sets r3
// and the like just before this call with nothing in between.
void call_with_frame_time(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, float frame_time) {
  ctx.f1.f64 = frame_time;
  slot.Call(ctx, base);
}

// A font in a fresh general-pool block; no block, no font.
uint32_t load_font(PPCContext& ctx, uint8_t* base, uint32_t name, float parameter) {
  const uint32_t block = slots::GameAlloc.Call(ctx, base, kFontBlockSize);
  if (block == 0) return 0;
  return slots::LoadFont.Call(ctx, base, block, name, parameter);
}

// The size comes back through guest addresses, so both words live in a guest stack frame: width at
// +0, height at +4 and the surface parameters at +8 to +19, within the 32 bytes reserved. A new
// local has to fit in what is left.
void create_screen_targets(PPCContext& ctx, uint8_t* base) {
  GuestFrame frame(ctx, 32);
  const uint32_t width_word = frame.locals();
  const uint32_t height_word = width_word + 4;
  const uint32_t parameters = width_word + 8;  // 12 bytes of zeros
  for (uint32_t i = 0; i < 12; i += 4) Store32(base, parameters + i, 0);
  slots::GetScreenSize.Call(ctx, base, width_word, height_word);
  const uint32_t width = Load32(base, width_word);
  const uint32_t height = Load32(base, height_word);
  Store32(base, kPostTargetSurface,
          CallGuest(ctx, base, slots::D3DDevice_CreateSurface, {width, height, kPostTargetFormat, 0, parameters}));
  // Both textures are screen-sized with one depth slice and one mip level; they differ only in
  // format.
  Store32(base, kFrontBufferTexture,
          CallGuest(ctx, base, slots::D3DDevice_CreateTexture,
                    {width, height, 1, 1, 0, kFrontBufferFormat, 0, kTextureResourceType}));
  Store32(base, kSceneCopyTexture,
          CallGuest(ctx, base, slots::D3DDevice_CreateTexture,
                    {width, height, 1, 1, 0, kSceneCopyFormat, 0, kTextureResourceType}));
}

// Ticks of this pass: every tick since the counter, at least one, or one
// exactly with the debug menu's fixed step; a pending override wins once.
int32_t pass_step(PPCContext& ctx, uint8_t* base, uint64_t last_frame_time, uint64_t this_frame_time) {
  // A counter of 0 means no pass has run yet. Seeding it from the last frame time keeps the ticks
  // spent in start-up out of the first step.
  uint32_t counter = Load32(base, kFrameCounter);
  if (counter == 0) counter = tick_of(last_frame_time);
  // With the counter at 100 and a time of 1700000, tick_of gives 102 and the step is 2. If the
  // tick is still 100, the difference is 0 and the step is raised to 1.
  int32_t step = static_cast<int32_t>(tick_of(this_frame_time) - counter);
  if (Load8(base, kFixedStepByte) != 0 || step <= 0) step = 1;
  // The counter moves by the step rather than to the clock, so ticks held back by the fixed step
  // stay owed to later passes. It is stored before the override is looked at: when StageStart asks
  // for a single tick, the time the load took is already counted off and does not return in the
  // next pass.
  Store32(base, kFrameCounter, counter + static_cast<uint32_t>(step));
  const int32_t override_step = static_cast<int32_t>(static_cast<uint32_t>(slots::FrameStepOverride.Call(ctx, base)));
  // Zero and negative values mean no override; writing -1 afterwards uses it up.
  if (override_step > 0) {
    step = override_step;
    slots::SetFrameStepOverride.Call(ctx, base, static_cast<uint32_t>(-1));
  }
  return step;
}

// The rate follows from the ticks the game advanced, not from a measured time, so a two-tick pass
// shows half the rate of a one-tick pass. The step is at least 1, which keeps a zero step out of
// the division.
void update_frame_rate(uint8_t* base, float frame_time) {
  const float rate = ImageFloat(base, kConstAD8) / frame_time;
  StoreF32(base, kFrameRate, rate);
  // A new low has to be under both the fixed threshold and the held figure; an equal rate only
  // ages it. If 20 is held and 30 follows, 20 stays for 119 passes and the 120th replaces it with
  // 30.
  if (rate < ImageFloat(base, kConst3688) && rate < LoadF32(base, kLowFrameRate)) {
    Store32(base, kLowFrameRateAge, 0);
    StoreF32(base, kLowFrameRate, rate);
    return;
  }
  // The age is not reset here: past the hold the low figure follows the rate.
  const int32_t age = static_cast<int32_t>(Load32(base, kLowFrameRateAge)) + 1;
  Store32(base, kLowFrameRateAge, static_cast<uint32_t>(age));
  if (age >= kLowFrameRateHold) StoreF32(base, kLowFrameRate, rate);
}

// The hook gets the addresses of the two words, not their values, so both are stored again for
// each pad before it is called. A non-zero answer flips the debug menu for that pad.
void pad_buttons(PPCContext& ctx, uint8_t* base, uint32_t pressed_word, uint32_t pad_word) {
  for (uint32_t pad = 0; pad < kPadCount; ++pad) {
    const uint32_t pressed = slots::PadPressedButtons.Call(ctx, base, pad);
    Store32(base, pressed_word, pressed);
    Store32(base, pad_word, pad);
    if (CallGuest(ctx, base, slots::DebugMenuKeyHook, {pressed_word, pad_word}) != 0) {
      const uint32_t open = slots::DebugMenuIsOpen.Call(ctx, base) == 0 ? 1 : 0;
      slots::DebugMenuSetOpen.Call(ctx, base, pad, static_cast<uint8_t>(open));
    }
    // This tests the buttons as first read; a change the hook makes to the guest word is not seen
    // here. Each pad that presses the button toggles the option, so two pads in one pass toggle it
    // twice.
    if ((pressed & kOptionButton) != 0 &&
        static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) != game_main::kFrontEndStage)
      TB_CALL(TogglePlayerOption19);
  }
}

void random_sound(PPCContext& ctx, uint8_t* base) {
  const uint32_t draw = CallGuest(ctx, base, slots::CrtRand, {});
  // The count is unsigned, so the remainder is too and lies in 0 to 38 for any draw; the sound is
  // therefore 120 to 158. A draw of 100 leaves 22 and plays 142.
  const uint32_t sound = kRandomSoundFirst + static_cast<uint32_t>(static_cast<int32_t>(draw) % kRandomSoundCount);
  slots::PlaySoundEffect.Call(ctx, base, static_cast<uint32_t>(0), sound, static_cast<uint32_t>(0),
                              Load32(base, kEffectsBankWord), kMainSourceTag, kRandomSoundLine);
}

}  // namespace

namespace tb::game_main {

// The order carries dependencies: FirstStageStart runs a whole stage start, so the pools, shaders
// and audio come up before it, and the fonts need the general pool. Look for such uses before
// moving a call.
MainLoopClock GameMainStartUp(PPCContext& ctx, uint8_t* base) {
  slots::InitRenderTargets.Call(ctx, base, static_cast<int32_t>(kRenderModeResolveSwap));
  create_screen_targets(ctx, base);
  TB_CALL(Init2DProjection);
  TB_CALL(InitTextRendering);
  TB_CALL(InitRandom);
  TB_CALL(PadSetup);
  TB_CALL(InitGamePools);
  TB_CALL(ResourceSystemStartup);
  TB_CALL(InitSceneLayer);
  TB_CALL(FillRandomTable);
  TB_CALL(DebugMenuBuild);
  TB_CALL(InitDefaultMatrices);
  // The hook leaves the screen size in r3 and r4 for the shaders.
  TB_CALL(ScreenSizeArgsHook);
  // Has to follow the hook directly, since any call between them could overwrite r3 and r4.
  TB_CALL(InitShaders);
  TB_CALL(AudioInit);
  TB_CALL(FirstStageStart);
  TB_CALL(NetStartup);
  TB_CALL(InitPlayerSlots);
  TB_CALL(ReadStartupFile);
  Store32(base, kMainFontWord, load_font(ctx, base, kMainFontName, ImageFloat(base, kConst378C)));
  Store32(base, kMessageWord, load_font(ctx, base, kSecondFontName, ImageFloat(base, kConstB88)));
  {
    GuestFrame frame(ctx, 16);
    slots::FindNamedResource.Call(ctx, base, kStartupResourceName, frame.locals(), kStartupResourceWord);
  }
  MainLoopClock clock;
  // The last time is read before the current one, so the first pass starts with almost no time
  // elapsed and waits out a full frame.
  clock.last_frame_time = net_time(ctx, base);
  clock.now = net_time(ctx, base);
  return clock;
}

void GameMainPass(PPCContext& ctx, uint8_t* base, MainLoopClock& clock) {
  // Frame layout: two 64-bit values at +0 and +8, then the two 32-bit pad words at +16 and +20.
  // The sleep takes the current time by value and the other two by address.
  GuestFrame frame(ctx, 32);
  const uint32_t last_word = frame.locals();
  const uint32_t period_word = last_word + 8;
  const uint32_t pressed_word = last_word + 16;
  const uint32_t pad_word = last_word + 20;
  Store64(base, last_word, clock.last_frame_time);
  Store64(base, period_word, kMicrosecondsPerSecond);
  ctx.r3.u64 = clock.now;
  ctx.r4.u64 = last_word;
  ctx.r5.u64 = period_word;
  TB_CALL(frame_limiter_sleep);

  // The sleep may end early, so the rest is spun away. Comparing products avoids rounding: 16666 *
  // 60 is 999960 and waits on, 16667 * 60 is 1000020 and ends the loop.
  while ((clock.now - clock.last_frame_time) * kTicksPerSecond < kMicrosecondsPerSecond)
    clock.now = net_time(ctx, base);
  const uint64_t this_frame_time = clock.now;

  const int32_t step = pass_step(ctx, base, clock.last_frame_time, this_frame_time);
  const float frame_time = static_cast<float>(step) * ImageFloat(base, kConst19B0);
  update_frame_rate(base, frame_time);

  // Network data is received before the game advances and sent after it, so what goes out reflects
  // this pass. The pads are likewise polled before pad_buttons reads them.
  slots::NetFrameReceive.Call(ctx, base, frame_time);
  TB_CALL(LobbyMainStep);
  slots::NetGameFrameUpdate.Call(ctx, base, frame_time);
  TB_CALL(LobbyFrameUpdate);
  slots::NetPlayersFrameUpdate.Call(ctx, base);
  slots::PollPads.Call(ctx, base, frame_time);
  TB_CALL(AudioFrameUpdate);

  pad_buttons(ctx, base, pressed_word, pad_word);
  TB_CALL(OptionBit19ForStage);
  if (Load8(base, kRandomSoundByte) != 0) random_sound(ctx, base);

  // While the debug menu holds the game, only the pad block moves on.
  if (slots::DebugMenuPausesGame.Call(ctx, base) != 0) {
    // GameFrameUpdate makes this call itself, so it is needed here only when the runner is
    // skipped.
    slots::UpdatePadBlock.Call(ctx, base);
  } else {
    ctx.r3.s64 = step;
    call_with_frame_time(ctx, base, slots::FrameUpdateRunner, frame_time);
  }
  if (slots::DebugMenuIsOpen.Call(ctx, base) != 0) TB_CALL(DebugMenuUpdate);
  if (slots::TimedOverlayActive.Call(ctx, base) != 0)
    slots::UpdateTimedOverlay.Call(ctx, base, frame_time);
  slots::UpdateTimedMessage.Call(ctx, base, frame_time);
  slots::SessionFrameStep.Call(ctx, base, slots::SessionControlGet.Call(ctx, base));
  slots::NetFrameSend.Call(ctx, base, frame_time);
  slots::PollSystemNotifications.Call(ctx, base);

  slots::ColourBytesToFloats.Call(ctx, base, 0u, 0u, 0u, 255u);
  TB_CALL(ClearViewport);
  TB_CALL(RenderFrame);
  TB_CALL(PresentStep);

  // Keeps the time taken before the work, not after it, so the next wait runs from start to start
  // and the work counts towards the 1/60 s.
  clock.last_frame_time = this_frame_time;
  clock.now = net_time(ctx, base);
}

}  // namespace tb::game_main

TB_GUEST_FUNCTION(GameMain) {
  game_main::MainLoopClock clock = game_main::GameMainStartUp(ctx, base);
  for (;;) game_main::GameMainPass(ctx, base, clock);
}
