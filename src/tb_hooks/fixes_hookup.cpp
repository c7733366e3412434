// The fixes' share of the frame tick and of the app's start-up.
#include "game_hooks/game_hooks.h"
#include "tb_app/app_services.h"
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

// Runs during static initialisation, so the steps are in the tick's lists without any call from
// the program. The lambdas only drop the context argument their targets don't take.
const bool g_filled = [] {
  auto& steps = TickSteps();
  AppendStep(steps.first_frame_fixes, [](rex::PPCContext&, uint8_t* base) { FirstFrameFixes(base); });
  AppendStep(steps.stage_fixes, StageFixesTick);
  AppendStep(steps.unlock_all, [](rex::PPCContext&, uint8_t* base) { UnlockAllTick(base); });
  return true;
}();

}  // namespace

// Unlike the steps above, the worker needs this explicit call. The start step and the stop service
// are set together, so a worker started by the tick can also be stopped.
void EnableFixWorkers() {
  AppendStep(TickSteps().start_workers, [](rex::PPCContext&, uint8_t* base) { StartDamWorker(base); });
  Services().stop_workers = StopDamWorker;
}

void ResetDebugMenuKeyForTesting();

// Among other state, this drops injected door references, so the next use reads the files again.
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
