// The result of a won mission: the stage's completion and time in the menu
// player's progress, and the stage's modifier when the time meets its target.
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "player_control/player_view.h"
#include "player_control/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::fe;

namespace {

constexpr int32_t kCustomDifficulty = 3;
constexpr uint32_t kTicksPerSecond = 60;

int32_t mission_seconds(PPCContext& ctx, uint8_t* base) {
  return static_cast<int32_t>(slots::GetFrameStamp.Call(ctx, base)) / static_cast<int32_t>(kTicksPerSecond);
}

uint32_t menu_slot(PPCContext& ctx, uint8_t* base) { return slots::MenuPlayerSlot.Call(ctx, base); }

}  // namespace

int32_t tb::fe::TargetTimeSeconds(const uint8_t* base, int32_t progress, int32_t column) {
  if (progress < 0 || progress >= 20 || column < 0 || column > 2) return 0;
  UnplacedDataMissing(base, kTargetTimeTable, 120, "kTargetTimeTable",
                      "no stage has a target time: the mission pages show none and no time unlocks a modifier");
  return static_cast<int16_t>(Load16(base, kTargetTimeTable + 2 * static_cast<uint32_t>(3 * progress + column)));
}

// With no player slot for the menu pad there is no progress to write: the
// result is dropped rather than handed to the progress routines.
TB_GUEST_SIGNED_FUNCTION(RecordMissionResult) {
  const int32_t stage = LoadS32(base, kSelectedStageRow);  // the chosen row of the stage table
  if (stage < 0 || stage >= static_cast<int32_t>(kStageRowCount)) return;
  const int32_t difficulty = LoadS32(base, kSelectedDifficulty);
  if (difficulty == kCustomDifficulty) return;
  if (Load32(base, kModifierSwitch) != 0) return;
  const int32_t t = StageRowAt(base, static_cast<uint32_t>(stage)).progress;
  const int32_t target = TargetTimeSeconds(base, t, difficulty);
  uint32_t slot = menu_slot(ctx, base);
  if (slot == 0) return;
  slots::RecordStageCompletion.Call(ctx, base, slot, static_cast<uint32_t>(t), static_cast<uint32_t>(difficulty),
                                    static_cast<uint32_t>(mission_seconds(ctx, base)));
  if (mission_seconds(ctx, base) > target) return;
  slot = menu_slot(ctx, base);
  if (slot == 0 || slots::IsModifierAvailable.Call(ctx, base, slot, static_cast<uint32_t>(t)) != 0) return;
  slot = menu_slot(ctx, base);
  if (slot == 0) return;
  slots::UnlockModifier.Call(ctx, base, slot, static_cast<uint32_t>(t));
  Store32(base, kModifierJustUnlocked, 1);
}

const tb::UpperRoutineFill fill_record_mission_result{tb::PlayerControlCallsUp().record_mission_result,
                                                      tb::slots::RecordMissionResult};
