// Log levels and the log configuration built from the settings.
#include <toml++/toml.h>

#include "rex/logging.h"

namespace rex {

std::optional<spdlog::level::level_enum> ParseLogLevel(std::string_view text) {
  using spdlog::level::level_enum;
  static constexpr std::pair<std::string_view, level_enum> kNames[] = {
      {"trace", level_enum::trace},       {"debug", level_enum::debug},  {"info", level_enum::info},
      {"warn", level_enum::warn},         {"warning", level_enum::warn}, {"error", level_enum::err},
      {"critical", level_enum::critical}, {"off", level_enum::off},
  };
  for (auto& [name, level] : kNames)
    if (text == name) return level;
  return std::nullopt;
}

std::map<std::string, spdlog::level::level_enum, std::less<>> ParseCategoryLevelsFromConfig(
    const std::filesystem::path& config_path) {
  std::map<std::string, spdlog::level::level_enum, std::less<>> levels;
  toml::table doc;
  try {
    doc = toml::parse_file(config_path.string());
  } catch (const std::exception&) {
    return levels;  // LoadConfig reports the file's faults
  }
  const toml::table* table = doc["log_levels"].as_table();
  if (!table) return levels;
  for (auto&& [key, node] : *table) {
    const auto* text = node.as_string();
    if (!text) continue;
    if (auto level = ParseLogLevel(text->get())) levels.emplace(std::string(key.str()), *level);
  }
  return levels;
}

LogConfig BuildLogConfig(
    std::string_view log_file, std::string_view level_text,
    std::map<std::string, spdlog::level::level_enum, std::less<>> category_levels) {
  LogConfig config;
  if (!log_file.empty()) config.file = std::string(log_file);
  config.level = ParseLogLevel(level_text).value_or(spdlog::level::info);
  config.category_levels = std::move(category_levels);
  return config;
}

}  // namespace rex
