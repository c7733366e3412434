#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/stdout_color_sinks.h>

#include "rex/logging.h"

namespace rex {
namespace {

struct LoggerRegistry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  std::vector<spdlog::sink_ptr> sinks{std::make_shared<spdlog::sinks::stderr_color_sink_mt>()};
};

LoggerRegistry& registry() {
  static LoggerRegistry* instance = new LoggerRegistry;  // outlives static destructors
  return *instance;
}

}  // namespace

std::shared_ptr<spdlog::logger> GetLogger(std::string_view category) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  if (auto it = reg.loggers.find(category); it != reg.loggers.end()) return it->second;
  auto logger = std::make_shared<spdlog::logger>(std::string(category), reg.sinks.begin(),
                                                 reg.sinks.end());
  logger->set_level(spdlog::level::trace);
  reg.loggers.emplace(std::string(category), logger);
  return logger;
}

void AddSink(spdlog::sink_ptr sink) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  reg.sinks.push_back(sink);
  for (auto& [name, logger] : reg.loggers) logger->sinks().push_back(sink);
}

void RemoveSink(spdlog::sink_ptr sink) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  std::erase(reg.sinks, sink);
  for (auto& [name, logger] : reg.loggers) std::erase(logger->sinks(), sink);
}

}  // namespace rex
