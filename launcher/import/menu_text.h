// Rewrites seven menu strings of the English text bank for the PC edition,
// only when the file is exactly the expected build.
#pragma once

#include <string>

#include "app/paths.h"

namespace tb::launcher {

inline constexpr const char* kDefaultStrPath = "files/loc/english/title/default.str";

// data_folder holds files/; the result text goes to the setup log.
std::string PatchMenuText(const fs::path& data_folder);

}  // namespace tb::launcher
