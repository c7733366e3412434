// A log line through the shared sinks into the capture ring, alone and with
// four threads logging at once; and a setting read and set by name.
#include <benchmark/benchmark.h>

#include "rex/cvar.h"
#include "rex/log_capture_sink.h"
#include "rex/logging.h"

namespace {

struct CaptureOnly {
  std::shared_ptr<rex::LogCaptureSink> sink = std::make_shared<rex::LogCaptureSink>();
  CaptureOnly() {
    rex::LogConfig config;
    config.console = false;
    config.flush_interval = std::chrono::milliseconds(0);
    rex::InitLogging(config);
    rex::AddSink(sink);
  }
};

CaptureOnly& capture() {
  static CaptureOnly instance;
  return instance;
}

void BM_LogLineIntoCaptureRing(benchmark::State& state) {
  capture();
  auto logger = rex::GetLogger("bench");
  int64_t i = 0;
  for (auto _ : state) logger->info("frame {} took {} ms", i++, 16.6);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineIntoCaptureRing);
BENCHMARK(BM_LogLineIntoCaptureRing)->Threads(4);

void BM_SettingByName(benchmark::State& state) {
  for (auto _ : state) {
    rex::cvar::SetFlagByName("log_level", "info");
    benchmark::DoNotOptimize(rex::cvar::GetFlagByName("log_level"));
  }
}
BENCHMARK(BM_SettingByName);

}  // namespace
