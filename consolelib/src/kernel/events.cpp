// The kernel's event objects behind guest handles.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "consolelib/kernel.h"

namespace tb::kernel {
namespace {

// Keeps events in a map from guest handle to shared object, with g_mutex guarding the map and each
// event's own mutex guarding its flag. Set, reset and wait first find the event and then work on
// it without the map's lock, so a waiter does not block other handles. The shared pointer keeps an
// event alive for a thread that is still waiting when its handle is closed.
struct Event {
  bool manual = false;
  bool signalled = false;
  std::mutex mutex;
  std::condition_variable changed;
};

// Above the file handles' range, so a handle names one kind of object.
constexpr uint32_t kFirstHandle = 0xA0000000u, kLastHandle = 0xAFFFFFFCu;

std::mutex g_mutex;
std::map<uint32_t, std::shared_ptr<Event>> g_events;
uint32_t g_next = kFirstHandle;

std::shared_ptr<Event> find(uint32_t handle) {
  std::lock_guard lock(g_mutex);
  auto it = g_events.find(handle);
  return it == g_events.end() ? nullptr : it->second;
}

}  // namespace

uint32_t CreateEvent(bool manual_reset, bool initially_signalled) {
  auto event = std::make_shared<Event>();
  event->manual = manual_reset;
  event->signalled = initially_signalled;
  std::lock_guard lock(g_mutex);
  // Handles are handed out in turn, so a stale handle rarely names a new event.
  for (;;) {
    const uint32_t h = g_next;
    g_next = g_next >= kLastHandle ? kFirstHandle : g_next + 4;
    // emplace refuses a handle still in use, and the loop then tries the next.
    if (g_events.emplace(h, event).second) return h;
  }
}

bool SetEvent(uint32_t handle) {
  auto e = find(handle);
  if (!e) return false;
  {
    std::lock_guard lock(e->mutex);
    e->signalled = true;
  }
  e->changed.notify_all();
  return true;
}

bool ResetEvent(uint32_t handle) {
  auto e = find(handle);
  if (!e) return false;
  std::lock_guard lock(e->mutex);
  e->signalled = false;
  return true;
}

bool WaitEvent(uint32_t handle, uint32_t timeout_ms) {
  auto e = find(handle);
  if (!e) return false;
  std::unique_lock lock(e->mutex);
  // The flag is tested before sleeping, so a timeout of 0 just polls.
  if (!e->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return e->signalled; })) return false;
  // An automatic event is used up under the lock: all waiters wake, but one goes on per set.
  if (!e->manual) e->signalled = false;
  return true;
}

bool CloseEvent(uint32_t handle) {
  std::lock_guard lock(g_mutex);
  // Closing does not wake waiters; they go on until their timeout.
  return g_events.erase(handle) != 0;
}

size_t OpenEventCount() {
  std::lock_guard lock(g_mutex);
  return g_events.size();
}

}  // namespace tb::kernel

TB_GUEST_FUNCTION(SystemEventCreate) {
  ctx.r3.u64 = tb::kernel::CreateEvent(ctx.r4.u32 != 0, ctx.r5.u32 != 0);
}
