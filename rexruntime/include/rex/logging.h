#pragma once
// Loggers by category. Every category shares the process's sinks, so a sink
// added once (log file, capture ring, a test's recorder) sees every line.
//
// Start-up: InitLoggingEarly (console only, levels from the command line and
// environment), then InitLogging once the settings file is known (log file,
// per-category levels, periodic flush). The settings "log_file", "log_level"
// and "log_verbose" are defined here.
#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rex {

struct LogConfig {
  // Log file path; none = a numbered file "<base_name>_NNN.log" in `folder`
  // (or no file at all when the folder is empty too).
  std::optional<std::string> file;
  std::string base_name;
  std::string folder;  // UTF-8
  spdlog::level::level_enum level = spdlog::level::info;
  std::map<std::string, spdlog::level::level_enum, std::less<>> category_levels;
  std::chrono::milliseconds flush_interval{1000};
  size_t keep_files = 10;  // numbered files kept in the folder, the new one included
  bool console = true;     // also write to standard error
};

// Level names: trace, debug, info, warn (warning), error, critical, off; none
// for any other text.
std::optional<spdlog::level::level_enum> ParseLogLevel(std::string_view text);

// Console logging before the settings file is read.
void InitLoggingEarly();
// The table [log_levels] of a settings file: category = "level". A missing or
// unreadable file, or bad entries, give what is usable (nothing at worst).
std::map<std::string, spdlog::level::level_enum, std::less<>> ParseCategoryLevelsFromConfig(
    const std::filesystem::path& config_path);
// An empty `log_file` means no file name (the caller then sets base name and
// folder); an unknown level text means info.
LogConfig BuildLogConfig(
    std::string_view log_file, std::string_view level_text,
    std::map<std::string, spdlog::level::level_enum, std::less<>> category_levels);
// Opens the log file and applies the levels; starts the periodic flush.
// False when the log file cannot be opened (console logging stays).
bool InitLogging(const LogConfig& config);
// The path of the open log file; empty when none.
std::filesystem::path CurrentLogFile();
// Follows later changes of "log_level" and "log_verbose".
void RegisterLogLevelCallback();
// Writes every buffered line of every sink; returns when done.
void FlushLogging();
// Closes the log file, stops the flush worker, and returns to console logging
// at trace level (as before InitLogging).
void ShutdownLogging();

// The logger of a category, created on first use; never null.
std::shared_ptr<spdlog::logger> GetLogger(std::string_view category);
// Makes the category known (with its configured level); idempotent.
void RegisterLogCategory(std::string_view category);
// The logger of a registered category, or null: then write nothing.
spdlog::logger* GetLoggerRaw(std::string_view category);

// Sinks see every category; an added sink gets the log file's line pattern.
void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);
void RemoveSink(std::shared_ptr<spdlog::sinks::sink> sink);

}  // namespace rex
