/*
 * Lets the frame's drawing routines run without a device: their callees are replaced by stubs that
 * record each call and answer from this class's fields. SetUp() first writes handles, constants
 * and four player records to guest memory, then StubCallees() installs the stubs. Most answers are
 * read from the fields at call time, so a test can change a field between two frames; the viewport
 * values in aspect_viewport_ are handed over once, in SetUp(). Tests then compare the recorded
 * names, arguments, constants and printed figures.
 */
#pragma once
// Doubles for every routine the frame's drawing reaches, with the state
// they answer from, and a small scene: player records, their viewports and
// the image constants the drawing reads.
#include <array>
#include <set>
#include <string>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "console_d3d/console_d3d.h"
#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "core_view/view.h"
#include "debug_menu/debug_menu.h"
#include "game_audio/game_audio.h"
#include "game_frame/game_frame.h"
#include "game_main/game_main.h"
#include "game_menus/modifiers.h"
#include "game_menus/pause_menu.h"
#include "game_menus/player_table.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "game_overlay/game_overlay.h"
#include "game_resource_startup/resource_startup.h"
#include "net_core/net_core.h"
#include "player_control/player_control.h"
#include "player_control/player_view.h"
#include "player_control/view_setup.h"
#include "player_control/body_frame.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_immediate/render_immediate.h"
#include "render_models/render_models.h"
#include "render_text/render_text.h"
#include "world_geometry/world_geometry.h"
#include "frame_bench.h"
#include "image_constants.h"
#include "net_session/net_drivers.h"
#include "stage_words/game_state_words.h"

namespace tb::test {

using NameList = std::vector<std::string>;

// Base for the drawing fixtures. A test that wants the real RenderScene or PlayerViewsPrePass
// removes its double after SetUp() has run, and a test that needs a different stub likewise sets
// it afterwards.
class RenderBench : public FrameBench {
 protected:
  // These addresses serve as handles. Each differs from the others, so a recorded argument tells
  // exactly which surface, texture or font was passed.
  static constexpr uint32_t kDevice = 0x83200000;
  static constexpr uint32_t kSceneCopy = 0x83200100;
  static constexpr uint32_t kPostTarget = 0x83200200;
  static constexpr uint32_t kFrontBuffer = 0x83200300;
  static constexpr uint32_t kSavedDepth = 0x83200400;
  static constexpr uint32_t kOverlayTexture = 0x83200500;
  static constexpr uint32_t kFont = 0x83200600;
  static constexpr uint32_t kRecords = 0x82E00000;  // player records, 0x4000 apart
  // The index follows the order in which SetUp() stores them: 0 tint, 1 step shader A, 2 step
  // shader B, 3 composite.
  static constexpr uint32_t kShaders[4] = {0x83300000, 0x83300100, 0x83300200, 0x83300300};

  static uint32_t Player(uint32_t i) { return kRecords + 0x4000 * i; }

  void SetUp() override {
    FrameBench::SetUp();
    WriteU32(kRenderDeviceWord, kDevice);
    WriteU32(kSceneCopyTexture, kSceneCopy);
    WriteU32(kPostTargetSurface, kPostTarget);
    WriteU32(kFrontBufferTexture, kFrontBuffer);
    WriteU32(kMainFontWord, kFont);
    WriteU32(kPostTintShader, kShaders[0]);
    WriteU32(kPostStepShaderA, kShaders[1]);
    WriteU32(kPostStepShaderB, kShaders[2]);
    WriteU32(kPostCompositeShader, kShaders[3]);
    WriteF32(kConstB88, 0.5f);
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kImageTwo, 2.0f);
    // An age of 200 is past the limit of 120, so by default a frame prints one frame-rate figure
    // and not the low one.
    WriteU32(kLowFrameRateAge, 200);
    // Each player gets different numbers, so a check can tell whose record was read. Player 3, for
    // example, has a viewport of 162 by 122 at (161, 121) with the floats 63 and 4.25.
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t p = Player(i);
      WriteU16(p + kPlayerViewportWidth, uint16_t(159 + i));
      WriteU16(p + kPlayerViewportHeight, uint16_t(119 + i));
      WriteU16(p + kPlayerViewportX, uint16_t(161 * (i & 1)));
      WriteU16(p + kPlayerViewportY, uint16_t(121 * (i >> 1)));
      WriteF32(p + kPlayerViewportFloat8, 60.0f + float(i));
      WriteF32(p + kPlayerViewportFloat12, 1.25f + float(i));
    }
    StubCallees();
  }

  void StubCallees() {
    Stub(slots::StageSwitchInProgress.guest_address(), "StageSwitchInProgress",
         [this](PPCContext& c, uint8_t*) { c.r3.u64 = switching_; });
    Stub(slots::CurrentStage.guest_address(), "CurrentStage",
         [this](PPCContext& c, uint8_t*) { c.r3.u64 = uint32_t(stage_); });
    // These are recorded under the names given here, and tests have to search for those. Some
    // differ from the slot: DrawPlacedObject is recorded as DrawModelNodePass and
    // EnableStencilReplace as SetPrePassStencil.
    for (auto [address, name] : std::initializer_list<std::pair<uint32_t, const char*>>{
             {slots::BeginTiledFrame.guest_address(), "BeginTiledFrame"},
             {slots::EndTiledFrame.guest_address(), "EndTiledFrame"},
             {slots::ClearPlayerViewports.guest_address(), "ClearPlayerViewports"},
             {slots::ScenePass.guest_address(), "ScenePass"},
             {slots::SharedEmptyRoutine.guest_address(), "SharedEmptyRoutine"},
             {slots::DrawTextureFullScreen.guest_address(), "DrawTextureFullScreen"},
             {slots::BindTexture.guest_address(), "BindTexture"},
             {slots::ApplyViewRender.guest_address(), "ApplyViewRender"},
             {slots::PlayerViewFrame.guest_address(), "PlayerViewFrame"},
             {slots::PauseMenuDraw.guest_address(), "PauseMenuDraw"},
             {slots::DrawTimedOverlayText.guest_address(), "DrawTimedOverlayText"},
             {slots::DrawTimedMessage.guest_address(), "DrawTimedMessage"},
             {slots::DebugMenuDraw.guest_address(), "DebugMenuDraw"},
             {slots::TextSetColourRgb.guest_address(), "TextSetColourRgb"},
             {slots::DrawQuadImmediate.guest_address(), "DrawQuadImmediate"},
             {slots::EnableStencilReplace.guest_address(), "SetPrePassStencil"},
             {slots::ResolveSceneTextures.guest_address(), "ResolvePrePassTargets"},
             {slots::UpdateActiveObject.guest_address(), "UpdateActiveObject"},
             {slots::DrawPlacedObject.guest_address(), "DrawModelNodePass"},
             {slots::PlayerViewSetupPass.guest_address(), "PlayerViewSetupPass"},
             {slots::PlayerBodyFrameUpdate.guest_address(), "PlayerBodyFrameUpdate"},
             {slots::DrawModelInstancePasses.guest_address(), "DrawModelInstancePasses"},
             {slots::DrawModelDefault.guest_address(), "DrawModelDefault"},
             {slots::PresentFrame.guest_address(), "PresentFrame"},
         })
      Stub(address, name);
    Stub(slots::DebugMenuPausesGame.guest_address(), "DebugMenuPausesGame",
         [this](PPCContext& c, uint8_t*) { c.r3.u64 = pauses_; });
    Stub(slots::DebugMenuIsOpen.guest_address(), "DebugMenuIsOpen",
         [this](PPCContext& c, uint8_t*) { c.r3.u64 = menu_open_; });
    // The modifier number arrives in r3, and count() on a set answers 0 or 1.
    Stub(slots::IsModifierActiveForCurrentPlayer.guest_address(), "IsModifierActive",
         [this](PPCContext& c, uint8_t*) { c.r3.u64 = modifiers_.count(c.r3.u32); });
    Stub(slots::CountPlayers.guest_address(), "CountPlayers",
         [this](PPCContext& c, uint8_t*) { c.r3.u64 = uint32_t(players_); });
    // The mask keeps the index inside the four entries; index 5 would read entry 1.
    Stub(slots::NthPresentPlayer.guest_address(), "NthPresentPlayer",
         [this](PPCContext& c, uint8_t*) { c.r3.u64 = order_[c.r3.u32 & 3]; });
    // More than a recorder: it stores the player's record address in the current-player word, from
    // which the drawing code finds that player's viewport. Without the store, every view would
    // read the same record.
    Stub(slots::SelectCurrentPlayer.guest_address(), "SelectCurrentPlayer", [this](PPCContext& c, uint8_t* b) {
      Store32(b, kCurrentPlayerWord, Player(c.r3.u32));
      current_ = c.r3.u32;
    });
    Stub(slots::GetCurrentPlayerIndex.guest_address(), "GetCurrentPlayerIndex",
         [this](PPCContext& c, uint8_t*) { c.r3.u64 = current_; });
    Stub(slots::ReadWordDED824.guest_address(), "ReadViewFrameSwitch",
         [this](PPCContext& c, uint8_t*) { c.r3.u64 = view_switch_; });
    // A floating-point result goes back in f1 as a double. Widening the float loses nothing, so
    // the caller sees exactly the level that was set.
    Stub(slots::TimedOverlayValue.guest_address(), "TimedOverlayLevel",
         [this](PPCContext& c, uint8_t*) { c.f1.f64 = overlay_level_; });
    Stub(slots::ActiveListTail.guest_address(), "ActiveListTail",
         [this](PPCContext& c, uint8_t*) { c.r3.u64 = tail_; });

    // These, like the device calls below, are recorded under their slot's own name.
    Stub(slots::ApplyViewRangeSceneParams);
    Stub(slots::RenderScene);
    Stub(slots::PlayerViewsPrePass);
    // Stands for the depth surface in use when the frame starts; the frame has to hand this same
    // value back at its end.
    StubReturning(slots::D3DDevice_GetDepthStencilSurface, kSavedDepth);
    Stub(slots::D3DDevice_SetRenderTargetThunk);
    Stub(slots::D3DDevice_SetDepthStencilSurface);
    Stub(slots::D3DDevice_SetRenderState_HalfPixelOffset);
    Stub(slots::D3DDevice_SynchronizeToPresentationInterval);
    Stub(slots::D3DDevice_SetSamplerState_AddressU);
    Stub(slots::D3DDevice_SetSamplerState_AddressV);
    Stub(slots::D3DDevice_Resolve);
    Stub(slots::D3DDevice_Swap);
    // Copies the four floats at once, since the memory behind r5 may hold other values by the time
    // a test looks. It keeps one vector per call and does not look at the count in r6.
    Stub(slots::D3DDevice_SetPixelShaderConstantF, [this](PPCContext& c, uint8_t*) {
      constants_.push_back({c.r4.u32, {ReadF32(c.r5.u32), ReadF32(c.r5.u32 + 4),
                                       ReadF32(c.r5.u32 + 8), ReadF32(c.r5.u32 + 12)}});
    });
    StubReturning(slots::PickAlternateOrDefault, kOverlayTexture);
    // Width and height go out through the two pointers in r3 and r4.
    Stub(slots::GetScreenSize, [this](PPCContext& c, uint8_t*) {
      WriteU32(c.r3.u32, screen_[0]);
      WriteU32(c.r4.u32, screen_[1]);
    });
    for (rex::GuestFunctionSlot* s :
         SlotList{&slots::ViewportSetExtent, &slots::ViewportSetOrigin, &slots::ViewportSetSizePair,
          &slots::ViewportSetFloat8, &slots::ViewportSetFloat12, &slots::ApplyViewportAndProjection,
          &slots::TextSetScale, &slots::ObjectRelease, &slots::NetStatsOverlayDraw})
      Stub(*s);
    StubReturning(slots::ViewportAspectWidth, aspect_viewport_[0]);
    // -53 is widened with its sign and reaches the register as 0xFFFFFFCB.
    StubReturning(slots::ViewportAspectLeft, uint32_t(int32_t(aspect_viewport_[1])));
    StubReturning(slots::ViewportOriginY, aspect_viewport_[2]);
    StubReturning(slots::ViewportExtentHeight, aspect_viewport_[3]);
    // Keeps the figure passed in f1 and writes a fixed text to the buffer, so a test can follow
    // the text without depending on number formatting.
    Stub(slots::CrtSnprintf, [this](PPCContext& c, uint8_t*) {
      printed_.push_back(c.f1.f64);
      WriteString(c.r3.u32, "fps");
    });
    Stub(slots::TextCreate);
    Stub(slots::TextPlaceHelper);
    Install();
  }

  // Stale bytes where the frames' locals and stack arguments will lie.
  void FillStack() {
    // Fills from 0x2000 to 0x100 bytes below the top of the stack. It has to run before the
    // routine under test; a zero found there later was then stored by that routine.
    for (uint32_t a = kStackBase + kStackSize - 0x2000; a < kStackBase + kStackSize - 0x100; a += 4)
      WriteU32(a, 0xABABABAB);
  }

  // One pixel shader constant load: the register it starts at and the vector's values at the time
  // of the call.
  struct Constant {
    uint32_t reg;
    std::array<float, 4> v;
  };

  // view_switch_ at 2 makes the views run PlayerViewFrame, and at 0 they leave it out. tail_ at 0
  // is an empty object list.
  uint32_t switching_ = 0, pauses_ = 0, menu_open_ = 0, view_switch_ = 2, current_ = 0, tail_ = 0;
  // Stage 5 takes the in-game path and 90 the front end. With players_ at 0 no player view is
  // drawn.
  int32_t stage_ = 5, players_ = 0;
  // order_[n] is the player shown in view n; {1, 0, 2, 3} swaps the first two.
  std::array<uint32_t, 4> order_{0, 1, 2, 3};
  std::set<uint32_t> modifiers_;
  float overlay_level_ = 0.0f;
  std::array<uint32_t, 2> screen_{1280, 720};
  // Width, left, top and height. A width of 426 from -53 ends at 373, so it reaches 53 past each
  // side of the 320-wide viewport.
  std::array<int16_t, 4> aspect_viewport_{426, -53, 0, 240};
  // Neither list is emptied along with events_. A fixture that reads them by index across several
  // frames clears them itself.
  std::vector<Constant> constants_;
  std::vector<double> printed_;
};

}  // namespace tb::test
