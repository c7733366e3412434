// Loads the input as the settings file, changes a switch, saves over it and
// loads it again: the save must load and give back every value, the switch
// where the game reads it, with no fault and no old name where the input
// had no fault. Only a file with lines left out may refuse the save, which
// then leaves it as it was.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../fuzz_flags.h"
#include "rex/cvar.h"

namespace {

namespace fs = std::filesystem;

// Besides the four settings: run-time state no file sets, an old name of
// "count" and a retired name, whose keys a save drops.
bool g_state = false;

struct Setup {
  fuzz::FuzzFlags flags;
  rex::cvar::FlagRegistrar state{[] {
    auto e = fuzz::FlagOf(
        "state", rex::cvar::FlagType::Bool, [](std::string_view t) { return g_state = rex::cvar::ParseBoolText(t), true; },
        [] { return std::string(g_state ? "true" : "false"); });
    e.internal = true;
    return e;
  }()};
  fs::path folder;

  Setup() {
    fuzz::QuietLogging();
    rex::cvar::OldName old;
    old.old_name = "old_count";
    old.name = "count";
    old.comment = "fuzzed old count";
    rex::cvar::RegisterOldName(old);
    rex::cvar::OldName gone;
    gone.old_name = "gone";
    gone.quiet_text = "1";
    rex::cvar::RegisterOldName(gone);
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
  for (const char* name : {"on", "count", "scale", "text", "state"})
    all += rex::cvar::GetFlagByName(name).value_or("?") + '\x1F';
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  rex::cvar::testing::ClearPendingValues();  // unknown keys would pile up across inputs
  const fs::path file = setup.folder / "tb.toml";
  // The copies kept of malformed inputs would fill every place for one.
  for (const auto& entry : fs::directory_iterator(setup.folder)) fs::remove(entry.path());
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const auto first = rex::cvar::LoadConfig(file);
  // The player's change of a switch, which the save must write where the
  // game reads it back, unless something that is no value holds its name.
  if (!rex::cvar::SetFlagByName("on", fuzz::g_on ? "false" : "true")) std::abort();
  const auto given = rex::cvar::ConfigFileValues(std::string(reinterpret_cast<const char*>(data), size));
  const bool taken = given && given->count("on") && !given->at("on");
  const std::string before = values();
  if (!rex::cvar::SaveConfig(file)) {
    // Refused only where lines the game leaves out would read otherwise
    // after the change, and then the file stays as it was.
    std::ifstream in(file, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (first.faults.empty() || kept != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    return 0;
  }
  const auto again = rex::cvar::LoadConfig(file);
  if (!again) std::abort();
  // Lines left out may read otherwise once the save took others away.
  if (first && first.faults.empty() && (again.old_keys || !again.faults.empty())) std::abort();
  if (values() != before) std::abort();
  if (!taken) {
    std::ifstream in(file, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto read = rex::cvar::ConfigFileValues(saved);
    if (!read || !read->count("on") || !read->at("on")) std::abort();
    if (rex::cvar::ReadBoolText(*read->at("on")) != fuzz::g_on) std::abort();
  }
  return 0;
}
