// The stage table's rows by stage and by progress index.
#include "game_setup/game_setup.h"

using namespace tb;

TB_GUEST_FUNCTION(ProgressIndexForStage) {
  // Every row is compared: the in-use terminator is not looked at here.
  for (uint32_t row = 0; row < kStageRowCount; ++row)
    if (StageRowAt(base, row).stage == ctx.r3.s32) {
      ctx.r3.s64 = StageRowAt(base, row).progress;
      return;
    }
  ctx.r3.s64 = -1;
}

TB_GUEST_FUNCTION(StageRowForProgressIndex) {
  for (uint32_t row = 0; row < kStageRowCount && StageRowAt(base, row).in_use != 0; ++row)
    if (StageRowAt(base, row).progress == ctx.r3.s32) {
      ctx.r3.u64 = row;
      return;
    }
  ctx.r3.s64 = -1;
}
