// The updates of the pages after a mission: the status page (13) and the
// debrief (14) with its target-time bookkeeping and the way on.
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "game_pads/pads.h"
#include "player_control/player_control.h"

using namespace tb;
using namespace tb::fe;
using namespace tb::menu;

namespace {

constexpr uint32_t kDebriefParts[] = {0, 1, 3, 6};
// Both are compared with a row's progress value, not with its row number or stage.
constexpr int32_t kStageBeforeLast = 17, kFirstBonusStage = 18;

bool debrief_pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  return slots::PadButtonPressed.Call(ctx, base, Load32(base, kMenuPadWord), mask) != 0;
}

// The row is written even when the result is false, so a caller may use it as an index only after
// a true result.
bool chosen_row(const uint8_t* base, int32_t& row) {
  row = LoadS32(base, kSelectedStageRow);
  return row >= 0 && row < static_cast<int32_t>(kStageRowCount);
}

int32_t chosen_progress(uint8_t* base) {
  int32_t row = 0;
  return chosen_row(base, row) ? StageRowAt(base, static_cast<uint32_t>(row)).progress : -1;
}

// Hover, buttons, the menu model and the stick: the steps both pages share.
void after_mission_input(PPCContext& ctx, uint8_t* base) {
  // One test decides both highlights, so exactly one prompt is lit, and a select press confirms or
  // goes back accordingly. The back button goes back wherever the cursor is.
  const bool back_area = slots::CursorOnBackRegion.Call(ctx, base) != 0;
  Store32(base, kPointerOnPrompt2, back_area ? 0 : 1);
  Store32(base, kBackHighlight, back_area ? 1 : 0);
  if (debrief_pressed(ctx, base, kSelectButtons)) {
    Store32(base, back_area ? kMenuBackChosen : kMenuConfirmed, 1);
    Sound(ctx, base, kMenuSound, 0);
  } else if (debrief_pressed(ctx, base, kBackButton)) {
    Store32(base, kMenuBackChosen, 1);
    Sound(ctx, base, kMenuSound, 0);
  }
  const uint32_t model = Load32(base, kFrontEndModel);
  slots::ResetModelNodesOfKind18.Call(ctx, base, model);
  for (uint32_t part : kDebriefParts) SetNodeState(ctx, base, model, part, 1);
  slots::MenuStickInput.Call(ctx, base, 0u);
}

// Back to the stage list with its cursor on the mission just played.
void back_to_grid(PPCContext& ctx, uint8_t* base) {
  Store32(base, kBackSteps, 1);
  Store32(base, kBackFallbackScreen, 8);
  // Outside the stage table the progress is -1, and the grid is then left where it was.
  const int32_t progress = chosen_progress(base);
  if (progress >= 0) slots::MenuGridEntry.Call(ctx, base, static_cast<int32_t>(progress));
}

void to_briefing(uint8_t* base) {
  Store32(base, kBackSteps, 1);
  Store32(base, kBackFallbackScreen, 0);
  Store32(base, kRequestedScreen, 11);
}

bool mission_won(PPCContext& ctx, uint8_t* base) {
  return slots::StageObjectivesAllComplete.Call(ctx, base) == 1;
}


// A win that missed the stage's target, with its modifier still locked, is
// remembered so that playing it again returns to its briefing.
void target_bookkeeping(PPCContext& ctx, uint8_t* base) {
  const int32_t difficulty = LoadS32(base, kSelectedDifficulty);
  // Above difficulty 2, or with the modifier switch on, targets do not count, and both remembered
  // rows are cleared.
  if (difficulty > 2 || Load32(base, kModifierSwitch) != 0) {
    Store32(base, kReplayStageRow, static_cast<uint32_t>(-1));
    Store32(base, kUnlockNoticeRow, static_cast<uint32_t>(-1));
    return;
  }
  const int32_t missed = LoadS32(base, kUnlockNoticeRow);
  // After a quit, a remembered row directly before the chosen one is kept: row 4 stays remembered
  // while row 5 is selected.
  if (Load32(base, kQuitToFrontEnd) != 0 && missed >= 0 && missed == LoadS32(base, kSelectedStageRow) - 1) return;
  // Cleared before the tests below, so a mission not won, a stage without a positive target time
  // or a modifier already available leaves no row remembered.
  Store32(base, kUnlockNoticeRow, static_cast<uint32_t>(-1));
  const int32_t t = chosen_progress(base);
  if (!mission_won(ctx, base) || TargetTimeSeconds(base, t, difficulty) <= 0) return;
  const uint32_t slot = slots::MenuPlayerSlot.Call(ctx, base);
  if (slot != 0 && slots::IsModifierAvailable.Call(ctx, base, slot, static_cast<uint32_t>(t)) == 0)
    Store32(base, kUnlockNoticeRow, Load32(base, kSelectedStageRow));
}

void debrief_continue(PPCContext& ctx, uint8_t* base) {
  int32_t row = 0;
  // All four conditions are needed to move on. If one fails, the chosen row stays as it is and the
  // same mission's briefing opens again.
  if (mission_won(ctx, base) && Load32(base, kModifierSwitch) == 0 &&
      LoadS32(base, kReplayStageRow) != LoadS32(base, kSelectedStageRow) && chosen_row(base, row)) {
    const int32_t v = StageRowAt(base, static_cast<uint32_t>(row)).progress;
    // This mission leads straight into the last stage: the run screen is jumped to without a
    // briefing, and the chosen row is not moved.
    if (v == kStageBeforeLast) {
      Store32(base, fe::kGameStartFlag, 1);
      Store32(base, kJumpScreen, static_cast<uint32_t>(kMissionRunScreen));
      Store32(base, kSelectedStage, static_cast<uint32_t>(kLastStage));
      return;
    }
    if (v >= kFirstBonusStage) {
      back_to_grid(ctx, base);
      return;
    }
    // Named rows with a negative stage are passed over, and a row without a name ends the list. If
    // row 5 was won and row 6 has a name but stage -1, row 7 is tried next.
    uint32_t next = static_cast<uint32_t>(row) + 1;
    while (next < kStageRowCount && StageRowAt(base, next).name_id != 0 && StageRowAt(base, next).stage < 0) ++next;
    // Row and stage are moved together so that they keep naming the same mission. With no further
    // mission, both stay and the current briefing is shown.
    if (next < kStageRowCount && StageRowAt(base, next).name_id != 0) {
      Store32(base, kSelectedStageRow, next);
      Store32(base, kSelectedStage, static_cast<uint32_t>(static_cast<int32_t>(StageRowAt(base, next).stage)));
    }
  }
  to_briefing(base);
}

}  // namespace

// Confirming leads on to the debrief, screen 14; going back returns to the stage list.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen13Update) {
  after_mission_input(ctx, base);
  if (Load32(base, kMenuConfirmed) != 0) {
    Store32(base, kBackSteps, 1);
    Store32(base, kBackFallbackScreen, 0);
    Store32(base, kRequestedScreen, 14);
  } else if (Load32(base, kMenuBackChosen) != 0) {
    back_to_grid(ctx, base);
  }
}

// The bookkeeping must come before the input, because continuing may move the chosen row on to the
// next mission, and the target has to be judged for the one just played.
TB_GUEST_SIGNED_FUNCTION(MissionDebriefUpdate) {
  target_bookkeeping(ctx, base);
  after_mission_input(ctx, base);
  if (Load32(base, kMenuConfirmed) != 0) debrief_continue(ctx, base);
  else if (Load32(base, kMenuBackChosen) != 0) back_to_grid(ctx, base);
}
