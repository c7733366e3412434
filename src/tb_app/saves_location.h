#pragma once
// Where the saves folder and the settings file lie. The launcher records a
// saves folder chosen elsewhere in "userdata-location.txt"; this side only
// reads it. Nothing here creates or writes files.
//
// Every routine takes the program's folder (the runtime's executable folder,
// without a trailing separator) so callers and tests decide where that is.
#include <filesystem>
#include <optional>
#include <string>

namespace tb {

// Installed layout: the program lies in a folder named "runtime" (any letter
// case); else the loose layout of a development build.
bool InRuntimeFolder(const std::filesystem::path& program_folder);
// The folder that holds "userdata" and "userdata-location.txt": the parent
// of the program's folder when installed, else the program's folder.
std::filesystem::path BaseFolder(const std::filesystem::path& program_folder);
// The first line of the location file, up to a carriage return or line feed,
// without a leading byte-order mark and trailing spaces; empty when there is
// none, in the loose layout, or when the line is longer than a path may be,
// holds a NUL byte or is not valid UTF-8. The launcher reads it by this rule.
std::filesystem::path ReadSavesLocation(const std::filesystem::path& program_folder);
// The saves folder: the recorded one (a relative path is taken against the
// base folder, once, here) or "userdata" in the base folder.
std::filesystem::path SavesFolder(const std::filesystem::path& program_folder);
// "tb.toml" in the saves folder when installed, beside the program otherwise.
std::filesystem::path SettingsFilePath(const std::filesystem::path& program_folder);

// The start-up check: when the location file names a folder that does not
// exist, the text to show the player (then the program ends with code 1);
// none when all is well or no folder is recorded.
std::optional<std::string> MissingSavesFolderMessage(const std::filesystem::path& program_folder);

// The launcher as the player finds it: "the launcher, "<path>"" in the
// installed layout (at the top of the installation), else by its name.
std::string LauncherName(const std::filesystem::path& program_folder);

}  // namespace tb
