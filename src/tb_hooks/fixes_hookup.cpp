// The fixes' share of the frame tick and of the app's start-up.
#include "game_hooks/game_hooks.h"
#include "tb_hit_fixes/draw_fixes.h"
#include "tb_hit_fixes/hit_fixes.h"
#include "tb_hooks/door_blocks.h"
#include "tb_hooks/model_fixes.h"
#include "tb_hooks/texture_swaps.h"
#include "tb_hooks/watch_knob.h"
#include "tb_portraits/portraits.h"
#include "tb_hooks/dam_worker.h"
#include "tb_hooks/data_fixes.h"
#include "tb_hooks/host_tick.h"
#include "tb_hooks/unlock_all.h"

namespace tb::hooks {
namespace {

// Other parts may fill the same steps: theirs run after these.
void chain(HostTickSteps::Step& step, HostTickSteps::Step mine) {
  step = [mine = std::move(mine), theirs = step](rex::PPCContext& ctx, uint8_t* base) {
    mine(ctx, base);
    if (theirs) theirs(ctx, base);
  };
}

const bool g_filled = [] {
  auto& steps = TickSteps();
  chain(steps.first_frame_fixes, [](rex::PPCContext&, uint8_t* base) { FirstFrameFixes(base); });
  chain(steps.stage_fixes, StageFixesTick);
  chain(steps.frame_ticks, [](rex::PPCContext&, uint8_t* base) { UnlockAllTick(base); });
  return true;
}();

}  // namespace

void EnableFixWorkers() {
  chain(TickSteps().start_workers, [](rex::PPCContext&, uint8_t* base) { StartDamWorker(base); });
}

void ResetDebugMenuKeyForTesting();

void ResetFixesForTesting() {
  ResetDataFixesForTesting();
  ResetDoorBlocksForTesting();
  ResetDamWorkerForTesting();
  ResetUnlockAllForTesting();
  ResetModelFixesForTesting();
  ResetDebugMenuKeyForTesting();
  ResetMusicForTesting();
  hits::ResetHitFixesForTesting();
  hits::ResetDrawFixesForTesting();
  ResetTextureSwapsForTesting();
  ResetWatchKnobForTesting();
  ResetPortraitsForTesting();
}

}  // namespace tb::hooks
