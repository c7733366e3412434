// One displayed frame: the pre-pass, the scene into the scene copy, the
// post-processing chain into the post-processing target, each player's view
// and the full-screen overlays; then the present that follows it.
#include <bit>

#include "console_d3d/console_d3d.h"
#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "core_view/view.h"
#include "debug_menu/debug_menu.h"
#include "game_frame/frame_steps.h"
#include "game_frame/game_frame.h"
#include "stage_words/stage_words.h"
#include "stage_words/game_state_words.h"
#include "game_menus/pause_menu.h"
#include "game_menus/player_table.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "game_overlay/game_overlay.h"
#include "game_resource_startup/resource_startup.h"
#include "net_core/net_core.h"
#include "player_control/player_view.h"
#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "render_text/render_text.h"
#include "render_text/text_chain.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "net_session/net_drivers.h"

namespace {

using namespace tb;
// Builds the picture in stages that each rest on the one before: the tiled scene fills the scene
// copy, the post chain reads it, and the player views and overlays are drawn over the result. From
// the post chain on no depth surface is bound, and the former one is put back at the end.
// PresentStep is a separate entry that either passes the work on or copies the drawn target to the
// front buffer and swaps. Both entries ask about a stage switch, but RenderFrame then draws
// nothing, while PresentStep leaves out only its copy.
uint32_t device(uint8_t* base) { return Load32(base, kRenderDeviceWord); }

bool in_front_end(PPCContext& ctx, uint8_t* base) {
  return static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) == kFrontEndStage;
}

// Each present player's HUD and pause menu in that player's viewport, in the
// order of the player order table; the last one stays current.
void draw_player_views(PPCContext& ctx, uint8_t* base) {
  const int32_t players = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  for (int32_t i = 0; i < players; ++i) {
    const uint32_t index = slots::NthPresentPlayer.Call(ctx, base, static_cast<int32_t>(uint32_t(i)));
    slots::SelectCurrentPlayer.Call(ctx, base, index);
    ApplyPlayerViewport(ctx, base, Load32(base, kCurrentPlayerWord));
    slots::ApplyViewRender.Call(ctx, base);
    // Only the view frame depends on this word, and the pause menu call below is made for every
    // present player.
    if (slots::ReadWordDED824.Call(ctx, base) == kViewFrameOn)
      slots::PlayerViewFrame.Call(ctx, base);
    slots::PauseMenuDraw.Call(ctx, base);
  }
}

// Replaces the viewport of the last player, which draw_player_views leaves in force. Without this
// the overlays would be placed inside that player's part of the screen.
void full_screen_viewport(PPCContext& ctx, uint8_t* base) {
  slots::ViewportSetExtent.Call(ctx, base, uint16_t{320}, uint16_t{240});
  slots::ViewportSetSizePair.Call(ctx, base, int16_t{320}, int16_t{240});
  slots::ViewportSetOrigin.Call(ctx, base, uint16_t{0}, uint16_t{0});
  TB_CALL(ApplyViewportAndProjection);
  slots::ApplyViewRender.Call(ctx, base);
}

// Locals of the frame-rate figures: the printed text, its 16-bit copy the
// text object draws, and four handle slots.
struct FigureLocals {
  uint32_t text, wide, created, placed, scaled, coloured;
};

struct FigureStyle {
  uint32_t x, y, red, green, blue;
};

void draw_rate_figure(PPCContext& ctx, uint8_t* base, const FigureLocals& l, float rate,
                      const FigureStyle& style) {
  const double value = rate;
  SetArguments(ctx, {l.text, kFrameRateTextSize, kConst91E});
  // Text, size and format take r3 to r5, so the double is the fourth argument and its bits belong
  // in r6.
  ctx.r6.u64 = std::bit_cast<uint64_t>(value);  // a variadic double also fills its word
  ctx.f1.f64 = value;
  TB_CALL(CrtSnprintf);
  WidenText(base, l.wide, l.text, kFrameRateTextSize);

  // The calls form a chain in which each reads the handle slot filled by the one before and fills
  // the next: created, placed, scaled, coloured.
  slots::TextCreate.Call(ctx, base, l.created, Load32(base, kMainFontWord), l.wide);
  slots::TextPlaceHelper.Call(ctx, base, l.placed, l.created, static_cast<int32_t>(style.x),
                              static_cast<int32_t>(style.y));
  slots::TextSetScale.Call(ctx, base, l.scaled, l.placed, ImageFloat(base, kConstB88));
  slots::TextSetColourRgb.Call(ctx, base, l.coloured, l.scaled, style.red, style.green, style.blue);
  // Each call filled a slot of its own, so all four are released, the last one first. This also
  // frees the slots for the second figure, which uses the same locals.
  for (uint32_t handle : {l.coloured, l.scaled, l.placed, l.created})
    slots::ObjectRelease.Call(ctx, base, handle);
}

void quad(PPCContext& ctx, uint8_t* base, float x0, float y0, float x1, float y1) {
  const float one = ImageFloat(base, kConstAD8);
  slots::DrawQuadImmediate.Call(ctx, base, one, one, one, one, x0, y0, x1, y1, 0u, 0u);
}

// Only the low 16 bits of the result count, and they are read as signed: 0xFFF0 becomes -16, not
// 65520.
template <typename Signature> float s16_result(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Signature>& slot) {
  return static_cast<float>(static_cast<int16_t>(static_cast<uint32_t>(slot.Call(ctx, base))));
}

// The outline of the safe area over the full-screen viewport: four lines
// of half width t, each bound one fused multiply-add from the viewport.
void draw_safe_area(PPCContext& ctx, uint8_t* base) {
  const float w = s16_result(ctx, base, slots::ViewportAspectWidth);
  const float x = s16_result(ctx, base, slots::ViewportAspectLeft);
  const float y = s16_result(ctx, base, slots::ViewportOriginY);
  const float h = s16_result(ctx, base, slots::ViewportExtentHeight);
  const float m = ImageFloat(base, kImageSafeAreaFraction);
  // m is the part of the viewport inside the outline and k the margin on each side. If m were 0.9,
  // k would be 0.05, and a width of 320 starting at 0 would put the lines at 16 and 304.
  const float k = ImageFloat(base, kImageHalf) * (ImageFloat(base, kConstAD8) - m);
  // The fused form rounds once, where a separate multiply and add would round twice and could
  // differ in the last bit.
  const float left = FusedMulAdd(w, k, x);
  const float right = FusedMulAdd(w, k + m, x);
  const float top = FusedMulAdd(h, k, y);
  const float bottom = FusedMulAdd(h, k + m, y);
  const float t = ImageFloat(base, kImageSafeLineHalfWidth);
  quad(ctx, base, left, top - t, right, top + t);
  quad(ctx, base, left, bottom - t, right, bottom + t);
  quad(ctx, base, left - t, top, left + t, bottom);
  quad(ctx, base, right - t, top, right + t, bottom);
}

void full_screen_overlays(PPCContext& ctx, uint8_t* base) {
  TB_CALL(TimedOverlayValue);
  // The overlay value comes back in f1 as a double and is narrowed before the comparison. At zero
  // or below, both the overlay chain and its text are left out.
  const float level = static_cast<float>(ctx.f1.f64);
  if (level > ImageFloat(base, kConstA80)) {
    RunOverlayPostChain(ctx, base, level);
    slots::DrawTimedOverlayText.Call(ctx, base);
  }
  slots::DrawTimedMessage.Call(ctx, base);
  if (slots::DebugMenuIsOpen.Call(ctx, base) != 0)
    slots::DebugMenuDraw.Call(ctx, base);

  // The locals are the text, 12 more bytes, four handle slots of 4 bytes and the wide text at two
  // bytes per character. With a text size of 20, the slots would start at 32, the wide text at 48,
  // and the whole would take 88 bytes.
  GuestFrame frame(ctx, kFrameRateTextSize + 12 + 16 + 2 * kFrameRateTextSize, kLastArgumentPosition);
  const uint32_t text = frame.locals();
  const uint32_t slots_at = text + kFrameRateTextSize + 12;
  const FigureLocals l{text, slots_at + 16, slots_at, slots_at + 4, slots_at + 8, slots_at + 12};
  draw_rate_figure(ctx, base, l, LoadF32(base, kFrameRate), {15, 15, 128, 255, 128});
  // The low figure shows only while its age is below the limit, and it sits 15 units under the
  // current rate.
  if (static_cast<int32_t>(Load32(base, kLowFrameRateAge)) < kLowFrameRateShown)
    draw_rate_figure(ctx, base, l, LoadF32(base, kLowFrameRate), {15, 30, 255, 128, 128});

  if (Load8(base, kSafeFrameByte) != 0) draw_safe_area(ctx, base);
  TB_CALL(NetStatsOverlayDraw);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(RenderFrame) {
  // A stage switch is under way: the last finished picture stays.
  if (slots::StageSwitchInProgress.Call(ctx, base) != 0) return;

  if (!in_front_end(ctx, base)) {
    slots::BeginTiledFrame.Call(ctx, base);
    TB_CALL(PlayerViewsPrePass);
    slots::EndTiledFrame.Call(ctx, base, static_cast<uint32_t>(0));
  }

  slots::BeginTiledFrame.Call(ctx, base);
  slots::ClearPlayerViewports.Call(ctx, base);
  TB_CALL(ApplyViewRangeSceneParams);
  const uint32_t paused = slots::DebugMenuPausesGame.Call(ctx, base);
  slots::RenderScene.Call(ctx, base, paused);
  // This fills the scene copy that the post chain reads. The pre-pass ended its tiled frame with 0
  // in place of a texture.
  slots::EndTiledFrame.Call(ctx, base, Load32(base, kSceneCopyTexture));

  // Must be read before the depth surface is unbound below, or there would be nothing left to put
  // back at the end of the frame.
  const uint32_t saved_depth = CallGuest(ctx, base, slots::D3DDevice_GetDepthStencilSurface,
                                         {device(base)});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderTargetThunk,
            {device(base), 0, Load32(base, kPostTargetSurface)});
  CallGuest(ctx, base, slots::D3DDevice_SetDepthStencilSurface, {device(base), 0});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_HalfPixelOffset, {device(base), 1});
  RunScenePostChain(ctx, base);
  // Switched off here and not inside the chain, because RunScenePostChain can return early when
  // its hook point answers nonzero.
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_HalfPixelOffset, {device(base), 0});

  if (!in_front_end(ctx, base)) draw_player_views(ctx, base);
  full_screen_viewport(ctx, base);
  full_screen_overlays(ctx, base);

  // Only the depth surface is put back. The post-processing target was bound as render target 0
  // and is not replaced here.
  CallGuest(ctx, base, slots::D3DDevice_SetDepthStencilSurface, {device(base), saved_depth});
}

TB_GUEST_SIGNED_FUNCTION(RenderScene, uint32_t paused) {
  // The byte keeps the low 8 bits of the flag, while the scene pass gets the whole word, so a
  // value of 256 would be stored as 0.
  Store8(base, kRenderPausedByte, static_cast<uint8_t>(paused));
  CallGuest(ctx, base, slots::ScenePass, {paused});
  slots::SharedEmptyRoutine.Call(ctx, base);
}

TB_GUEST_FUNCTION(PresentStep) {
  // Without this mode bit the whole present is left to PresentFrame, and the depth surface is not
  // touched.
  if (!(Load32(base, kRenderMode) & kRenderModeOwnPresent)) {
    slots::PresentFrame.Call(ctx, base);
    return;
  }
  const uint32_t saved_depth = CallGuest(ctx, base, slots::D3DDevice_GetDepthStencilSurface,
                                         {device(base)});
  CallGuest(ctx, base, slots::D3DDevice_SetDepthStencilSurface, {device(base), 0});
  CallGuest(ctx, base, slots::D3DDevice_SynchronizeToPresentationInterval, {device(base)});
  GuestFrame frame(ctx, 16, kLastArgumentPosition);
  const uint32_t clear_colour = frame.locals();
  const float zero = ImageFloat(base, kConstA80);
  // The clear colour is passed by guest address, so its four floats must be written before the
  // copy call below.
  for (uint32_t i = 0; i < 4; ++i) StoreF32(base, clear_colour + 4 * i, zero);
  // During a stage switch the front buffer keeps the last finished picture.
  if (slots::StageSwitchInProgress.Call(ctx, base) == 0) {
    // Unlike the copy in the post chain, this one passes nonzero flags, a clear colour and a depth
    // value, and its destination is the front buffer texture.
    SetArguments(ctx, {device(base), 256, 0, Load32(base, kFrontBufferTexture), 0, 0, 0, clear_colour});
    ctx.f1.f64 = ImageFloat(base, kConstAD8);
    SetStackArgument(base, ctx, 10, 0);   // stencil
    SetStackArgument(base, ctx, 11, 0);  // parameters
    TB_CALL(D3DDevice_Resolve);
  }
  // The swap is made during a stage switch too. The copy was skipped then, so the same texture
  // shows the earlier picture again.
  CallGuest(ctx, base, slots::D3DDevice_Swap, {device(base), Load32(base, kFrontBufferTexture), 0});
  CallGuest(ctx, base, slots::D3DDevice_SetDepthStencilSurface, {device(base), saved_depth});
}
