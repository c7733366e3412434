// Four settings of each kind (on, count, scale, text) that the settings
// targets read and write, and a quiet log for every target.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rex/cvar.h"
#include "rex/logging.h"

namespace fuzz {

// Each registrar in FuzzFlags holds callbacks over the globals here: parsing writes a global,
// formatting turns it back into text. The values belong to the process, not to a FuzzFlags, so
// they last from one input to the next unless a target resets them.
inline bool g_on = false;
inline int32_t g_count = 3;
inline double g_scale = 1.0;
inline std::string g_text = "auto";

inline rex::cvar::FlagEntry FlagOf(const char* name, rex::cvar::FlagType type,
                                   std::function<bool(std::string_view)> parse,
                                   std::function<std::string()> format) {
  rex::cvar::FlagEntry e;
  e.name = name;
  e.type = type;
  e.category = "Fuzz";
  e.description = std::string("fuzzed ") + name;
  e.parse = std::move(parse);
  e.format = std::move(format);
  // Has to come after the move into e.format, since the parameter is moved from by then. The
  // default is the global's value at this moment, "3" for an untouched count.
  e.default_value = e.format();
  return e;
}

struct FuzzFlags {
  // The comma stores the parsed value and then yields true, so this setting refuses no text.
  rex::cvar::FlagRegistrar on{FlagOf(
      "on", rex::cvar::FlagType::Bool, [](std::string_view t) { return g_on = rex::cvar::ParseBoolText(t), true; },
      [] { return std::string(g_on ? "true" : "false"); })};
  rex::cvar::FlagRegistrar count{FlagOf(
      "count", rex::cvar::FlagType::Int32,
      [](std::string_view t) {
        auto v = rex::cvar::ParseInt32Prefix(t);
        // Refused text leaves the previous count in place and returns false.
        if (v) g_count = *v;
        return v.has_value();
      },
      [] { return std::to_string(g_count); })};
  rex::cvar::FlagRegistrar scale{FlagOf(
      "scale", rex::cvar::FlagType::Double,
      [](std::string_view t) {
        auto v = rex::cvar::ParseDoubleText(t);
        if (v) g_scale = *v;
        return v.has_value();
      },
      [] { return rex::cvar::FormatDouble(g_scale); })};
  rex::cvar::FlagRegistrar text{FlagOf(
      "text", rex::cvar::FlagType::String, [](std::string_view t) { return g_text = t, true; },
      [] { return g_text; })};
};

inline void QuietLogging() {
  rex::LogConfig quiet;
  quiet.level = spdlog::level::off;
  quiet.console = false;
  quiet.flush_interval = std::chrono::milliseconds(0);
  rex::InitLogging(quiet);
}

}  // namespace fuzz
