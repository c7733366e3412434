// The per-frame runner: a requested stage is switched to a fixed number of
// frames after the request, and every other frame is one game frame update.
#include "effects/effects.h"
#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "core_view/view.h"
#include "front_end_lobby/front_end_lobby.h"
#include "game_audio/game_audio.h"
#include "game_frame/logic_update.h"
#include "game_main/game_main.h"
#include "game_menus/game_menus.h"
#include "game_menus/modifiers.h"
#include "game_menus/player_table.h"
#include "players/player_record.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "game_pools/pools.h"
#include "player_control/player_control.h"
#include "render_device/render_device.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "world_geometry/world_geometry.h"
#include "game_frame/game_frame.h"
#include "game_state.h"
#include "tb_pch/signed_words.h"
#include "characters/character_slots.h"

namespace {

using namespace tb;
using namespace tb::game_main;


// Unload and start until a start asks for no further stage.
void switch_stage(PPCContext& ctx, uint8_t* base) {
  // Unloading comes before the current stage word changes, so it still sees the old stage. The
  // request is cleared before StageStart, not after, so that a request made during the start
  // survives: going to 5 with a start that asks for 0 loops once more and loads 0.
  do {
    TB_CALL(UnloadStage);
    TB_CALL(ReleaseAllSounds);
    TB_CALL(ResetStagePool);
    Store32(base, kCurrentStage, Load32(base, kNextStage));
    Store32(base, kNextStage, static_cast<uint32_t>(-1));
    TB_CALL(StageStart);
  } while (LoadS32(base, kNextStage) >= 0);
}

}  // namespace

// With a delay of 3, a request holds the game for three passes and the fourth switches, leaving
// the post counter at 1. The next pass without a request clears both counters and updates the game
// again. The delay has to be above 0, since the switch needs a post counter below it.
TB_GUEST_FUNCTION(FrameUpdateRunner) {
  const int32_t next = LoadS32(base, kNextStage);
  const int32_t post = LoadS32(base, kPostSwitchCounter);
  if (next >= 0) {
    const int32_t waited = LoadS32(base, kSwitchDelayCounter);
    const int32_t delay = LoadS32(base, kStageSwitchDelay);
    if (waited < delay) {
      Store32(base, kSwitchDelayCounter, static_cast<uint32_t>(waited + 1));
      return;
    }
    if (post < delay) {
      // A request right after a switch waits out the delay once more.
      if (post != 0) {
        // Counts up to the delay; the pass after that falls through, clears both counters and runs
        // one game update, and the request then starts its own wait from 0.
        Store32(base, kPostSwitchCounter, static_cast<uint32_t>(post + 1));
        return;
      }
      switch_stage(ctx, base);
      // Read afresh, because the stage start has run since the value was loaded at the top.
      Store32(base, kPostSwitchCounter, Load32(base, kPostSwitchCounter) + 1);
      return;
    }
  }
  if (post > 0) {
    Store32(base, kSwitchDelayCounter, 0);
    Store32(base, kPostSwitchCounter, 0);
  }
  // The step and frame time are still in r3 and f1 from the caller. No call is made on this path;
  // one added above would have to save them.
  TB_CALL(GameFrameUpdate);
}

TB_GUEST_FUNCTION(GameFrameUpdate) {
  // Saved at once, as the calls below may overwrite f1 before PlayerInputStep needs it.
  const double frame_time = ctx.f1.f64;
  slots::FrameClockTick.Call(ctx, base, static_cast<int32_t>(ctx.r3.u32));
  slots::UpdatePadBlock.Call(ctx, base);
  TB_CALL(FlipFramePool);
  TB_CALL(GameLogicUpdate);
  TB_CALL(ShufflePlayerOrder);
  if (LoadS32(base, kCurrentStage) == kFrontEndStage) return;
  TB_CALL(UpdateViewLayout);
  TB_CALL(NumberLocalPlayers);
  // The count is asked again after every player: one may leave in the loop.
  for (int32_t i = 0; i < static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)); ++i) {
    const uint32_t player = slots::NthPresentPlayer.Call(ctx, base, static_cast<int32_t>(i));
    slots::SelectCurrentPlayer.Call(ctx, base, player);
    // The word holds the selected player's record address, so it is read after the selection. The
    // viewport is then set from that record before the player's step runs.
    const auto& record = View<PlayerRecord>(base, Load32(base, kCurrentPlayerWord));
    slots::ViewportSetExtent.Call(ctx, base, record.view_width.get(), record.view_height.get());
    slots::ViewportSetOrigin.Call(ctx, base, record.view_left.get(), record.view_top.get());
    slots::PlayerInputStep.Call(ctx, base, frame_time);
  }
}

// The device lets go of its resources first, before the calls below release them. The rooms go
// last, after the players, effects and objects set up in them.
TB_GUEST_SIGNED_FUNCTION(UnloadStage) {
  const auto& state = View<GameStateBlock>(base, kGameStateBlock);
  CallGuest(ctx, base, slots::D3DDevice_UnsetAll, {Load32(base, kRenderDeviceWord)});
  const uint32_t countdown = state.countdown_sound;
  // A handle of 0 means no countdown sound; a sound that has already ended is not stopped again.
  if (countdown != 0 && slots::GetSoundState.Call(ctx, base, countdown) != 0)
    slots::StopSound.Call(ctx, base, countdown);
  // Matches StageSetupBody, which sets up players only outside the front end.
  if (state.loaded_stage != kFrontEndStage) TB_CALL(UnloadPlayersStep);
  TB_CALL(RevertModifiersForAllPlayers);
  TB_CALL(CharacterSlotsCleanup);
  TB_CALL(AiStopSounds);
  TB_CALL(ReleaseEffectObjects);
  TB_CALL(StopStageStates);
  slots::RemoveSetupObjects.Call(ctx, base);
  TB_CALL(ObjectiveDefaultStatusUpdate);
  TB_CALL(PlayerSoundsStop);
  TB_CALL(UnloadStageRooms);
}
