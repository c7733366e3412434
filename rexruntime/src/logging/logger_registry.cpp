// Loggers by category over one distributing sink, so sinks can come and go
// while other threads log. The log file, the levels and the periodic flush
// are set up here; the settings "log_file", "log_level" and "log_verbose"
// live here too so that every program with logging has them.
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "rex/cvar.h"
#include "rex/logging.h"

namespace rex {
namespace {

namespace fs = std::filesystem;
using spdlog::level::level_enum;

constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%t] [%n] [%l] %v";

struct LoggerRegistry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> dist =
      std::make_shared<spdlog::sinks::dist_sink_mt>();
  spdlog::sink_ptr console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  spdlog::sink_ptr file;
  fs::path file_path;
  level_enum level = level_enum::trace;
  std::map<std::string, level_enum, std::less<>> category_levels;
  std::vector<uint64_t> level_callbacks;

  std::mutex worker_mutex;
  std::condition_variable wake;
  std::thread worker;
  bool stop_worker = false;

  LoggerRegistry() {
    console->set_pattern(kPattern);
    dist->add_sink(console);
  }
};

// Never destroyed: lines may still come from static destructors.
LoggerRegistry& registry() {
  static LoggerRegistry* instance = new LoggerRegistry;
  return *instance;
}

level_enum level_of(const LoggerRegistry& reg, std::string_view category) {
  auto it = reg.category_levels.find(category);
  return it != reg.category_levels.end() ? it->second : reg.level;
}

void apply_levels_locked(LoggerRegistry& reg) {
  for (auto& [name, logger] : reg.loggers) logger->set_level(level_of(reg, name));
}

std::shared_ptr<spdlog::logger> logger_locked(LoggerRegistry& reg, std::string_view category) {
  if (auto it = reg.loggers.find(category); it != reg.loggers.end()) return it->second;
  auto logger = std::make_shared<spdlog::logger>(std::string(category), reg.dist);
  logger->set_level(level_of(reg, category));
  logger->flush_on(level_enum::warn);
  reg.loggers.emplace(std::string(category), logger);
  return logger;
}

void stop_worker() {
  auto& reg = registry();
  {
    std::lock_guard lock(reg.worker_mutex);
    reg.stop_worker = true;
  }
  reg.wake.notify_all();
  if (reg.worker.joinable() && reg.worker.get_id() != std::this_thread::get_id()) reg.worker.join();
  std::lock_guard lock(reg.worker_mutex);
  reg.stop_worker = false;
}

void start_worker(std::chrono::milliseconds interval) {
  stop_worker();
  if (interval.count() <= 0) return;
  auto& reg = registry();
  static std::once_flag at_exit;
  std::call_once(at_exit, [] {
    std::atexit([] {
      stop_worker();
      FlushLogging();
    });
  });
  reg.worker = std::thread([interval] {
    auto& reg = registry();
    std::unique_lock lock(reg.worker_mutex);
    while (!reg.stop_worker) {
      if (reg.wake.wait_for(lock, interval, [&] { return reg.stop_worker; })) break;
      lock.unlock();
      FlushLogging();
      lock.lock();
    }
  });
}

// "<folder>/<base>_NNN.log" numbered one above the highest there; the oldest
// files beyond `keep` are removed.
fs::path numbered_log_file(const fs::path& folder, const std::string& base, size_t keep) {
  std::error_code error;
  fs::create_directories(folder, error);
  const std::string prefix = base + "_";
  std::vector<std::pair<unsigned long, fs::path>> found;
  unsigned long highest = 0;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".log") != 0)
      continue;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const unsigned long number = std::stoul(digits);
    found.emplace_back(number, it->path());
    highest = std::max(highest, number);
  }
  const unsigned long next = highest + 1;
  for (auto& [number, path] : found)
    if (keep > 0 && number + keep <= next) fs::remove(path, error);
  return folder / fmt::format("{}_{:03}.log", base, next);
}

// The logging settings.
std::string& log_file_setting() {
  static std::string value;
  return value;
}
std::string& log_level_setting() {
  static std::string value = "info";
  return value;
}
bool g_log_verbose = false;

cvar::FlagEntry string_entry(std::string name, std::string description, std::string& (*storage)()) {
  cvar::FlagEntry entry;
  entry.name = std::move(name);
  entry.type = cvar::FlagType::String;
  entry.category = "Logging";
  entry.description = std::move(description);
  entry.parse = [storage](std::string_view text) {
    storage() = std::string(text);
    return true;
  };
  entry.format = [storage] { return storage(); };
  entry.notify = [](std::string_view) {};
  entry.default_value = storage();
  return entry;
}

cvar::FlagRegistrar g_log_file_registrar(string_entry(
    "log_file", "Log file path (empty: a new numbered file in the logs folder)", log_file_setting));
cvar::FlagRegistrar g_log_level_registrar = std::move(
    cvar::FlagRegistrar(string_entry("log_level",
                                     "Log level: trace, debug, info, warn, error, critical or off",
                                     log_level_setting))
        .allowed({"trace", "debug", "info", "warn", "warning", "error", "critical", "off"}));
cvar::FlagRegistrar g_log_verbose_registrar(cvar::BoolFlag(
    "log_verbose", "Logging", "Log everything (trace level) while log_level is info", g_log_verbose));

level_enum level_from_settings() {
  const std::string text = cvar::GetFlagByName("log_level").value_or("info");
  const bool verbose = cvar::GetFlagByName("log_verbose").value_or("false") == "true";
  if (verbose && text == "info") return level_enum::trace;
  return ParseLogLevel(text).value_or(level_enum::info);
}

}  // namespace

void InitLoggingEarly() {
  auto& reg = registry();
  const level_enum level = level_from_settings();
  std::lock_guard lock(reg.mutex);
  reg.level = level;
  apply_levels_locked(reg);
}

bool InitLogging(const LogConfig& config) {
  auto& reg = registry();
  fs::path path;
  if (config.file) {
    path = fs::path(*config.file);
  } else if (!config.folder.empty()) {
    path =
        numbered_log_file(fs::path(config.folder),
                          config.base_name.empty() ? "log" : config.base_name, config.keep_files);
  }
  spdlog::sink_ptr file;
  bool opened = true;
  if (!path.empty()) {
    try {
      file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), true);
      file->set_pattern(kPattern);
    } catch (const spdlog::spdlog_ex& error) {
      opened = false;
      path.clear();
      GetLogger("core")->error("The log file cannot be opened: {}", error.what());
    }
  }
  {
    std::lock_guard lock(reg.mutex);
    if (reg.file) {
      reg.file->flush();
      reg.dist->remove_sink(reg.file);
    }
    reg.file = file;
    reg.file_path = path;
    if (file) reg.dist->add_sink(file);
    reg.dist->remove_sink(reg.console);
    if (config.console) reg.dist->add_sink(reg.console);
    reg.level = config.level;
    reg.category_levels = config.category_levels;
    apply_levels_locked(reg);
  }
  start_worker(config.flush_interval);
  return opened;
}

fs::path CurrentLogFile() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  return reg.file_path;
}

void RegisterLogLevelCallback() {
  auto& reg = registry();
  {
    std::lock_guard lock(reg.mutex);
    if (!reg.level_callbacks.empty()) return;
  }
  auto follow = [](std::string_view) {
    auto& reg = registry();
    const level_enum level = level_from_settings();
    std::lock_guard lock(reg.mutex);
    reg.level = level;
    apply_levels_locked(reg);
  };
  const uint64_t a = cvar::RegisterChangeCallback("log_level", follow);
  const uint64_t b = cvar::RegisterChangeCallback("log_verbose", follow);
  std::lock_guard lock(reg.mutex);
  reg.level_callbacks = {a, b};
}

void FlushLogging() { registry().dist->flush(); }

void ShutdownLogging() {
  stop_worker();
  auto& reg = registry();
  std::vector<uint64_t> callbacks;
  {
    std::lock_guard lock(reg.mutex);
    if (reg.file) {
      reg.file->flush();
      reg.dist->remove_sink(reg.file);
      reg.file.reset();
    }
    reg.file_path.clear();
    reg.dist->remove_sink(reg.console);
    reg.dist->add_sink(reg.console);
    reg.level = level_enum::trace;
    reg.category_levels.clear();
    apply_levels_locked(reg);
    callbacks.swap(reg.level_callbacks);
  }
  for (uint64_t id : callbacks) cvar::UnregisterChangeCallback(id);
}

std::shared_ptr<spdlog::logger> GetLogger(std::string_view category) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  return logger_locked(reg, category);
}

void RegisterLogCategory(std::string_view category) { GetLogger(category); }

spdlog::logger* GetLoggerRaw(std::string_view category) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.loggers.find(category);
  return it != reg.loggers.end() ? it->second.get() : nullptr;
}

void AddSink(spdlog::sink_ptr sink) {
  if (!sink) return;
  sink->set_pattern(kPattern);
  registry().dist->add_sink(std::move(sink));
}

void RemoveSink(spdlog::sink_ptr sink) { registry().dist->remove_sink(sink); }

}  // namespace rex
