// Whether the game data is installed, decided from the files alone, and the
// repair of a swap cut off between its two renames.
#pragma once

#include <array>
#include <string>

#include "app/paths.h"

namespace tb::launcher {

// Files of resources/runtime that the launcher ships. The runtime and GPU
// libraries and the C++ run-time are linked into the game program here, so
// the game program is the one file.
inline constexpr std::array<const char*, 1> kProgramFiles = {"Tamberlyn Q88"};
inline constexpr std::array<const char*, 5> kRequiredGameFiles = {
    "default.xex", "ArcadeInfo.xml", "music.xwb", "sfx.xwb", "files/loc/english/title/default.str"};
inline constexpr const char* kImportMarker = ".tb-import-ok";

// True when complete; otherwise what gets the first missing item.
bool CheckImport(const Paths& paths, std::string& what);
void RestoreInterruptedImport(const Paths& paths);

}  // namespace tb::launcher
