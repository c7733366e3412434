#pragma once
// Shared between the registry and its sources (command line, environment,
// settings file).
#include <spdlog/common.h>

#include <optional>
#include <set>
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

// Sets a registered setting from text; for an unknown name (or an internal
// setting from outside the program) nothing happens. With `where` given (the
// source as a warning names it) a refused value, or one brought inside the
// setting's bounds, is warned about.
ApplyResult ApplyText(std::string_view name, std::string_view text, Source source,
                      std::string_view where = {});
// A value from outside the program: applied, carried over from an old name,
// or kept for a setting that is not registered yet.
void ApplyGiven(std::string_view name, std::string_view text, Source source, std::string_view where);
// Keeps a value for a setting that is not registered yet; a value from the
// command line or the environment is not replaced by the file's.
void KeepPending(std::string_view name, std::string_view text, Source source, std::string_view where);
std::optional<FlagType> TypeOf(std::string_view name);
std::optional<OldName> FindOldName(std::string_view name);

// A warning of the registry's, held or logged (see HoldWarnings). With
// `used_of` naming a setting the text ends in "; <its value> is used".
void Report(spdlog::level::level_enum level, std::string text, std::string used_of = {});

struct SaveItem {
  std::string name;
  FlagType type;
  std::string category;
  std::string description;
  std::string text;
  bool overridden;  // given on the command line or in the environment, unchanged since
  // Set by the program since the settings file last gave or took its value:
  // the mark's number (the later, the higher), 0 when not.
  uint64_t changed = 0;
};
std::vector<SaveItem> SnapshotForSave();
// A save wrote these items: their marks go unless the program set the
// setting again meanwhile.
void ForgetChanges(const std::vector<SaveItem>& saved);

// Keys a save drops (old and retired names, internal settings), with the
// comment line that may stand above each.
struct DroppedKey {
  std::string name;
  std::string comment;
};
std::vector<DroppedKey> DroppedKeys();

}  // namespace rex::cvar::detail
