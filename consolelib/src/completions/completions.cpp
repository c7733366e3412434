// Per-thread completion queues and the alertable sleep that drains them.
#include "consolelib/completions.h"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace tb::completions {
namespace {

// Queue appends a guest routine and its three arguments to the calling thread's own queue, and
// RunQueued calls them in order on that same thread. SystemSleepEx drains the queue before and
// after its wait.
struct Completion {
  uint32_t routine, a1, a2, a3;
};

std::mutex g_mutex;
std::map<std::thread::id, std::deque<Completion>> g_queues;

bool take(Completion& c) {
  std::lock_guard lock(g_mutex);
  auto it = g_queues.find(std::this_thread::get_id());
  if (it == g_queues.end() || it->second.empty()) return false;
  c = it->second.front();
  it->second.pop_front();
  return true;
}

}  // namespace

void Queue(uint32_t routine, uint32_t a1, uint32_t a2, uint32_t a3) {
  std::lock_guard lock(g_mutex);
  g_queues[std::this_thread::get_id()].push_back({routine, a1, a2, a3});
}

size_t RunQueued(rex::PPCContext& ctx, uint8_t* base) {
  size_t ran = 0;
  Completion c;
  // take releases the mutex before the routine runs, so a routine may call Queue itself; what it
  // adds runs in this same loop and is counted.
  while (take(c)) {
    ctx.r3.u64 = c.a1;
    ctx.r4.u64 = c.a2;
    ctx.r5.u64 = c.a3;
    rex::CallIndirect(ctx, base, c.routine);
    ++ran;
  }
  return ran;
}

size_t PendingOnThisThread() {
  std::lock_guard lock(g_mutex);
  // Uses find so that asking adds no empty queue to the map.
  auto it = g_queues.find(std::this_thread::get_id());
  return it == g_queues.end() ? 0 : it->second.size();
}

// Drops the queues of all threads, not just the caller's.
void Reset() {
  std::lock_guard lock(g_mutex);
  g_queues.clear();
}

}  // namespace tb::completions

TB_GUEST_FUNCTION(SystemSleepEx) {
  // Both arguments are copied out first, because RunQueued overwrites r3 to r5.
  const uint32_t ms = ctx.r3.u32;
  const bool alertable = ctx.r4.u32 != 0;
  // Completions already queued end the wait at once.
  if (alertable && tb::completions::RunQueued(ctx, base) > 0) {
    ctx.r3.u64 = 0xC0;
    return;
  }
  // Neither 0 nor 0xFFFFFFFF blocks.
  if (ms != 0 && ms != 0xFFFFFFFFu) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  ctx.r3.u64 = alertable && tb::completions::RunQueued(ctx, base) > 0 ? 0xC0 : 0;
}
