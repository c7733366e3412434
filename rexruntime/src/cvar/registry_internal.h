#pragma once
// Shared between the registry and its sources (command line, environment,
// settings file).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rex/cvar.h"

namespace rex::cvar::detail {

enum class Source {
  kProgram,      // by name from the program (menus, start-up code)
  kCommandLine,  // stays in force for the run
  kEnvironment,  // as the command line, below it
  kFile,         // the settings file; never replaces the two above
  kInternal,     // the registry itself (bounds); leaves the override marks
};

enum class ApplyResult { kApplied, kRefused, kUnknown, kOverridden };

// Sets a registered setting from text; for an unknown name nothing happens.
ApplyResult ApplyText(std::string_view name, std::string_view text, Source source);
// Keeps a value for a setting that is not registered yet; a value from the
// command line or the environment is not replaced by the file's.
void KeepPending(std::string_view name, std::string_view text, Source source);
std::optional<FlagType> TypeOf(std::string_view name);

struct SaveItem {
  std::string name;
  FlagType type;
  std::string category;
  std::string description;
  std::string text;
  bool overridden;  // given on the command line or in the environment, unchanged since
};
std::vector<SaveItem> SnapshotForSave();

}  // namespace rex::cvar::detail
