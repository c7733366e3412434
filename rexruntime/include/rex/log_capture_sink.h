#pragma once
// The most recent log lines of the whole program, for the console overlay.
// Lines are formatted as the log file shows them; the ring is read under
// `ring_mutex` (or through Snapshot) while other threads keep logging.
#include <spdlog/sinks/base_sink.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace rex {

class LogCaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr size_t kCapacity = 2048;

  struct Entry {
    int32_t level = 2;  // spdlog's numbering; 2 = info
    std::string logger;
    std::string text;
  };

  std::array<Entry, kCapacity> ring{};
  uint64_t head = 0;   // entry written next
  uint64_t count = 0;  // valid entries, up to kCapacity
  uint64_t total = 0;  // lines captured since creation
  std::mutex ring_mutex;

  // The valid entries, oldest first.
  std::vector<Entry> Snapshot();

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}
};

}  // namespace rex
