#pragma once
// Where the saves folder and the settings file lie. The launcher records a
// saves folder chosen elsewhere in "userdata-location.txt"; this side only
// reads it. Only ShareUserFolders and SavesWriteProblem make folders, and
// the latter a test file that it removes at once.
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

// Readies the folders the game writes in the installed layout: the log
// folder beside the program and a missing default saves folder are made
// open to every user who may write their parent (a shared installation's),
// and what the game makes in a saves folder that others may write is made
// readable and writable by them, whatever the player's umask (the process's
// umask). Elsewhere nothing changes.
void ShareUserFolders(const std::filesystem::path& program_folder);
// The start-up check: when the game cannot write in its saves folder (made
// here when missing) or in a folder below it where saves go, the text to
// show the player, who then plays without keeping saves or settings; none
// when it can.
std::optional<std::string> SavesWriteProblem(const std::filesystem::path& program_folder);

// The launcher as the player finds it: "the launcher, "<path>"" in the
// installed layout (at the top of the installation), else by its name.
std::string LauncherName(const std::filesystem::path& program_folder);

}  // namespace tb
