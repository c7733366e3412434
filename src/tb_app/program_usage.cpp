#include "tb_app/program_usage.h"

#include <fmt/format.h>

#include <map>

#include "rex/logging.h"

namespace tb {
namespace {

const char* value_kind(const rex::cvar::FlagInfo& s) {
  switch (s.type) {
    case rex::cvar::FlagType::Bool:
      return "true|false";
    case rex::cvar::FlagType::Double:
      return "number";
    case rex::cvar::FlagType::String:
      return "text";
    default:
      return "whole number";
  }
}

}  // namespace

bool AsksForUsage(const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--") return false;
    if (arguments[i] == "--help" || arguments[i] == "-h") return true;
  }
  return false;
}

std::string ProgramUsage(const std::vector<rex::cvar::FlagInfo>& settings) {
  std::string text =
      "Usage: \"Tamberlyn Q88\" [--name=value ...]\n"
      "\n"
      "The game program. It runs the game imported into resources/assets (or the folder\n"
      "--game_data_root names). Each setting below is read from resources/userdata/tb.toml;\n"
      "--name=value (or --name value; a bare --name sets a true|false setting to true)\n"
      "overrides it for this run, as does the environment variable REX_<NAME>.\n"
      "An option that names no setting is reported and has no effect.\n"
      "  -h, --help    print this text and exit\n";
  // Categories in the order their first setting came.
  std::vector<std::string> order;
  std::map<std::string, std::vector<const rex::cvar::FlagInfo*>> by_category;
  for (const auto& s : settings) {
    auto& list = by_category[s.category];
    if (list.empty()) order.push_back(s.category);
    list.push_back(&s);
  }
  for (const std::string& category : order) {
    text += fmt::format("\n{}:\n", category.empty() ? "Other" : category);
    for (const rex::cvar::FlagInfo* s : by_category[category]) {
      std::string kind = value_kind(*s);
      if (!s->allowed.empty()) {
        kind = s->allowed.front();
        for (size_t i = 1; i < s->allowed.size(); ++i) kind += "|" + s->allowed[i];
      }
      text += fmt::format("  --{}=<{}>", s->name, kind);
      if (!s->default_value.empty()) text += fmt::format("  (default {})", s->default_value);
      text += "\n";
      if (!s->description.empty()) text += fmt::format("      {}\n", s->description);
    }
  }
  return text;
}

size_t WarnUnknownOptions() {
  const auto unknown = rex::cvar::PendingCommandLineOptions();
  const auto log = rex::GetLogger("core");
  for (const auto& [name, value] : unknown)
    log->warn("Option --{}={}: no setting of that name; it has no effect (--help lists the settings)", name, value);
  return unknown.size();
}

}  // namespace tb
