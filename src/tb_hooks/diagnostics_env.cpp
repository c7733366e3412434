/*
 * Gathers what the diagnostics need from the system, the display, the settings and guest memory
 * into one table of replaceable functions. The helpers at the end reach flags and guest memory
 * through that table, so a test can swap it and steer them. They answer false when a function they
 * need is empty or the address is not mapped.
 */
#include "tb_hooks/diagnostics_env.h"

#include <SDL2/SDL.h>
#include <fmt/format.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "consolelib/system_heap.h"
#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "tb_app/settings_hooks.h"
#include "tb_native_gpu/core/native_host.h"

namespace tb::diag {
namespace {

DiagnosticsEnv& env_storage() {
  // Never freed, so detached threads can still use the table while the program's static objects
  // are destroyed.
  static DiagnosticsEnv* env = new DiagnosticsEnv(DefaultEnv());
  return *env;
}

int64_t monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

DiagnosticsEnv DefaultEnv() {
  DiagnosticsEnv e;
  e.qpc = monotonic_ns;
  // The clock counts nanoseconds, so the two must change together: a difference of 5000000 is 5
  // ms.
  e.qpc_frequency = 1000000000;
  e.sleep_ms = [](double ms) { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms)); };
  e.yield = [] { std::this_thread::yield(); };
  // Answers false when a signal cuts the sleep short, and the rest is not slept.
  e.sleep_half_ms = [] {
    const timespec half{0, 500000};
    return clock_nanosleep(CLOCK_MONOTONIC, 0, &half, nullptr) == 0;
  };
  e.guest_ticks = [] { return rex::chrono::QueryGuestTickCount(); };
  e.get_flag = [](std::string_view name) { return rex::cvar::GetFlagByName(name); };
  e.set_flag = [](std::string_view name, std::string_view text) { return rex::cvar::SetFlagByName(name, text); };
  // A rate of 0 means unknown, so callers must not divide by it unchecked.
  e.monitor_refresh_rate = [] {
    // The display of the window that has the keyboard, else the first one.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0.0;
    SDL_Window* window = SDL_GetKeyboardFocus();
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0.0;
    return double(mode.refresh_rate);
  };
  e.match_display_refresh = [] { return tb::settings::tb_match_display_refresh(); };
  e.read_gpu_clocks = []() -> std::optional<GpuClocks> { return std::nullopt; };
  e.network_game_active = [] { return rex::kernel::xam::TbNetworkGameActive(); };
  e.native_renderer_active = [] {
    auto& active = tb::native::Host().renderer_active;
    // The function may not be installed, and calling an empty one would throw.
    return active && active();
  };
  e.command_processor = [] { return rex::ReadCommandProcessorCounters(); };
  e.guest_threads = [] { return rex::ListGuestThreads(); };
  e.foreground_is_ours = [] { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetKeyboardFocus() != nullptr; };
  e.guest_base = [] { return rex::CurrentGuestBase(); };
  e.region = [](uint32_t address) -> std::optional<rex::GuestRegion> {
    if (auto region = rex::QueryGuestRegion(address)) return region;
    // The system heap's range, up to what it has handed out so far.
    uint8_t* base = rex::CurrentGuestBase();
    if (!base || address < sysheap::kRangeBase) return std::nullopt;
    const uint32_t high_water = sysheap::RangeHighWater(base);
    if (address >= high_water) return std::nullopt;
    // This region grows with the heap, so its end holds just for the moment of the call.
    return rex::GuestRegion{sysheap::kRangeBase, high_water - sysheap::kRangeBase};
  };
  e.start_thread = [](std::function<void()> body) {
    try {
      // Nobody can join the detached thread, so the body must own or outlive what it uses. An
      // exception that leaves the body ends the program.
      std::thread(std::move(body)).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  };
  return e;
}

DiagnosticsEnv& Env() { return env_storage(); }
// Replaces the table in place under references that Env() has given out, so no other thread may be
// using it.
void SetEnvForTesting(DiagnosticsEnv env) { env_storage() = std::move(env); }

// Null when the info level is off, which lets callers skip building their text. They must test for
// it.
spdlog::logger* KernelLog() {
  static const bool registered = [] {
    rex::RegisterLogCategory("krnl");
    return true;
  }();
  (void)registered;
  spdlog::logger* log = rex::GetLoggerRaw("krnl");
  if (!log || !log->should_log(spdlog::level::info)) return nullptr;
  return log;
}

bool FlagIsTrue(std::string_view name) {
  const auto& get = Env().get_flag;
  if (!get) return false;
  const auto text = get(name);
  // Only the exact text counts: "1" or "True" gives false.
  return text && *text == "true";
}

bool ReadGuestWord(uint32_t address, uint32_t& value) {
  const auto& env = Env();
  uint8_t* base = env.guest_base ? env.guest_base() : nullptr;
  if (!base || !env.region) return false;
  const auto region = env.region(address);
  // The sum is made in 64 bits, since 0xFFFFFFFE + 4 would wrap to 2 and pass. On false the value
  // is left untouched.
  if (!region || uint64_t(address) + 4 > region->end()) return false;
  value = rex::Load32(base, address);
  return true;
}

// Lists the stack words from 0x82000000 to 0x83FFFFFF as hex text. True means the stack could be
// read, even if no word was found.
bool StackImageWords(uint32_t sp, uint32_t span, size_t max_words, size_t stop_at, std::string& text) {
  text.clear();
  if (sp < 0x10000 || sp > 0xBFFFFFFF) return false;
  const auto& env = Env();
  const auto region = env.region ? env.region(sp) : std::nullopt;
  uint8_t* base = env.guest_base ? env.guest_base() : nullptr;
  if (!region || !base) return false;
  const uint64_t end = std::min<uint64_t>(region->end(), uint64_t(sp) + span);
  size_t found = 0;
  // The length is tested before a word is added, so the text can pass stop_at by part of a word:
  // with 20, two words make 18 characters and a third makes 27.
  for (uint64_t a = sp; a + 4 <= end && found < max_words && text.size() < stop_at; a += 4) {
    const uint32_t v = rex::Load32(base, uint32_t(a));
    if ((v & 0xFE000000u) == 0x82000000u) {
      text += fmt::format("{:x} ", v);
      ++found;
    }
  }
  return true;
}

}  // namespace tb::diag
