#pragma once
// The game program's own options: its usage text (--help) and the warning
// for options and settings file keys that name no setting.
#include <string>
#include <vector>

#include "rex/cvar.h"

namespace tb {

// True when an argument before "--" is --help or -h.
bool AsksForUsage(const std::vector<std::string>& arguments);

// How the program is started and every setting it takes (internal ones left
// out), by category in the order given: name, the values it takes, default
// and description; then the old and retired names.
std::string ProgramUsage(const std::vector<rex::cvar::FlagInfo>& settings,
                         const std::vector<rex::cvar::OldName>& old_names = {});

// Logs a warning that names each command-line option, and with `file_too`
// each key of the settings file, that no registered setting took, and the
// setting whose name differs from it only in letter case. Returns how many
// there were.
size_t WarnUnknownOptions(bool file_too = true);

}  // namespace tb
