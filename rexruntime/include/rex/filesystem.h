#pragma once
// Folders of the running program and of the player.
#include <filesystem>

namespace rex::filesystem {

// The folder of the running program, without a trailing separator.
std::filesystem::path GetExecutableFolder();
// The full path of the running program; empty when it cannot be read.
std::filesystem::path GetExecutablePath();
// The player's data folder ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path GetUserFolder();

// Tests run the program's path logic from folders of their own; an empty
// path returns to the real program's folder.
void SetExecutablePathForTesting(const std::filesystem::path& path);

}  // namespace rex::filesystem
