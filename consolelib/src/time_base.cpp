#include "consolelib/time_base.h"

#include <time.h>

#include <map>
#include <mutex>

namespace tb::console {
namespace {

std::mutex g_lock;
std::map<const uint8_t*, uint64_t> g_scripted;

uint64_t monotonic_ticks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const unsigned __int128 ns = static_cast<unsigned __int128>(now.tv_sec) * 1000000000u + now.tv_nsec;
  return static_cast<uint64_t>(ns * kTicksPerPeriod / (kPeriodMicroseconds * 1000));
}

}  // namespace

uint64_t TimeBaseTicks(const uint8_t* base) {
  {
    std::lock_guard lock(g_lock);
    auto it = g_scripted.find(base);
    if (it != g_scripted.end()) return it->second;
  }
  return monotonic_ticks();
}

void ScriptTimeBase(const uint8_t* base, uint64_t ticks) {
  std::lock_guard lock(g_lock);
  g_scripted[base] = ticks;
}

void ReleaseTimeBase(const uint8_t* base) {
  std::lock_guard lock(g_lock);
  g_scripted.erase(base);
}

}  // namespace tb::console
