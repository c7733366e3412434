/*
 * Watches the game's current stage once a frame and gives freed memory back to the system some
 * time after a stage returns to the front end. Static initialisation adds StageEndMemoryStep to
 * the frame ticks; it starts a countdown on the change and trims when that runs out.
 */
#include "tb_hooks/stage_end_memory.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "rex/logging.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/host_tick.h"

namespace tb::hooks {
namespace {

int32_t g_stage = -1;  // the stage of the frame before
int32_t g_due = 0;     // frames until the memory goes back, 0 when nothing is due
std::function<void()> g_trim;

// Reads the second field, resident pages: 2500 pages of 4096 bytes are 10000 kB. Gives -1 when the
// file cannot be read.
int64_t resident_kb() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  const bool read = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
  std::fclose(f);
  return read ? static_cast<int64_t>(resident) * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

void trim() {
  if (g_trim) {
    g_trim();
    return;
  }
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

const bool g_filled = [] {
  AppendStep(TickSteps().frame_ticks, [](rex::PPCContext&, uint8_t* base) { StageEndMemoryStep(base); });
  return true;
}();

}  // namespace

void StageEndMemoryStep(const uint8_t* base) {
  const int32_t stage = LoadS32(base, kCurrentStage);
  if (stage != g_stage) {
    if (stage == kFrontEndStage && g_stage >= 0) g_due = kStageEndTrimFrames;
    g_stage = stage;
  }
  // The frame of the change already counts, so the trim falls on the 120th. A countdown that ends
  // in another stage is dropped.
  if (g_due == 0 || --g_due > 0 || stage != kFrontEndStage) return;
  const int64_t before = resident_kb();
  trim();
  const int64_t after = resident_kb();
  rex::GetLogger("krnl")->info("TBMEMORY a stage ended: {} kB resident, {} kB given back", after, before - after);
}

void SetMemoryTrimForTesting(std::function<void()> trim) { g_trim = std::move(trim); }

void ResetStageEndMemoryForTesting() {
  g_stage = -1;
  g_due = 0;
  g_trim = nullptr;
}

}  // namespace tb::hooks
