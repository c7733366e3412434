// Import sources: the player's package file or an earlier installation's
// game data, found beside the launcher or chosen by the player.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/paths.h"

namespace tb::launcher {

enum class SourceKind : int32_t { Package = 0, PreviousInstall = 1 };

struct Source {
  SourceKind kind = SourceKind::Package;
  fs::path path;      // the package file, or the folder holding assets/
  uint64_t size = 0;  // the file's size, or the bytes below path/assets
};

// "Previous install: " + folder, or the package's path.
std::string SourceLabel(const Source& source);

// The quick header test of a package file; error gets the player's text.
bool CheckPackageFile(const fs::path& path, std::string& error, uint64_t& size);
// The candidates that a chosen file or folder yields; error when none.
std::vector<Source> ClassifySource(const fs::path& chosen, std::string& error);
// Same, with this installation's resources folder for the own-data test.
std::vector<Source> ClassifySource(const fs::path& chosen, const fs::path& own_resources,
                                   std::string& error);
// Candidates beside the launcher (folder = the installation folder).
std::vector<Source> FindPackages(const fs::path& folder);
// Game data of an earlier installation near folder, or empty.
fs::path FindPreviousInstall(const fs::path& folder);
// Root (folder, folder/Game or folder/resources) holding complete game data.
bool FindInstallData(const fs::path& folder, fs::path& root);
uint64_t FolderSize(const fs::path& folder);

}  // namespace tb::launcher
