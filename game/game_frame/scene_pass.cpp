// The per-frame 3D pass: each present player's world and object passes in
// that player's viewport, a full-screen pass, a depth clear, then each
// player's hands, overlay, effect and view-model passes.
#include "console_d3d/console_d3d.h"
#include "tb_pch/math_types.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "players/modifier_records.h"
#include "players/option_bits.h"
#include "players/player_record.h"
#include "players/present_players.h"
#include "players/record_accessors.h"
#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "render_draw/render_draw.h"
#include "game_frame/render_frame.h"
#include "render_models/render_models.h"
#include "render_models/room_pass_calls.h"
#include "game_state.h"
#include "active_objects/active_things_update.h"
#include "active_objects/aim_assist.h"
#include "active_objects/fly_camera.h"
#include "active_objects/hand_firing.h"
#include "active_objects/thing_draw_list.h"
#include "effects/debris_particles.h"
#include "effects/glass.h"
#include "effects/held_items.h"
#include "front_end_lobby/screen_dispatch.h"
#include "active_objects/pending_entries.h"
#include "game_menus/player_table.h"
#include "player_control/view_model_pass.h"
#include "player_control/view_setup.h"
#include "player_support/held_item_draw.h"
#include "players/item_tables.h"
#include "player_control/scene_steps.h"
#include "stage_objects/held_objects_draw.h"
#include "world_geometry/collision_view.h"
#include "world_geometry/portal_debug.h"
#include "world_geometry/room_drawing.h"
#include "world_geometry/visibility_pass.h"
#include "stage_words/game_state_words.h"

namespace {

using namespace tb;

// Runs a guest routine for its effect alone and drops its result. The list carries integer
// arguments only, so a float argument must be in ctx.f1 before the call, as clear_depth does it.
void call(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot,
          std::initializer_list<uint32_t> args = {}) {
  CallGuest(ctx, base, slot, args);
}

// Turns the ordinal i among present players into a player index, makes that player current, then
// reads the record address back from the current-player word. The steps that follow mostly take no
// player argument, so this selection has to come before them.
uint32_t select_present_player(PPCContext& ctx, uint8_t* base, int32_t i) {
  const uint32_t index = slots::NthPresentPlayer.Call(ctx, base, static_cast<int32_t>(i));
  slots::SelectCurrentPlayer.Call(ctx, base, index);
  return Load32(base, kCurrentPlayerWord);
}

// Loads extent, origin, angle and aspect from the player's record first, because the two apply
// calls at the end take no arguments and work from what was set before them.
void apply_player_viewport(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const auto& p = View<PlayerRecord>(base, player);
  call(ctx, base, slots::ViewportSetExtent, {p.view_width.get(), p.view_height.get()});
  call(ctx, base, slots::ViewportSetOrigin, {p.view_left.get(), p.view_top.get()});
  const float angle = p.view_angle.get();
  slots::ViewportSetFloat8.Call(ctx, base, angle);
  const float aspect = p.view_aspect.get();
  slots::ViewportSetFloat12.Call(ctx, base, aspect);
  slots::ApplyViewportAndProjection.Call(ctx, base);
  slots::ApplyViewRender.Call(ctx, base);
}

// Walks an array of 8-byte entries up to the first whose leading word is zero; entry 3, for
// example, is tested at array + 24. There is no other bound, so the array must keep that zero
// terminator.
void draw_list_entries(PPCContext& ctx, uint8_t* base) {
  if (Load8(base, kDrawListSwitch) == 0) return;
  // The array word is read again before each test: a step may move it.
  for (uint32_t k = 0; Load32(base, Load32(base, kPortalTable) + 8 * k) != 0; ++k)
    slots::DrawPortalDebug.Call(ctx, base, k, 0xFFFFFFFFu);
}

// Runs once per present player, so with two players and keep_active_things false
// UpdateActiveThings is called twice in a frame. The flag holds back that update alone; the draw
// list is still built and drawn.
void first_player_passes(PPCContext& ctx, uint8_t* base, uint32_t player, bool keep_active_things) {
  apply_player_viewport(ctx, base, player);
  const uint32_t view_switch = slots::ReadWordDED824.Call(ctx, base);
  if (view_switch == 0) slots::FixedViewMatrixBuild.Call(ctx, base);
  // The word is read afresh here, so a value changed during FixedViewMatrixBuild is the one
  // compared with 2.
  if (slots::ReadWordDED824.Call(ctx, base) == 2) slots::PlayerViewSetupPass.Call(ctx, base);
  slots::DrawEnvironmentLayers.Call(ctx, base);
  slots::DrawPassForPlayer.Call(ctx, base);
  if (!keep_active_things) slots::UpdateActiveThings.Call(ctx, base);
  slots::BuildThingDrawList.Call(ctx, base);
  slots::AimAssistStep.Call(ctx, base);
  slots::HandFireSteps.Call(ctx, base);
  if (slots::GetCurrentPlayerWord468.Call(ctx, base) != 0) slots::ObjectPassStep.Call(ctx, base);
  if (slots::GetCurrentPlayerWord472.Call(ctx, base) != 0) {
    slots::HandIdleState9Step.Call(ctx, base, 0u);
    slots::HandIdleState9Step.Call(ctx, base, 1u);
  }
  slots::ObjectPassStepB.Call(ctx, base);
  slots::DrawVisibleRooms.Call(ctx, base);
  draw_list_entries(ctx, base);
  if (Load8(base, kEnvironmentSwitch) != 0) slots::CollisionViewPass.Call(ctx, base, kEnvironmentPassWord);
  slots::DrawActiveThingsPass.Call(ctx, base);
  slots::DrawPendingEntries.Call(ctx, base, 1u);
  slots::DrawGlassShards.Call(ctx, base);
  slots::DrawParticles.Call(ctx, base);
  // While the modifier is active, ammo is given again on every pass. The exception needs both
  // conditions: hand 0 holds kAmmoKeepingHandItem and the current player's held-item state is
  // non-zero.
  if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kAllAmmoModifier) != 0) {
    const bool keeps_ammo = slots::PlayerHandWord.Call(ctx, base, 0u) == kAmmoKeepingHandItem &&
                            Load32(base, Load32(base, kCurrentPlayerWord) + kPlayerHeldItemState) != 0;
    if (!keeps_ammo) slots::GiveAllAmmo.Call(ctx, base);
  }
}

// Replaces the last player's viewport with 320 by 240 at the origin, but sets no angle or aspect.
// Player drawing after this must call apply_player_viewport again.
void full_screen_pass(PPCContext& ctx, uint8_t* base) {
  call(ctx, base, slots::ViewportSetExtent, {320, 240});
  slots::ViewportSetSizePair.Call(ctx, base, static_cast<int16_t>(320), static_cast<int16_t>(240));
  call(ctx, base, slots::ViewportSetOrigin, {0, 0});
  slots::ApplyViewportAndProjection.Call(ctx, base);
  slots::ApplyViewRender.Call(ctx, base);
  slots::DrawScenePostEffect.Call(ctx, base);
}

// Clears depth and leaves the colour already drawn, since kClearDepth is the only flag and no
// rectangles are passed. The depth value travels in f1, outside the integer list.
void clear_depth(PPCContext& ctx, uint8_t* base) {
  ctx.f1.f64 = ImageFloat(base, kConstAD8);
  call(ctx, base, slots::D3DDevice_Clear, {Load32(base, kRenderDeviceWord), 0, 0, kClearDepth, 0, 0, 0, 0});
}

}  // namespace

TB_GUEST_FUNCTION(ScenePass) {
  // Taken before any call, because the calls below share ctx and reuse r3. Only the low byte
  // counts: 0x100 reads as false.
  const bool keep_active_things = ctx.r3.u8 != 0;
  if (static_cast<int32_t>(Load32(base, kGameStateBlock)) == kFrontEndStage) {
    slots::FrontEndDrawDispatch.Call(ctx, base);
    return;
  }
  // Both loops use this one count. At zero they are skipped, yet the full-screen pass and the
  // depth clear still run.
  const auto players = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  for (int32_t i = 0; i < players; ++i)
    first_player_passes(ctx, base, select_present_player(ctx, base, i), keep_active_things);

  full_screen_pass(ctx, base);
  clear_depth(ctx, base);

  // With the world's depth gone, hands and view models cannot be hidden by nearby walls. That is
  // why this is a second loop and not the tail of the first.
  for (int32_t i = 0; i < players; ++i) {
    const uint32_t player = select_present_player(ctx, base, i);
    apply_player_viewport(ctx, base, player);
    // A view mode of 1 leaves out this player's hand and model passes only; the loop goes on to
    // the next player.
    if (static_cast<int32_t>(View<PlayerRecord>(base, player).view_mode_word.get()) == 1) continue;
    slots::HandsDrawPass.Call(ctx, base);
    slots::ModelPoolDrawStep.Call(ctx, base);
    slots::HeldItemModelPass.Call(ctx, base);
    slots::ViewModelRenderPass.Call(ctx, base);
  }
}
