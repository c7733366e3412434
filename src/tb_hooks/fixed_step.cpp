// tb_debug_fixed_step: the game's own fixed-step byte held set, so every
// game pass advances one tick however long its frame took. A scripted run
// on a slow renderer (lavapipe) then moves and turns by the frames of its
// script, as it does at full speed. Off, the byte is left as the game has it.
#include "game_main/game_main.h"  // kFixedStepByte
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/host_tick.h"

namespace tb::hooks {
namespace {

const bool g_fixed_step_filled = [] {
  AppendStep(TickSteps().frame_ticks, [](rex::PPCContext&, uint8_t* base) {
    if (Settings().debug_fixed_step) Store8(base, game_main::kFixedStepByte, 1);
  });
  return true;
}();

}  // namespace
}  // namespace tb::hooks
