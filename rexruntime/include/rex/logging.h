#pragma once
// Loggers by category. Every category shares the process's sinks, so a sink
// added once (log file, capture ring, a test's recorder) sees every line.
#include <memory>
#include <string_view>

#include <spdlog/spdlog.h>

namespace rex {

// The logger of a category, created on first use; never null.
std::shared_ptr<spdlog::logger> GetLogger(std::string_view category);

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);
void RemoveSink(std::shared_ptr<spdlog::sinks::sink> sink);

}  // namespace rex
