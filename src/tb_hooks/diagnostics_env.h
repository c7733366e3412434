#pragma once
// What the frame statistics, the watchdog, the stall check, the stall
// sampler and the stuck-character log take from outside: clocks, sleeps,
// settings and the port's other services. The program's defaults read the
// real ones; tests put fakes in, so no test sleeps.
#include <spdlog/spdlog.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "consolelib/startup.h"
#include "rex/diagnostics.h"

namespace tb::diag {

struct GpuClocks {
  uint32_t memory_mhz = 0;
  uint32_t graphics_mhz = 0;
  int32_t performance_state = -1;
};

struct DiagnosticsEnv {
  std::function<int64_t()> qpc;  // the performance counter
  int64_t qpc_frequency = 1000000000;
  std::function<void(double ms)> sleep_ms;  // on the steady clock
  std::function<void()> yield;
  std::function<bool()> sleep_half_ms;  // the thread's 0.5 ms timer; false when it failed
  std::function<uint64_t()> guest_ticks;
  std::function<std::optional<std::string>(std::string_view)> get_flag;
  std::function<bool(std::string_view, std::string_view)> set_flag;
  std::function<double()> monitor_refresh_rate;  // the game window's display; 0 when unknown
  std::function<bool()> match_display_refresh;   // the setting, read without a lock
  std::function<std::optional<GpuClocks>()> read_gpu_clocks;
  std::function<bool()> network_game_active;
  std::function<bool()> native_renderer_active;
  std::function<std::optional<rex::CommandProcessorCounters>()> command_processor;
  std::function<std::vector<rex::GuestThreadSnapshot>()> guest_threads;
  std::function<bool()> foreground_is_ours;
  std::function<uint8_t*()> guest_base;
  std::function<std::optional<rex::GuestRegion>(uint32_t)> region;
  // Starts a detached thread; false (logged by the caller) when it could not.
  std::function<bool(std::function<void()>)> start_thread;
};

// The environment in use: the program's defaults until a test sets its own.
DiagnosticsEnv& Env();
DiagnosticsEnv DefaultEnv();
void SetEnvForTesting(DiagnosticsEnv env);

// The "krnl" logger, fetched before each line; null when there is none or
// it drops info lines.
spdlog::logger* KernelLog();
// A setting read as a flag: on exactly when its text is "true".
bool FlagIsTrue(std::string_view name);

// Guest words read only inside memory the runtime has in use.
bool ReadGuestWord(uint32_t address, uint32_t& value);

// The game's main thread starts at the title's entry point.
inline uint32_t MainThreadStart() { return slots::TitleEntry.guest_address(); }

// The game-image words (0x82000000..0x83FFFFFF) on a stack from sp up to
// `span` bytes, inside the region the runtime has in use, as "%x " each: at
// most `max_words`, none once the text holds `stop_at` characters. False,
// with an empty text, when the stack is not readable.
bool StackImageWords(uint32_t sp, uint32_t span, size_t max_words, size_t stop_at, std::string& text);

}  // namespace tb::diag
