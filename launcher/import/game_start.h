// Starting the game program and carrying user files over from an earlier
// installation.
#pragma once

#include <string>
#include <vector>

#include "app/paths.h"

namespace tb::launcher {

// Starts the game program in resources/runtime with the pass-through
// arguments; does not wait. error gets the player's text on failure.
bool StartGame(const Paths& paths, const std::vector<std::string>& passThrough, std::string& error);
// The argument quoted as a Windows command line would take it back (for logs).
std::string QuoteArgument(const std::string& argument);
// Copies saves and tb.toml from previous (the folder holding its assets and
// userdata) without overwriting; the message for the player, or empty.
std::string CarryOverUserFiles(const Paths& paths, const fs::path& previous);

}  // namespace tb::launcher
