// The stall sampler: where the game's main thread spends its time, and
// where it is while no frame is presented.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "rex/memory.h"
#include "tb_hooks/diagnostics_env.h"
#include "tb_hooks/frame_statistics.h"
#include "tb_hooks/watchdog.h"

namespace tb::diag {
namespace {

// Once this many addresses are held, new ones are not counted until the window is cleared; known
// ones still are.
constexpr size_t kHistogramEntries = 256;

struct SamplerState {
  uint32_t samples = 0;
  bool flag = false;
  // Kept once found, so later lookups follow this one thread even if another has the same start
  // address.
  std::optional<uint32_t> main_thread;  // its thread id, once found
  std::vector<std::pair<uint32_t, uint32_t>> histogram;  // lr, count
  int64_t window_start = 0;
  uint32_t frames_seen = 0;
  uint32_t reports = 0;
};
SamplerState g_sampler;

std::optional<rex::PPCContext> main_context(SamplerState& s) {
  const auto& env = Env();
  if (!env.guest_threads) return std::nullopt;
  for (const auto& t : env.guest_threads()) {
    if (s.main_thread ? t.thread_id == *s.main_thread : t.start_address == MainThreadStart()) {
      s.main_thread = t.thread_id;
      return t.context;
    }
  }
  return std::nullopt;
}

void report(const rex::PPCContext& c, double ms) {
  std::string text;
  StackImageWords(c.r1.u32, 6144, 14, 360, text);
  if (auto* log = KernelLog())
    log->info("tb stall sample: no frame for {:.0f} ms; game thread lr={:#x} stack: {}", ms, uint32_t(c.lr), text);
}

}  // namespace

// Never returns. It takes about one sample a millisecond while the setting is on.
void tb_stall_sampler_thread() {
  for (;;) {
    Env().sleep_ms(1.0);
    if (!StallSamplerCycle()) {
      // Idle: look at the setting again about twice a second.
      Env().sleep_ms(500.0);
    }
  }
}

// False means only that the setting is off; a missing main thread or too few frames still gives
// true.
bool StallSamplerCycle() {
  SamplerState& s = g_sampler;
  const auto& env = Env();
  // The setting is read on every 500th sample. While it is off the count does not advance, so each
  // idle cycle reads it again.
  if (s.samples % 500 == 0) {
    const bool was = s.flag;
    s.flag = FlagIsTrue("vblank_timing_log");
    if (!s.flag) return false;
    if (!was) s.samples = 0;
  }
  ++s.samples;
  const auto c = main_context(s);
  if (!c) return true;

  const int64_t now = env.qpc();
  if (s.window_start == 0) s.window_start = now;
  const uint32_t lr = uint32_t(c->lr);
  auto it = std::find_if(s.histogram.begin(), s.histogram.end(), [lr](const auto& e) { return e.first == lr; });
  if (it != s.histogram.end()) {
    ++it->second;
  } else if (s.histogram.size() < kHistogramEntries) {
    s.histogram.emplace_back(lr, 1);
  }
  // Every ten seconds the most frequent addresses are logged and the window starts afresh. Shares
  // are whole percents rounded down: 3 of 8 samples give 37%.
  if (now - s.window_start >= 10 * env.qpc_frequency) {
    std::stable_sort(s.histogram.begin(), s.histogram.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    uint64_t total = 0;
    for (const auto& e : s.histogram) total += e.second;
    std::string text;
    for (size_t i = 0; i < s.histogram.size() && i < 8 && text.size() < 360; ++i) {
      const uint64_t share = total ? uint64_t(s.histogram[i].second) * 100 / total : 0;
      text += fmt::format("{:x}:{}% ", s.histogram[i].first, share);
    }
    if (auto* log = KernelLog()) log->info("tb main thread lr: {}", text);
    s.histogram.clear();
    s.window_start = now;
  }

  const uint32_t frames = g_FrameStampCount.load();
  if (frames < 2) return true;
  if (frames != s.frames_seen) s.reports = 0;
  if (s.reports < 3) {
    // The newest stamp is one behind the count. The mask wraps the index, which needs a slot count
    // that is a power of two.
    const int64_t last = g_FrameStamps[(frames - 1) & (kFrameStampSlots - 1)].load();
    const double ms = double(now - last) * 1000.0 / double(env.qpc_frequency);
    // One gap is reported at most three times, at 28, 53 and 78 ms; a new frame resets this. Gaps
    // above two seconds are not reported.
    if (ms >= 28.0 + 25.0 * s.reports && ms <= 2000.0) {
      report(*c, ms);
      ++s.reports;
    }
  }
  s.frames_seen = frames;
  return true;
}

void ResetStallSamplerForTesting() { g_sampler = {}; }

}  // namespace tb::diag
