/*
 * Answers tick counts per guest memory base: a scripted value stands still until it is replaced or
 * released, and a base without one gets the running guest clock, which is queried outside the
 * lock.
 */
#include "consolelib/time_base.h"

#include <map>
#include <mutex>

#include "rex/diagnostics.h"

namespace tb::console {
namespace {

std::mutex g_lock;
std::map<const uint8_t*, uint64_t> g_scripted;

}  // namespace

uint64_t TimeBaseTicks(const uint8_t* base) {
  {
    std::lock_guard lock(g_lock);
    auto it = g_scripted.find(base);
    if (it != g_scripted.end()) return it->second;
  }
  return rex::chrono::QueryGuestTickCount();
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
