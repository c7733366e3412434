// Input: the arguments after the program's name, separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rex/cvar.h"
#include "rex/logging.h"

namespace {

bool g_on = false;
int32_t g_count = 3;
double g_scale = 1.0;
std::string g_text = "auto";

rex::cvar::FlagEntry entry(const char* name, rex::cvar::FlagType type,
                           std::function<bool(std::string_view)> parse,
                           std::function<std::string()> format) {
  rex::cvar::FlagEntry e;
  e.name = name;
  e.type = type;
  e.category = "Fuzz";
  e.description = std::string("fuzzed ") + name;
  e.parse = std::move(parse);
  e.format = std::move(format);
  e.default_value = e.format();
  return e;
}

struct Setup {
  rex::cvar::FlagRegistrar on{entry(
      "on", rex::cvar::FlagType::Bool, [](std::string_view t) { return g_on = rex::cvar::ParseBoolText(t), true; },
      [] { return std::string(g_on ? "true" : "false"); })};
  rex::cvar::FlagRegistrar count{entry(
      "count", rex::cvar::FlagType::Int32,
      [](std::string_view t) {
        auto v = rex::cvar::ParseInt32Prefix(t);
        if (v) g_count = *v;
        return v.has_value();
      },
      [] { return std::to_string(g_count); })};
  rex::cvar::FlagRegistrar scale{entry(
      "scale", rex::cvar::FlagType::Double,
      [](std::string_view t) {
        auto v = rex::cvar::ParseDoubleText(t);
        if (v) g_scale = *v;
        return v.has_value();
      },
      [] { return rex::cvar::FormatDouble(g_scale); })};
  rex::cvar::FlagRegistrar text{entry(
      "text", rex::cvar::FlagType::String, [](std::string_view t) { return g_text = t, true; },
      [] { return g_text; })};

  Setup() {
    rex::LogConfig quiet;
    quiet.level = spdlog::level::off;
    quiet.console = false;
    quiet.flush_interval = std::chrono::milliseconds(0);
    rex::InitLogging(quiet);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size > 4096) return 0;
  rex::cvar::testing::ClearPendingValues();
  std::vector<std::string> args = {"tb"};
  args.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back().push_back(static_cast<char>(data[i]));
  }
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  const std::vector<std::string> positional = rex::cvar::Init(static_cast<int>(argv.size()), argv.data());
  // Positional arguments come back in their order, each one of the input.
  size_t at = 1;
  for (const std::string& p : positional) {
    while (at < args.size() && args[at] != p) ++at;
    if (at == args.size()) __builtin_trap();
    ++at;
  }
  for (const char* name : {"on", "count", "scale", "text"}) {
    auto value = rex::cvar::GetFlagByName(name);
    if (!value || !rex::cvar::SetFlagByName(name, *value) || rex::cvar::GetFlagByName(name) != value) __builtin_trap();
  }
  return 0;
}
