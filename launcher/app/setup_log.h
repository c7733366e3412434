// The launcher's setup log: setup.log in the game's log folder, one dated
// line per event, moved to setup.old.log past 1 MiB. Off until a folder is set.
#pragma once

#include <filesystem>
#include <string_view>

namespace tb::launcher {

// Turns the log on (or off with an empty folder).
void SetLogFolder(const std::filesystem::path& folder);
std::filesystem::path LogFolder();
// Appends one line; never fails visibly. Safe from any thread.
void SetupLog(std::string_view message);

}  // namespace tb::launcher
