// The end of a mission: the objective lines brought up to date, a won
// mission recorded for the menu player and the match, and the way back to
// the front end.
#include "active_objects/active_objects.h"
#include "stage_words/stage_words.h"
#include "game_setup/game_setup.h"
#include "player_control/upper_calls.h"
#include "player_control/end_mission.h"
#include "stage_objects/objectives.h"
#include "ai_commands/upper_calls.h"

namespace tb {
namespace {

constexpr int32_t kStageWithoutRecord = 54;
constexpr uint32_t kFrontEndStage = 90;

}  // namespace
}  // namespace tb

using namespace tb;

TB_GUEST_FUNCTION(EndMissionToFrontEnd) {
  TB_CALL(ObjectiveStatusText);
  TB_CALL(SetObjectivesChanged);
  if (static_cast<int32_t>(Load32(base, game_main::kCurrentStage)) != kStageWithoutRecord &&
      slots::AllObjectivesComplete.Call(ctx, base) != 0) {
    PlayerControlCallsUp().record_mission_result.Call(ctx, base);
    Store8(base, game_main::kMissionComplete, 1);
    PlayerControlCallsUp().match_result_collect.Call(ctx, base, PlayerControlCallsUp().session_control_get.Call(ctx, base));
  }
  Store32(base, game_main::kNextStage, kFrontEndStage);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_end_mission_to_front_end{tb::AiCommandsCallsUp().end_mission_to_front_end,
                                                         tb::slots::EndMissionToFrontEnd};
}  // namespace
