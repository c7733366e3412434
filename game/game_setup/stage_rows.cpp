// The stage table's rows by stage and by progress index.
#include "game_setup/game_setup.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(ProgressIndexForStage, int32_t stage) {
  // Every row is compared: the name that ends the list is not looked at here.
  for (uint32_t row = 0; row < kStageRowCount; ++row)
    if (StageRowAt(base, row).stage == stage) return StageRowAt(base, row).progress.get();
  return -1;
}

TB_GUEST_SIGNED_FUNCTION(StageRowForProgressIndex, int32_t progress) {
  for (uint32_t row = 0; row < kStageRowCount && StageRowAt(base, row).name_id != 0; ++row)
    if (StageRowAt(base, row).progress == progress) return static_cast<int32_t>(row);
  return -1;
}
