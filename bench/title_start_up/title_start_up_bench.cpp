// Start-up of the game program on the synthetic game, in this process as the
// program's entry runs it, from the app's initialisation to the first frame
// that shows title screen 1 (the frame that logs the screen). One start-up
// per process: the game's thread runs on afterwards, so the program ends
// without tearing it down.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rex/logging.h"
#include "rex/ui/windowed_app_context.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "tb_app/app_tb_app.h"
#include "tb_hooks/dam_worker.h"

namespace {

constexpr const char* kTitleScreen = "TBPROGRESS stage 90 screen 1";
// Removed by main before it ends: the exit skips every destructor.
tb::test::ScratchFolder* g_scratch = nullptr;

void BM_StartUpToTitleScreen(benchmark::State& state) {
  if (g_scratch) {
    state.SkipWithError("one start-up per process");
    return;
  }
  g_scratch = new tb::test::ScratchFolder;
  const tb::test::ScratchFolder& scratch = *g_scratch;
  const auto resources = scratch / "resources";
  std::filesystem::create_directories(resources / "runtime");
  std::filesystem::create_directories(resources / "assets");
  if (!tb::test::RunProgram({TB_SYNTH_GAME, (resources / "assets").string()})) {
    state.SkipWithError("the synthetic game was not written");
    return;
  }
  // No display and no GPU plugin here.
  scratch.Write("resources/userdata/tb.toml", "tb_debug_no_picture = true\n");
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  static tb::test::ProgramPathOverride program(resources / "runtime" / "Tamberlyn Q88");
  static rex::ui::SDLWindowedAppContext context;
  if (!context.Initialize()) {
    state.SkipWithError("no window context");
    return;
  }
  tb::hooks::EnableFixWorkers();
  static tb::test::LogCapture log;
  static tb::TbApp* app = new tb::TbApp(context, tb::GameImageInfo());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!app->OnInitialize()) {
      state.SkipWithError("the program did not start");
      return;
    }
    if (!tb::test::PumpUntil(context, [] { return log.Contains(kTitleScreen); }, std::chrono::seconds(60))) {
      state.SkipWithError("title screen 1 was never shown");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_StartUpToTitleScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  std::fflush(stderr);
  std::error_code ec;
  if (g_scratch) std::filesystem::remove_all(g_scratch->path(), ec);
  // The game's thread is still running; nothing of it is torn down.
  std::_Exit(0);
}
