#pragma once
// The game program's own options: its usage text (--help) and the warning
// for options that name no setting.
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

// Logs a warning that names each command-line option no registered setting
// took. Returns how many there were.
size_t WarnUnknownOptions();

}  // namespace tb
