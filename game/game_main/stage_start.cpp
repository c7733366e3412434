// Starting stages: the one-time start-up before the first stage, and the start
// of the stage that g_CurrentStage names.
#include "effects/effects.h"
#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "core_random/core_random.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_main/game_main.h"
#include "game_menus/front_end_lobby_calls.h"
#include "game_menus/game_menus.h"
#include "game_menus/player_records.h"
#include "game_menus/player_table.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/session_control.h"
#include "matchmaking/matchmaking.h"
#include "net_transport/net_transport.h"
#include "players/record_accessors.h"
#include "tb_pch/signed_words.h"

namespace {

using namespace tb;
using namespace tb::game_main;


// Players of the stage about to start: none in the front end.
int32_t stage_player_count(PPCContext& ctx, uint8_t* base) {
  if (LoadS32(base, kCurrentStage) == kFrontEndStage) return 0;
  if (slots::IsNetworkGame.Call(ctx, base) != 0) {
    int32_t n = static_cast<int32_t>(static_cast<uint32_t>(slots::GetMatchPlayerCount.Call(ctx, base)));
    if (n < 2 && slots::NetMultiplayerFlagGet.Call(ctx, base) != 0) n = 2;
    return n;
  }
  const int32_t local = LoadS32(base, kStagePlayerCountWord);
  return local >= 1 ? local : 1;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FirstStageStart) {
  TB_CALL(LoadAllTextBanks);
  TB_CALL(ResetPlayerStatFloats);
  TB_CALL(FrameClockReset);
  TB_CALL(EffectMatrixReset);
  TB_CALL(CharacterTablesStartEntry);
  TB_CALL(CountHeadLists);
  TB_CALL(StageDefaultsInit);
  TB_CALL(InitFrontEndState);
  // The console library's running count, read straight from its kernel record.
  const uint32_t seed = Load32(base, Load32(base, kTickCountRecordImport) + 16);
  slots::SeedRandom.Call(ctx, base, seed);
  TB_CALL(StageStart);
}

TB_GUEST_SIGNED_FUNCTION(StageStart) {
  Store8(base, kMissionComplete, 0);
  const int32_t players = stage_player_count(ctx, base);
  slots::BuildPlayerOrder.Call(ctx, base, static_cast<int32_t>(players));
  CallGuest(ctx, base, slots::StageSetup, {Load32(base, kCurrentStage)});
  if (slots::NetworkGameStartFlag.Call(ctx, base) != 0) TB_CALL(SetPlayerCharacterNetFlag);
  const bool front_end = LoadS32(base, kCurrentStage) == kFrontEndStage;
  if (slots::IsNetworkGame.Call(ctx, base) != 0) {
    if (front_end) {
      TB_CALL(SessionStageStartFlagsB);
      TB_CALL(NetPlayersStageStartB);
    } else {
      TB_CALL(SessionStageStartFlags);
      TB_CALL(NetPlayersStageStartA);
    }
  }
  if (LoadS32(base, kCurrentStage) != kFrontEndStage) {
    const uint32_t session = slots::SessionControlGet.Call(ctx, base);
    slots::NetStageStartPlayers.Call(ctx, base, session);
  }
  // The frame after a start steps one tick, whatever the load took.
  Store32(base, kFrameStepOverride, 1);
}
