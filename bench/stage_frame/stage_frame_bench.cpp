// The game program's frame on the synthetic stage, in this process as the
// program's entry runs it: the native renderer on the installed Vulkan
// driver (lavapipe here) in a window of a virtual display, the test input
// script walking the menus into the stage. Once the stage has run its
// warm-up frames, each frame's phases are timed where the game's main pass
// calls them: the logic (the frame update runner), the draw submission (the
// frame's drawing) and the frame end (present, including its waits); the GPU
// time per frame comes from the renderer's own timestamp line. The frame
// time (one frame end to the next) is held against the 16.7 ms of one frame
// at 60 Hz; the frame end's waits for the GPU and the pacing count in it. One run per
// process: the game's thread runs on afterwards, so the program ends
// without tearing it down.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "game_main/game_main.h"
#include "game_frame/render_frame.h"
#include "rex/function_table.h"
#include "rex/ui/windowed_app_context.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "support/synthetic_stage.h"
#include "support/virtual_display.h"
#include "tb_app/app_tb_app.h"
#include "tb_hooks/dam_worker.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kBudgetMs = 1000.0 / 60.0;
// TB_STAGE_BENCH_FRAMES measures that many frames after as many warm-up
// ones (up to 120), as the test command's short run does.
int frames_from_environment(int fallback) {
  const char* text = std::getenv("TB_STAGE_BENCH_FRAMES");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}
const int kMeasuredFrames = frames_from_environment(600);
const int kWarmUpFrames = std::min(120, kMeasuredFrames);

// Removed by main before it ends: the exit skips every destructor.
tb::test::ScratchFolder* g_scratch = nullptr;
tb::test::VirtualDisplay* g_display = nullptr;

enum Phase { kLogic, kDraw, kPresent, kPhases };

// One frame's phases, in ms; written by the game's thread.
struct Frames {
  std::mutex mutex;
  bool on_stage = false;
  int skip = kWarmUpFrames;
  double current[kPhases] = {};
  std::vector<std::array<double, kPhases>> done;
  std::vector<double> intervals;
  Clock::time_point last_end{};
  // The process's CPU time at the first and last measured frame end.
  double cpu_start_ms = 0, cpu_end_ms = 0;
};
Frames g_frames;

// Every thread's CPU time, the software driver's raster threads included: a
// figure the machine's other load inflates far less than the frame's time.
double process_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The slot's own function, timed into its phase; the frame end closes the frame.
void time_phase(rex::GuestFunctionSlot& slot, Phase phase) {
  rex::PPCFunc* own = slot.resolved();
  rex::SetDouble(slot, [own, phase](rex::PPCContext& ctx, uint8_t* base) {
    const auto start = Clock::now();
    own(ctx, base);
    const double ms = ms_since(start);
    std::lock_guard lock(g_frames.mutex);
    if (!g_frames.on_stage) return;
    g_frames.current[phase] += ms;
    if (phase != kPresent) return;
    const auto now = Clock::now();
    if (g_frames.skip > 0) {
      if (--g_frames.skip == 0) g_frames.cpu_start_ms = process_cpu_ms();
    } else if (static_cast<int>(g_frames.done.size()) < kMeasuredFrames) {
      g_frames.done.push_back({g_frames.current[kLogic], g_frames.current[kDraw], g_frames.current[kPresent]});
      g_frames.intervals.push_back(std::chrono::duration<double, std::milli>(now - g_frames.last_end).count());
      if (static_cast<int>(g_frames.done.size()) == kMeasuredFrames) g_frames.cpu_end_ms = process_cpu_ms();
    }
    g_frames.last_end = now;
    std::fill(std::begin(g_frames.current), std::end(g_frames.current), 0.0);
  });
}

double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// The last "gpu time per frame" figure logged since line `from`; negative when none.
double gpu_ms_since(const tb::test::LogCapture& log, size_t from) {
  static const std::regex line("gpu time per frame: ([0-9.]+) ms");
  const auto lines = log.lines();
  double ms = -1;
  std::smatch m;
  for (size_t i = from; i < lines.size(); ++i)
    if (std::regex_search(lines[i], m, line)) ms = std::stod(m[1]);
  return ms;
}

void BM_StageFrame(benchmark::State& state) {
  if (g_scratch) {
    state.SkipWithError("one run per process");
    return;
  }
  g_display = new tb::test::VirtualDisplay;
  if (g_display->display().empty()) {
    state.SkipWithError("no virtual display (Xvfb) could be started");
    return;
  }
  setenv("DISPLAY", g_display->display().c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  g_scratch = new tb::test::ScratchFolder;
  const tb::test::ScratchFolder& scratch = *g_scratch;
  const auto resources = scratch / "resources";
  std::filesystem::create_directories(resources / "runtime");
  std::filesystem::create_directories(resources / "assets");
  std::error_code copied;
  std::filesystem::copy_file(TB_DXCOMPILER, resources / "runtime" / std::filesystem::path(TB_DXCOMPILER).filename(),
                             copied);
  if (copied || !tb::test::RunProgram({TB_SYNTH_GAME, (resources / "assets").string()})) {
    state.SkipWithError("the synthetic game was not installed");
    return;
  }
  const auto script = scratch / "script.txt";
  std::filesystem::copy_file(TB_STAGE_SCRIPT, script, copied);
  // Extra settings lines for a look inside one run (a profiled frame, another sample count).
  // The script waits on the state lines for each screen.
  const char* extra = std::getenv("TB_STAGE_BENCH_SETTINGS");
  scratch.Write("resources/userdata/tb.toml", "tb_debug_input_file = \"" + script.string() +
                                                  "\"\ntb_debug_state_frames = 10\n" +
                                                  (extra ? std::string(extra) + "\n" : std::string()));

  static tb::test::ProgramPathOverride program(resources / "runtime" / "Tamberlyn Q88");
  static rex::ui::SDLWindowedAppContext context;
  if (!context.Initialize()) {
    state.SkipWithError("no window context");
    return;
  }
  tb::hooks::EnableFixWorkers();
  time_phase(tb::slots::FrameUpdateRunner, kLogic);
  time_phase(tb::slots::RenderFrame, kDraw);
  time_phase(tb::slots::PresentStep, kPresent);
  static tb::test::LogCapture log;
  static tb::TbApp* app = new tb::TbApp(context, tb::GameImageInfo());
  const std::string on_stage = "TBPROGRESS stage " + std::to_string(tb::test::kSyntheticStage) + " screen";
  for (auto _ : state) {
    if (!app->OnInitialize()) {
      state.SkipWithError("the program did not start");
      return;
    }
    if (!tb::test::PumpUntil(context, [&] { return log.Contains(on_stage); }, std::chrono::seconds(180))) {
      state.SkipWithError("the synthetic stage never started");
      return;
    }
    const size_t stage_lines = log.lines().size();
    {
      std::lock_guard lock(g_frames.mutex);
      g_frames.on_stage = true;
      g_frames.last_end = Clock::now();
    }
    auto measured = [] {
      std::lock_guard lock(g_frames.mutex);
      return static_cast<int>(g_frames.done.size()) >= kMeasuredFrames;
    };
    if (!tb::test::PumpUntil(context, measured, std::chrono::seconds(180))) {
      state.SkipWithError("the stage stopped before its frames were measured");
      return;
    }
    // The renderer's timestamps come in windows of frames: wait for one
    // (a short run may end before its first), on a device that has them.
    const bool timed = !log.Contains("no GPU time per frame");
    if (timed && kMeasuredFrames >= 600)
      tb::test::PumpUntil(context, [&] { return gpu_ms_since(log, stage_lines) >= 0; }, std::chrono::seconds(30));

    std::lock_guard lock(g_frames.mutex);
    std::vector<double> busy;
    double sum[kPhases] = {}, max[kPhases] = {};
    for (const auto& f : g_frames.done) {
      busy.push_back(f[kLogic] + f[kDraw] + f[kPresent]);
      for (int p = 0; p < kPhases; ++p) {
        sum[p] += f[p];
        max[p] = std::max(max[p], f[p]);
      }
    }
    const double n = static_cast<double>(busy.size());
    double busy_sum = 0;
    for (double b : busy) busy_sum += b;
    const auto& intervals = g_frames.intervals;
    const auto over = std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > kBudgetMs; });
    double interval_sum = 0;
    for (double ms : intervals) interval_sum += ms;
    state.SetIterationTime(interval_sum / static_cast<double>(intervals.size()) / 1000.0);
    state.counters["work_ms"] = busy_sum / n;
    state.counters["logic_ms"] = sum[kLogic] / n;
    state.counters["draw_ms"] = sum[kDraw] / n;
    state.counters["present_ms"] = sum[kPresent] / n;
    state.counters["logic_max_ms"] = max[kLogic];
    state.counters["draw_max_ms"] = max[kDraw];
    state.counters["present_max_ms"] = max[kPresent];
    state.counters["work_p99_ms"] = percentile(busy, 0.99);
    state.counters["frame_p50_ms"] = percentile(intervals, 0.5);
    state.counters["frame_p99_ms"] = percentile(intervals, 0.99);
    state.counters["over_budget"] = static_cast<double>(over);
    state.counters["budget_ms"] = kBudgetMs;
    const double cpu = (g_frames.cpu_end_ms - g_frames.cpu_start_ms) / n;
    state.counters["cpu_ms"] = cpu;
    const double gpu = gpu_ms_since(log, stage_lines);
    if (gpu >= 0) state.counters["gpu_ms"] = gpu;
    std::printf("stage frame: %d frames, frame time p50 %.2f ms p99 %.2f ms (budget %.1f ms, %ld over); work "
                "p50 %.2f ms: logic %.2f, draw %.2f, present %.2f ms; GPU %s ms; CPU time %.2f ms a frame\n",
                static_cast<int>(busy.size()), percentile(intervals, 0.5), percentile(intervals, 0.99), kBudgetMs,
                static_cast<long>(over), percentile(busy, 0.5), sum[kLogic] / n, sum[kDraw] / n, sum[kPresent] / n,
                gpu >= 0 ? std::to_string(gpu).c_str() : "(no timestamp line)", cpu);
  }
}
BENCHMARK(BM_StageFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  std::fflush(stderr);
  std::error_code ec;
  if (g_scratch) std::filesystem::remove_all(g_scratch->path(), ec);
  delete g_display;  // the server goes; the program's window with it
  // The game's thread is still running; nothing of it is torn down.
  std::_Exit(0);
}
