/*
 * Puts the frame diagnostics on an environment made of lambdas over the fixture's own members: a
 * test assigns a field to change what they see, and reads the recorded fields or the captured log
 * to check what they did. SetUp installs that environment before it resets the state the
 * diagnostics keep between tests. The lambdas hold `this`, so TearDown must put the default
 * environment back before the fixture dies.
 */
#pragma once
// A fake world for the frame diagnostics: a clock that moves only when told,
// settings in a map, guest memory, recorded thread starts and sleeps, and
// the log lines of the "krnl" category.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/guest_bench.h"
#include "rex/memory.h"
#include "tb_hooks/diagnostics_env.h"
#include "tb_hooks/frame_statistics.h"
#include "tb_hooks/watchdog.h"

namespace tb::test {

class DiagnosticsTest : public ::testing::Test {
 protected:
  static constexpr int64_t kFrequency = 1000000;  // the fake counter counts microseconds

  void SetUp() override {
    ASSERT_TRUE(memory_.Reserve());
    diag::DiagnosticsEnv e;
    e.qpc = [this] { return qpc_; };
    e.qpc_frequency = kFrequency;
    // A sleep moves the counter by the time asked for, 1.5 ms adding 1500 counts, so code that
    // sleeps towards a deadline reaches it without real waiting.
    e.sleep_ms = [this](double ms) {
      sleeps_ms_.push_back(ms);
      qpc_ += int64_t(ms * 1000.0);
    };
    e.yield = [this] { ++yields_; };
    // Unlike sleep_ms this leaves the clock where it is; a test that needs time to pass moves it
    // itself.
    e.sleep_half_ms = [this] {
      ++half_sleeps_;
      return half_sleep_works_;
    };
    e.guest_ticks = [this] { return ticks_; };
    e.get_flag = [this](std::string_view name) -> std::optional<std::string> {
      auto it = flags_.find(std::string(name));
      if (it == flags_.end()) return std::nullopt;
      return it->second;
    };
    // Writes are only recorded: flags_ stays as it was, so a later get_flag still gives the old
    // text.
    e.set_flag = [this](std::string_view name, std::string_view text) {
      written_.emplace_back(std::string(name), std::string(text));
      return true;
    };
    e.monitor_refresh_rate = [this] { return refresh_; };
    e.match_display_refresh = [this] { return matching_; };
    e.read_gpu_clocks = [this] { return clocks_; };
    e.network_game_active = [this] { return network_game_; };
    e.native_renderer_active = [this] { return native_; };
    e.command_processor = [this] { return cp_; };
    e.guest_threads = [this] { return threads_; };
    e.foreground_is_ours = [] { return true; };
    e.guest_base = [this] { return memory_.base(); };
    // The end is exclusive, and where regions overlap the first one in the list answers.
    e.region = [this](uint32_t address) -> std::optional<rex::GuestRegion> {
      for (const auto& r : regions_)
        if (address >= r.base && address < r.end()) return r;
      return std::nullopt;
    };
    // The thread's function is dropped and only the start is counted, so no background loop runs
    // beside the test.
    e.start_thread = [this](std::function<void()>) {
      ++threads_started_;
      return true;
    };
    diag::SetEnvForTesting(std::move(e));
    diag::ResetFrameStatisticsForTesting();
    diag::ResetWatchdogForTesting();
    diag::ResetStallCheckForTesting();
    diag::ResetStallSamplerForTesting();
    diag::ResetNpcLogForTesting();
  }
  void TearDown() override {
    diag::SetEnvForTesting(diag::DefaultEnv());
    diag::ResetFrameStatisticsForTesting();
  }

  uint8_t* base() { return memory_.base(); }
  // Lines of the log that contain `fragment`.
  size_t Count(const std::string& fragment) const {
    // Counts lines, not occurrences: a line holding the fragment twice adds one.
    size_t n = 0;
    for (const auto& line : log_.lines())
      if (line.find(fragment) != std::string::npos) ++n;
    return n;
  }

  rex::GuestMemory memory_;
  LogCapture log_;
  int64_t qpc_ = 1000000;
  uint64_t ticks_ = 0;
  std::map<std::string, std::string> flags_;
  std::vector<std::pair<std::string, std::string>> written_;
  std::vector<double> sleeps_ms_;
  int yields_ = 0, half_sleeps_ = 0, threads_started_ = 0;
  bool half_sleep_works_ = true;
  double refresh_ = 0.0;
  bool matching_ = true, network_game_ = false, native_ = false;
  std::optional<diag::GpuClocks> clocks_;
  std::optional<rex::CommandProcessorCounters> cp_;
  std::vector<rex::GuestThreadSnapshot> threads_;
  std::vector<rex::GuestRegion> regions_;
};

}  // namespace tb::test
