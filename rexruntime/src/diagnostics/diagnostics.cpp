/*
 * Gives the rest of the runtime a view of the running guest: its tick count, its threads, its
 * mapped address ranges, the command processor's counters and the vertical-blank rate. Two
 * settings register themselves during static initialization, and their parse functions store
 * straight into the variables the query functions read. Tick and counter queries go through
 * replaceable callbacks, while address queries combine the fixed image, the live thread stacks and
 * a registered list. Each shared list or callback has its own mutex; the plain numbers and the
 * flag are read and written atomically.
 */
#include "rex/diagnostics.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string>

#include "rex/cvar.h"
#include "rex/memory.h"
#include "rex/thread.h"
#include "../thread/thread_list.h"

namespace rex {
namespace {

std::mutex g_tick_mutex;
std::function<uint64_t()> g_tick_source;

// The rate the program sets at start-up ("guest_timebase_hz").
std::atomic<uint64_t> g_ticks_per_second{chrono::kGuestTicksPerSecond};

uint64_t monotonic_ticks() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // With a rate of 50000000, an uptime of 2.5 s gives 100000000 + 25000000 = 125000000 ticks. The
  // count is scaled from the whole uptime, so a rate changed in mid-run would make it jump, not
  // just run faster.
  const uint64_t rate = g_ticks_per_second.load(std::memory_order_relaxed);
  // Seconds and the fraction apart, so the product stays inside 64 bits.
  return uint64_t(t.tv_sec) * rate + uint64_t(t.tv_nsec) * rate / 1000000000u;
}

cvar::FlagRegistrar g_flag_timebase = [] {
  cvar::FlagEntry e;
  e.name = "guest_timebase_hz";
  e.type = cvar::FlagType::Uint64;
  e.lifecycle = cvar::Lifecycle::kInitOnly;
  e.category = "CPU";
  e.description = "Guest time-base frequency in Hz";
  e.internal = true;  // the program sets it at start-up
  e.parse = [](std::string_view text) {
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be digits: "1000x" leaves end short of the text's end and is refused.
    // The upper bound also keeps the nanosecond product in monotonic_ticks below 10^18. A refused
    // value leaves the old rate in force.
    if (ec != std::errc() || end != text.data() + text.size() || v < 1000 || v > 1000000000) return false;
    g_ticks_per_second.store(v, std::memory_order_relaxed);
    return true;
  };
  e.format = [] { return std::to_string(g_ticks_per_second.load(std::memory_order_relaxed)); };
  e.default_value = std::to_string(chrono::kGuestTicksPerSecond);
  return cvar::FlagRegistrar(std::move(e));
}();

struct RegionList {
  std::mutex mutex;
  std::vector<GuestRegion> regions;
};
// Built on first use and never destroyed, so it can be used from other files' static initializers
// and destructors.
RegionList& region_list() {
  static RegionList* list = new RegionList;
  return *list;
}

std::mutex g_cp_mutex;
std::function<std::optional<CommandProcessorCounters>()> g_cp_source;

std::atomic<bool> g_network_game{false};

double g_vblank_rate_hz = 0.0;
cvar::FlagRegistrar g_flag_vblank_rate = [] {
  cvar::FlagEntry e;
  e.name = "vblank_rate_hz";
  e.type = cvar::FlagType::Double;
  e.category = "GPU";
  e.description = "Guest vertical-blank rate in Hz (0 = 60 Hz)";
  e.internal = true;  // the display watch sets it from the display's refresh
  e.parse = [](std::string_view text) {
    try {
      size_t used = 0;
      const double v = std::stod(std::string(text), &used);
      // Written as !(v >= 0.0) so that NaN is refused too. Empty or out-of-range text makes stod
      // throw, which the catch turns into a refusal.
      if (used != text.size() || !(v >= 0.0) || v > 1000.0) return false;
      std::atomic_ref<double>(g_vblank_rate_hz).store(v, std::memory_order_relaxed);
      return true;
    } catch (...) {
      return false;
    }
  };
  e.format = [] {
    return std::to_string(std::atomic_ref<double>(g_vblank_rate_hz).load(std::memory_order_relaxed));
  };
  e.default_value = "0";
  e.min = 0.0;
  e.max = 1000.0;
  return cvar::FlagRegistrar(std::move(e));
}();

}  // namespace

namespace chrono {
uint64_t QueryGuestTickCount() {
  {
    std::lock_guard lock(g_tick_mutex);
    // The source runs with the mutex held, so it must not query the tick count or replace itself:
    // the mutex is not recursive.
    if (g_tick_source) return g_tick_source();
  }
  return monotonic_ticks();
}
void SetGuestTickSourceForTesting(std::function<uint64_t()> source) {
  std::lock_guard lock(g_tick_mutex);
  g_tick_source = std::move(source);
}
}  // namespace chrono

std::vector<GuestThreadSnapshot> ListGuestThreads() {
  std::vector<GuestThreadSnapshot> out;
  auto& list = detail::thread_list();
  std::lock_guard lock(list.mutex);
  out.reserve(list.states.size());
  for (ThreadState* state : list.states) {
    GuestThreadSnapshot s;
    s.thread_id = state->thread_id();
    s.start_address = state->start_address();
    s.stack_base = state->stack_base();
    s.stack_size = state->stack_size();
    // Copied while the thread runs: each word is of one moment or another.
    std::memcpy(static_cast<void*>(&s.context), &state->context(), sizeof(PPCContext));
    out.push_back(s);
  }
  return out;
}

void RegisterGuestRegion(uint32_t base, uint32_t size) {
  auto& list = region_list();
  std::lock_guard lock(list.mutex);
  // A base is listed at most once: registering it again replaces the size, and a size of 0 just
  // removes it.
  std::erase_if(list.regions, [base](const GuestRegion& r) { return r.base == base; });
  if (size != 0) list.regions.push_back({base, size});
}

void UnregisterGuestRegion(uint32_t base) {
  auto& list = region_list();
  std::lock_guard lock(list.mutex);
  std::erase_if(list.regions, [base](const GuestRegion& r) { return r.base == base; });
}

std::optional<GuestRegion> QueryGuestRegion(uint32_t address) {
  if (address >= kImageBase && address < kImageEnd) return GuestRegion{kImageBase, kImageSize};
  {
    auto& threads = detail::thread_list();
    std::lock_guard lock(threads.mutex);
    for (ThreadState* state : threads.states) {
      if (address >= state->stack_base() && address < state->stack_top())
        return GuestRegion{state->stack_base(), state->stack_size()};
    }
  }
  auto& list = region_list();
  std::lock_guard lock(list.mutex);
  for (const GuestRegion& r : list.regions) {
    if (address >= r.base && address < r.end()) return r;
  }
  return std::nullopt;
}

// Finds the lowest range at or above the address, cut to start there: for a region at 0x1000 of
// size 0x3000, address 0x2000 yields base 0x2000, size 0x2000. Passing the result's end walks on
// to the next range; a caller must stop once that end no longer fits in 32 bits, as a wrapped 0
// starts over.
std::optional<GuestRegion> NextGuestRegion(uint32_t address) {
  std::optional<GuestRegion> best;
  auto consider = [&](GuestRegion r) {
    if (r.size == 0 || r.end() <= address) return;
    if (r.base <= address) r = {address, static_cast<uint32_t>(r.end() - address)};
    if (!best || r.base < best->base) best = r;
  };
  consider({kImageBase, kImageSize});
  {
    auto& threads = detail::thread_list();
    std::lock_guard lock(threads.mutex);
    for (ThreadState* state : threads.states) consider({state->stack_base(), state->stack_size()});
  }
  auto& list = region_list();
  std::lock_guard lock(list.mutex);
  for (const GuestRegion& r : list.regions) consider(r);
  return best;
}

void SetCommandProcessorSource(std::function<std::optional<CommandProcessorCounters>()> source) {
  std::lock_guard lock(g_cp_mutex);
  g_cp_source = std::move(source);
}

std::optional<CommandProcessorCounters> ReadCommandProcessorCounters() {
  std::lock_guard lock(g_cp_mutex);
  if (!g_cp_source) return std::nullopt;
  // Called under the lock, so once SetCommandProcessorSource returns, the previous source is no
  // longer running and what it refers to may go.
  return g_cp_source();
}

// A stored 0 is returned as it is; reading it as 60 Hz is left to the caller.
double VblankRateHz() { return std::atomic_ref<double>(g_vblank_rate_hz).load(std::memory_order_relaxed); }

namespace kernel::xam {
bool TbNetworkGameActive() { return g_network_game.load(std::memory_order_relaxed); }
void SetTbNetworkGameActive(bool active) { g_network_game.store(active, std::memory_order_relaxed); }
}  // namespace kernel::xam

}  // namespace rex
