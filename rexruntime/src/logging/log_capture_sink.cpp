// The capture ring behind the console overlay.
#include "rex/log_capture_sink.h"

namespace rex {

void LogCaptureSink::sink_it_(const spdlog::details::log_msg& msg) {
  std::string logger(msg.logger_name.begin(), msg.logger_name.end());
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  std::string text(formatted.data(), formatted.size());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();

  std::lock_guard lock(ring_mutex);
  Entry& entry = ring[head];
  entry.level = static_cast<int32_t>(msg.level);
  entry.logger = std::move(logger);
  entry.text = std::move(text);
  head = (head + 1) % kCapacity;
  if (count < kCapacity) ++count;
  ++total;
}

std::vector<LogCaptureSink::Entry> LogCaptureSink::Snapshot() {
  std::lock_guard lock(ring_mutex);
  std::vector<Entry> entries;
  entries.reserve(count);
  const uint64_t oldest = (head + kCapacity - count) % kCapacity;
  for (uint64_t i = 0; i < count; ++i) entries.push_back(ring[(oldest + i) % kCapacity]);
  return entries;
}

}  // namespace rex
