// The stage set-up: the game state block, the players' statistics and the
// game-wide state are reset, then the stage's world is created in a fixed
// order: objects, characters, effects, players, network objects, models.
#include "effects/effects.h"
#include "characters/route_network.h"
#include "active_objects/pending_entries.h"
#include "effects/glass.h"
#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "tb_pch/math_types.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "game_main/game_main.h"
#include "game_menus/game_menus.h"
#include "game_menus/modifiers.h"
#include "stage_objects/player_items.h"
#include "game_menus/menu_stage_start.h"
#include "players/item_lists.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/stage_objects_net.h"
#include "net_transport/net_transport.h"
#include "player_control/player_control.h"
#include "player_control/held_item_setup.h"
#include "player_control/spawn_points.h"
#include "player_control/match_state_words.h"
#include "player_support/player_support.h"
#include "render_front/render_front.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "world_geometry/world_geometry.h"
#include "game_frame/game_frame.h"
#include "players/player_record.h"
#include "players/profile_progress.h"
#include "render_models/render_models.h"
#include "game_state.h"
#include "image_constants.h"
#include "net_session/object_table.h"
#include "render_draw/front_end_textures.h"
#include "render_draw/view_effect.h"
#include "player_hands/held_item_actions.h"

namespace {

using namespace tb;
using namespace tb::game_main;

// The one modifier the set-up brings in line itself; the game logic does
// the others on the first advancing frame.
constexpr uint32_t kStageStartModifier = 28;
constexpr uint32_t kGameTypeWithFixedFactor = 4;
// The largest signed 32-bit value, used as the start for the shortest-time fields so that a real
// time compares lower; the longest gap starts at 0 for the same reason.
constexpr int32_t kNoLimit = 0x7FFFFFFF;

// Has to run before the rest of the set-up: loaded_stage, written here, later decides whether
// players are set up, and in UnloadStage whether they are unloaded. The step is kept as an integer
// and as two floats, and all three start at one tick.
void reset_game_state(uint8_t* base, int32_t stage) {
  auto& state = View<GameStateBlock>(base, kGameStateBlock);
  const float one = ImageFloat(base, kConstAD8);
  const float zero = ImageFloat(base, kConstA80);
  state.loaded_stage = stage;
  state.pause = 0;
  state.frame_step = 1;
  state.frame_step_float = one;
  state.game_time = 0;
  state.run_frame_count = 0;
  state.frame_step_float_b = one;
  for (auto& w : state.words_728) w = 0;
  state.match_time = 0;
  state.countdown_sound = 0;
  state.match_time_seconds = zero;
  state.word_748 = 0;
  state.float_74c = zero;
  Store32(base, kGameWord0480, 1);
}

PlayerStatsRecord& stats(uint8_t* base, uint32_t player) {
  return View<PlayerStatsRecord>(base, PlayerStatsRecordAt(player));
}

// Leaves damage_scale, factor_b and the two bytes at 106 and 107 alone. setup_statistics writes
// factors before calling this, so clearing them here would undo that work.
void reset_stats(uint8_t* base, PlayerStatsRecord& r) {
  const float zero = ImageFloat(base, kConstA80);
  for (auto& k : r.kills) k = 0;
  r.word_52 = 0;
  r.float_56 = zero;
  r.facing_hits = 0;
  r.float_64 = zero;
  r.shortest_kill_gap = kNoLimit;
  r.longest_kill_gap = 0;
  r.word_76 = 0;
  r.shortest_life = kNoLimit;
  r.word_84 = 0;
  r.best_streak = 0;
  r.ticks = 0;
  r.elimination_place = 0;
}

// With several players the factors and limits come from the front end's
// set-up; the game repeats this for every record, always to the same end.
void stats_from_setup(PPCContext& ctx, uint8_t* base) {
  // Fills all four records whatever the player count. Both float getters answer in f1, so each
  // result is stored before the next call can overwrite it.
  for (uint32_t j = 0; j < 4; ++j) {
    float factor_a;
    if (static_cast<uint32_t>(slots::GetGameTypeIndex.Call(ctx, base)) == kGameTypeWithFixedFactor) {
      factor_a = ImageFloat(base, kConstB7C);
    } else {
      slots::PlayerValueRowFloat.Call(ctx, base, j);
      factor_a = static_cast<float>(ctx.f1.f64);
    }
    stats(base, j).damage_scale = factor_a;
    slots::PlayerCharacterFloat.Call(ctx, base, j);
    stats(base, j).factor_b = static_cast<float>(ctx.f1.f64);
  }
  // The limits are written only on this path; with exactly one player setup_statistics does not
  // touch them.
  Store32(base, kMatchTimeLimit, static_cast<uint32_t>(slots::CurrentSetupRowTime.Call(ctx, base)));
  Store32(base, kMatchScoreLimit, static_cast<uint32_t>(slots::CurrentSetupRowValue.Call(ctx, base)));
  TB_CALL(ApplyPlayerOptionsAtStageStart);
}

// With one player each turn sets record k alone, with both factors at one. Any other count, zero
// included, takes the set-up path, which rewrites all four records on each of the four turns and
// applies the player options each time, so that work has to bear repeating. Only record k is then
// reset.
void setup_statistics(PPCContext& ctx, uint8_t* base) {
  for (uint32_t k = 0; k < 4; ++k) {
    if (slots::CountPlayers.Call(ctx, base) == 1) {
      auto& r = stats(base, k);
      r.damage_scale = ImageFloat(base, kConstAD8);
      r.factor_b = ImageFloat(base, kConstAD8);
      r.byte_106 = 0;
      r.byte_107 = 0;
    } else {
      stats_from_setup(ctx, base);
    }
    reset_stats(base, stats(base, k));
  }
}

void setup_stage_branch(PPCContext& ctx, uint8_t* base, uint32_t stage) {
  Store32(base, kModifierJustUnlocked, 0);
  // With the switch at zero the modifier is neither applied nor reverted. Otherwise its own
  // selection byte, at index 28, decides which of the two happens.
  if (Load32(base, kModifierSwitch) != 0) {
    if (Load8(base, kModifierSelection + kStageStartModifier) == 0)
      slots::RevertModifier.Call(ctx, base, kStageStartModifier);
    else
      slots::ApplyModifiersForAllPlayers.Call(ctx, base, kStageStartModifier);
  }
  slots::LoadStageRooms.Call(ctx, base, static_cast<int32_t>(stage));
  TB_CALL(ApplyPlayerSettingsAtStageStart);
  slots::ResetStageMusic.Call(ctx, base, static_cast<int32_t>(stage));
  setup_statistics(ctx, base);
}

// The calls in the loop take no player argument and work on the selected player, so the selection
// has to come first in each turn. The two calls before the loop are made once for the stage.
void setup_players(PPCContext& ctx, uint8_t* base) {
  TB_CALL(RouteNetworkSetup);
  TB_CALL(HeldItemStageSetupA);
  // The count is asked again after every player.
  for (int32_t j = 0; j < static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)); ++j) {
    slots::SelectCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(j));
    TB_CALL(ResetPlayerItemSlots);
    TB_CALL(HeldItemStageSetupB);
    TB_CALL(PlayerSpawnSetup);
    TB_CALL(PlayerStageSetup);
    TB_CALL(PlayerBodyStageSetup);
    TB_CALL(PlayerModelStageSetup);
  }
  // Without this the last player of the loop would stay selected for the rest of the set-up and
  // whatever follows it.
  slots::SelectCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(0));
}

}  // namespace

// The hook may overwrite r3, while the body reads the stage from it, so the full register is saved
// and put back.
TB_GUEST_FUNCTION(StageSetup) {
  const uint64_t stage = ctx.r3.u64;
  TB_CALL(StageSetupHook);
  ctx.r3.u64 = stage;
  TB_CALL(StageSetupBody);
}

// Clears the old state first, then builds the world, and only then fills the network tables from
// it. The resets in the middle have to stay ahead of the object and player set-up, or they would
// wipe what those create.
TB_GUEST_FUNCTION(StageSetupBody) {
  const uint32_t stage = ctx.r3.u32;
  reset_game_state(base, static_cast<int32_t>(stage));
  // Phase 1 stays set while textures, objects, effects and player models are set up, and goes back
  // to 0 once the players are done. An early return added in between would leave it set.
  slots::SetModelSetupPhase.Call(ctx, base, 1u);
  TB_CALL(ClearGameWords0633EC);
  TB_CALL(LoadFrontEndTextures);
  // The front end skips the modifier, player settings, music and statistics steps, so this
  // function leaves the statistics records as they were. StageStart passes in the current stage
  // word, so the stage asked for below is the same one.
  if (static_cast<int32_t>(stage) == kFrontEndStage) {
    // The front end has rooms too; its view range reads the stage's scale.
    slots::LoadStageRooms.Call(ctx, base, static_cast<int32_t>(stage));
    CallGuest(ctx, base, slots::SelectStageViewRange, {static_cast<uint32_t>(slots::CurrentStage.Call(ctx, base)), 0});
    TB_CALL(ClearScreenHistory);
  } else {
    setup_stage_branch(ctx, base, stage);
  }
  TB_CALL(ResetObjectives);
  TB_CALL(ClearPendingEntries);
  TB_CALL(ResetModelPoolWords);
  TB_CALL(ResetActiveWorld);
  TB_CALL(ObjectsStageReset);
  TB_CALL(ResetAiRecordTable);
  TB_CALL(ResetCharacterGlobals);
  slots::PreloadStageBodies.Call(ctx, base);
  slots::StageObjectSetup.Call(ctx, base, stage);
  TB_CALL(EffectPoolSetupA);
  TB_CALL(SetUpGlassShardPool);
  TB_CALL(ResetViewEffectState);
  const auto& state = View<GameStateBlock>(base, kGameStateBlock);
  // The view reads guest memory directly, so this sees the stage that reset_game_state stored
  // above. Front-end stages get no players here.
  if (state.loaded_stage != kFrontEndStage) setup_players(ctx, base);
  slots::SetModelSetupPhase.Call(ctx, base, 0u);
  // The network tables come after the stage objects and players, so that these already exist when
  // the tables are built.
  slots::NetObjectTableRebuild.Call(ctx, base, slots::NetObjectTableAddr.Call(ctx, base));
  slots::NetStageObjectsSetup.Call(ctx, base, slots::NetStageObjectTableGet.Call(ctx, base));
  TB_CALL(PreloadAiPropModels);
  TB_CALL(PreloadAiListModels);
  StoreF32(base, kStageSetupRecord, ImageFloat(base, kConstAD8));
  // Pause was already cleared at the top; doing it again makes the stage start unpaused even if a
  // call in between set it.
  Store32(base, kGameStateBlock + offsetof(GameStateBlock, pause), 0);
}
