// Moving the saves folder and recording it in resources/userdata-location.txt.
#pragma once

#include <string>

#include "app/paths.h"

namespace tb::launcher {

bool IsInsideFolder(const fs::path& a, const fs::path& b);
// Updates paths in place on success; message gets the player's text.
bool SetSavesFolder(Paths& paths, const std::string& requested, std::string& message);

}  // namespace tb::launcher
