// Loads the input as the settings file, saves over it and loads it again:
// the save must load cleanly and give back every value.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "rex/cvar.h"
#include "rex/logging.h"

namespace {

namespace fs = std::filesystem;

bool g_on = false;
int32_t g_count = 3;
double g_scale = 1.0;
std::string g_text = "auto";

bool bool_text(std::string_view t) { return t == "1" || t == "yes" || t == "true"; }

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
      "on", rex::cvar::FlagType::Bool, [](std::string_view t) { return g_on = bool_text(t), true; },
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
  fs::path folder;

  Setup() {
    rex::LogConfig quiet;
    quiet.level = spdlog::level::off;
    quiet.console = false;
    quiet.flush_interval = std::chrono::milliseconds(0);
    rex::InitLogging(quiet);
    const fs::path shm = "/dev/shm";
    folder = (fs::is_directory(shm) ? shm : fs::temp_directory_path()) /
             ("tb-fuzz-settings-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  ~Setup() {
    std::error_code error;
    fs::remove_all(folder, error);
  }
};

std::string values() {
  std::string all;
  for (const char* name : {"on", "count", "scale", "text"})
    all += rex::cvar::GetFlagByName(name).value_or("?") + '\x1F';
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  rex::cvar::testing::ClearPendingValues();  // unknown keys would pile up across inputs
  const fs::path file = setup.folder / "tb.toml";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  rex::cvar::LoadConfig(file);
  const std::string before = values();
  if (!rex::cvar::SaveConfig(file)) std::abort();
  if (!rex::cvar::LoadConfig(file)) std::abort();
  if (values() != before) std::abort();
  return 0;
}
