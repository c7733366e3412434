// One player's view frame over the rendered scene: the overlays in their
// order, the pause dimming, the health display and the view side of the
// player's death (tint, death view, fade, then replay or respawn).
#include "active_objects/active_objects.h"
#include "character_models/character_models.h"
#include "console_d3d/console_d3d.h"
#include "player_control/blood_overlay.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "player_control/upper_calls.h"
#include "player_control/player_control.h"
#include "tb_pch/slot_named.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "player_control/pad_control.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "player_control/player_support_calls.h"
#include "player_control/player_hud.h"
#include "player_control/text_panel.h"
#include "player_control/view_overlays.h"
#include "player_control/view_panes.h"
#include "player_control/view_update.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "game_state.h"
#include "image_constants.h"
#include "unplaced_zero.h"

using namespace tb;
namespace {

// Draws the current player's frame from back to front: render state and view effect, pause
// dimming, gauges, the death effects, then messages and the HUD on top. The death part is a small
// state machine kept in the player record and advanced once per frame: death_state goes from 1 to
// 2, the blood overlay runs until death_view_finished, and a fade to black starts once the death
// animation is over too. When that fade has ended, a single player moves on to another view, while
// other players wait for a respawn button. Later stages rely on the earlier flags, so their order
// matters.
float F(const uint8_t* base, uint32_t address) { return ImageFloat(base, address); }
uint32_t Ask(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args = {}) {
  return CallGuest(ctx, base, slot, args);
}

// Runs once per death, because moving death_state to 2 keeps DeathStep from coming here again. The
// overlay gets 0 here and 1 on the frames that follow.
void StartDeath(PPCContext& ctx, uint8_t* base, PlayerRecord& p) {
  p.death_state = 2;
  slots::StepBloodOverlay.Call(ctx, base, 0u);
  if (slots::CountPlayers.Call(ctx, base) == 1) {
    slots::SetMusicState.Call(ctx, base, 0u);
    // Both slot words are cleared before the cue is played. With several players no cue is played,
    // and the music state changes only if no hit sound override is active.
    Store32(base, kMusicSlotWords, 0);
    Store32(base, kMusicSlotWords + 4, 0);
    slots::PlayMusicCue.Call(ctx, base, 0u, 27);
  } else if (PlayerControlCallsUp().hit_sound_override_active.Call(ctx, base) == 0) {
    slots::SetMusicState.Call(ctx, base, 6u);
  }
}

// Tests held buttons, not fresh presses, so a button kept down through the fade respawns on the
// first frame that allows it. Any one of the masked buttons is enough.
bool RespawnHeld(PPCContext& ctx, uint8_t* base, uint32_t user) {
  return (slots::PadButtonsHeld.Call(ctx, base, user, kRespawnButtons) & kRespawnButtons) != 0;
}

// Called again on each frame after the fade has ended, until something changes the death state, so
// every early return means waiting.
void AfterDeathFade(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = slots::CountPlayers.Call(ctx, base);
  if (count == 1) {
    slots::PlayerViewUpdate.Call(ctx, base, 5);
    return;
  }
  if (slots::GetGameTypeIndex.Call(ctx, base) == 1) {
    const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
    int32_t sum = 0;
    // Adds up this player's entry from every player's stats record, their own included. One in
    // each of two records makes 2, and from 2 on no respawn is offered.
    for (uint32_t k = 0; k < count; ++k)
      sum += static_cast<int32_t>(Load32(base, PlayerStatsRecordAt(k) + 36 + 4 * index));
    if (sum >= 2) return;
  }
  if (slots::IsNetworkGame.Call(ctx, base) == 0 || slots::NetModeGet.Call(ctx, base) == 0) {
    const uint32_t user =
        slots::UserIndexForPlayer.Call(ctx, base, static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base)));
    if (RespawnHeld(ctx, base, user)) slots::PlayerRespawn.Call(ctx, base);
    return;
  }
  const uint32_t state = slots::FindNetPlayerStateForCurrentPlayer.Call(ctx, base);
  // Without a net state, or with one that is not local, this machine does not act on the respawn.
  if (state == 0 || slots::NetObjectIsLocal.Call(ctx, base, state) == 0) return;
  const uint32_t user =
      slots::UserIndexForPlayer.Call(ctx, base, static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base)));
  if (static_cast<int32_t>(user) == -1) return;
  // In this case the respawn is not carried out here; the button only sets a byte in the net
  // player state.
  if (RespawnHeld(ctx, base, user)) Store8(base, state + 865, 1);
}

void DeathStep(PPCContext& ctx, uint8_t* base, uint32_t player) {
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  if (p().death_fade_started == 0) {
    if (p().death_state == 1) {
      StartDeath(ctx, base, p());
    } else if (p().death_view_finished == 0) {
      // The overlay is still drawn on the frame its step reports the end; the red tint takes over
      // from the next one.
      if (slots::StepBloodOverlay.Call(ctx, base, 1u) != 0) p().death_view_finished = 1;
      slots::DrawBloodOverlay.Call(ctx, base);
    } else {
      // Written again each frame until the fade starts. Once death_fade_started is set the whole
      // block is skipped, so the tint no longer overwrites the fade's colours.
      p().tint_colour[0] = 150;
      p().tint_colour[1] = 0;
      p().tint_colour[2] = 0;
      p().tint_alpha = F(base, kDeathTintAlpha);
      if (Load32(base, kDeathTintAlpha) == 0)
        NoteUnplacedZero(kDeathTintAlpha, "kDeathTintAlpha", "a death leaves the view without its red tint");
    }
  }
  const uint32_t view_model = player + offsetof(PlayerRecord, view_anim_model);
  const float current = static_cast<float>(slots::AnimCurrentFrame.Call(ctx, base, view_model));
  if (slots::AnimEndFrame.Call(ctx, base, view_model) > current) return;  // the death animation still plays
  // The fade needs both the animation and the overlay to be finished, whichever takes longer.
  if (p().death_view_finished == 0) return;
  const float zero = F(base, kViewZero);
  if (p().death_fade_started == 0) {
    p().death_fade_started = 1;
    p().tint_fade_time = zero;
    p().tint_fade_duration = F(base, kConst4184);
    // The fade runs from the tint now in the record to black, with alpha going to kViewUnit.
    for (int c = 0; c < 3; ++c) {
      p().tint_fade_colour[c][0] = p().tint_colour[c].get();
      p().tint_fade_colour[c][1] = 0;
    }
    p().tint_fade_alpha[0] = p().tint_alpha.get();
    p().tint_fade_alpha[1] = F(base, kViewUnit);
    slots::StartPlayerBodyFade.Call(ctx, base, F(base, kIntroTextTimeA), zero);
  }
  // A duration below zero marks the end of the fade. It was set to kConst4184 when the fade began,
  // so the respawn tests wait for it to run out.
  if (!(p().tint_fade_duration < zero)) return;
  AfterDeathFade(ctx, base);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PlayerViewFrame) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  // View mode word 1 gets messages, timer and text panel only: no gauges, HUD or death step, so
  // the death state does not advance here.
  if (p().view_mode_word == 1) {
    TB_CALL(PlayerMessageDraw);
    TB_CALL(ViewFrameMessagePanel);
    TB_CALL(StageTimerDisplay);
    TB_CALL(ViewFrameRenderHelper);
    TB_CALL(ViewFrameTextPanel);
    return;
  }
  slots::ApplyImmediateRenderStates.Call(ctx, base, 0u);
  Ask(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, {Load32(base, kRenderDeviceWord), 0});
  TB_CALL(UpdateViewEffect);
  // Drawn before the gauges, messages and HUD, so the dimming darkens the scene but not them.
  if (p().pause_word != 0) slots::DrawViewFadeQuad.Call(ctx, base, 160u);

  const float zero = F(base, kViewZero);
  // The strips are drawn once at most: for a recent hit while no menu is up, otherwise when the
  // menu shows.
  if (p().hit_display_timer > zero && p().menu_state == 0) {
    TB_CALL(DrawGaugeStrips);
  } else if (slots::PlayerMenuShowing.Call(ctx, base) != 0) {
    TB_CALL(DrawGaugeStrips);
    if (p().health_display_ticks > 0) {
      const int32_t left = p().health_display_ticks - static_cast<int32_t>(Load32(base, kFrameStep));
      // Held at zero when a frame takes more ticks than are left: 2 left and a step of 3 give 0,
      // not -1.
      p().health_display_ticks = left < 0 ? 0 : left;
    }
  }
  if (slots::CountPlayers.Call(ctx, base) == 1) TB_CALL(ObjectiveStatusText);
  // Comes before the messages and HUD so that they stay visible over the blood overlay.
  if (p().death_state != 0) DeathStep(ctx, base, player);

  TB_CALL(PlayerMessageDraw);
  TB_CALL(ViewFrameMessagePanel);
  TB_CALL(DrawAimVignette);
  TB_CALL(DrawAimPointSprite);
  TB_CALL(PlayerHudDraw);
  TB_CALL(StageTimerDisplay);
  // The radar stands with the menus, above the player's control.
  static const rex::GuestFunctionSlot& player_radar = SlotNamed("DrawPlayerOverlayIcons");
  if (slots::CurrentPlayerNetValue.Call(ctx, base) != 0)
    player_radar.Call(ctx, base);
  else
    TB_CALL(PlayerFrameOverlayStep);
  TB_CALL(ViewFrameRenderHelper);
}
