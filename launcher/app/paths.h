// The folders and files of one installation, found from the launcher's own
// location, and the saves location file that may move the saves folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace tb::launcher {

namespace fs = std::filesystem;

// File names of the two programs on this platform.
inline constexpr const char* kLauncherFileName = "Tamberlyn Q88";
inline constexpr const char* kGameFileName = "Tamberlyn Q88";

struct Paths {
  fs::path root;            // folder of the launcher
  fs::path launcherExe;     // the running launcher's program file
  fs::path resources;       // root/resources
  fs::path runtime;         // resources/runtime: the game program and its files
  fs::path gameExe;         // runtime/Tamberlyn Q88
  fs::path assets;          // resources/assets: the imported game data
  fs::path saves;           // the saves folder (location file, else resources/userdata)
  fs::path settingsFile;    // saves/tb.toml
  fs::path locationFile;    // resources/userdata-location.txt
  bool customSaves = false; // the location file names a folder
  fs::path logs;            // runtime/logs
  fs::path importStaging;   // resources/.import
  fs::path assetsPrevious;  // resources/.assets-previous
};

// The path a symbolic link holds, or empty when it cannot be read (no such
// link, not a link, or /proc not mounted for the launcher's own).
fs::path LinkTarget(const fs::path& link);
// Paths of the running launcher (from /proc/self/exe).
Paths BuildPaths();
// Paths of a launcher whose program file is launcher_exe.
Paths BuildPathsFor(const fs::path& launcher_exe);

// The longest path the location file records (the system's limit).
inline constexpr size_t kLongestSavesPath = 4095;
// The folder a location file's bytes record, by the rule the game program
// reads the file with too: the first line, up to a carriage return or line
// feed, without a leading byte-order mark and trailing spaces; empty when
// that line is empty, longer than kLongestSavesPath, holds a NUL byte or is
// not UTF-8.
fs::path SavesLocationFromText(std::string_view text);
// The folder recorded in resources/userdata-location.txt, or empty.
fs::path ReadSavesLocation(const fs::path& resources);
// The recorded folder (a relative one taken against resources), else
// resources/userdata.
fs::path ResolveSavesFolder(const fs::path& resources);

}  // namespace tb::launcher
