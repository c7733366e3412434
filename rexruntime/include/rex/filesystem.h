#pragma once
// Folders of the running program and of the player.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The console's "game:" device: a guest path ("game:\dir\name", "d:\...",
// or a bare relative name) maps below the game data root, "\" and "/" both
// separating. A path that would leave the root (a ".." part, an absolute or
// drive part, a link pointing outside) names nothing. Names match host files
// ignoring case where the exact spelling does not exist, as on the console.
std::optional<std::filesystem::path> MapGuestPath(const std::filesystem::path& root,
                                                  std::string_view guest_path);
// The same below the root the runtime mounted; nothing until one is set.
std::optional<std::filesystem::path> MapGuestPath(std::string_view guest_path);
// Whether a guest path built from game data stays below the root by its
// spelling alone (no file is looked up): no ".." or drive part, no NUL, no
// empty part, and no host-absolute start ("/", "\\") without the device.
bool GuestPathStaysInRoot(std::string_view guest_path);
void SetGameDataRoot(const std::filesystem::path& root);
std::filesystem::path GameDataRoot();

// Replaces path's bytes through path.tmp: every write, the flush to disk and
// the close are checked before the rename, so on any failure (a full disk)
// path keeps its old bytes and false comes back, with errno the cause.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes);
// Why a write failed, from its errno, as a person reads it: "the disk is
// full", "a folder is in the file's place" ...
std::string WriteFailureText(int error);

namespace testing {
// Gives ReplaceFile the descriptor to write the temporary through (a test
// hands it /dev/full to stand for a full disk); an empty hook ends that.
void SetReplaceOpenHook(std::function<int(const std::filesystem::path& temporary)> hook);
// Closes the temporary in place of close(2) (a test makes a close fail once
// the write and the flush went through); an empty hook ends that.
void SetReplaceCloseHook(std::function<int(int fd)> hook);
}  // namespace testing

}  // namespace rex::filesystem
