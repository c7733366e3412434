// The game program's hold on its installation. While it runs it holds the
// installation's running lock, resources/.running.lock, shared; a launcher's
// update, import or start-up repair owns that lock while it changes files,
// so none changes a file under a running game, in any session or of any
// user. The launcher takes the hold before its process becomes the game's
// and hands the descriptor on across the exec; a game started straight from
// resources/runtime takes its own.
#pragma once

#include <filesystem>

namespace tb {

// Holds the installation of the program in program_folder (a
// resources/runtime folder; elsewhere there is none) until the process
// ends. While a launcher owns the lock it waits for it, saying so in the
// log. Fails soft: a lock file that cannot be opened or locked is named in
// the log and the game runs without the hold.
void HoldInstallation(const std::filesystem::path& program_folder);

}  // namespace tb
