// Starting the game program and carrying user files over from an earlier
// installation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/paths.h"

namespace tb::launcher {

// Starts the game program in resources/runtime with the pass-through
// arguments in the launcher's place: the launcher's process becomes the
// game's (same process, arguments and environment), so whatever started the
// launcher sees the game's life and exit code. The game holds the
// installation's running lock from before the exec on (HoldForGame, its
// descriptor kept across the exec), so no update, import or repair changes
// its files while it runs. Returns only when the game could not be started:
// false, and error gets the player's text; busy (optional) is set when an
// update, an import or a repair holds the installation.
bool StartGame(const Paths& paths, const std::vector<std::string>& passThrough, std::string& error,
               bool* busy = nullptr);
// The windows' Play: the game starts once the launcher's window has closed
// (LauncherMain takes the request). Checks that the program can be started
// now, with StartGame's text when it cannot.
bool RequestGameStart(const Paths& paths, const std::vector<std::string>& passThrough, std::string& error);
// The player's text for a start that failed with errno error.
std::string GameStartError(int error);
// The arguments of the start a window asked for, once; nullopt when none was.
std::optional<std::vector<std::string>> TakeGameStartRequest();
// The argument quoted as a Windows command line would take it back (for logs).
std::string QuoteArgument(const std::string& argument);
// What a carry-over of user files did.
struct CarryOver {
  std::string message;        // for the player; empty when nothing was carried over
  bool whole = true;          // false: the message names what was not carried over
  bool settingsLeft = false;  // a tb.toml to carry over could not be copied
};
// Names the installation a carry-over copies from (its first line; a second
// line "settings only" when its saves were not to come) until every file has
// come over: one that was cut off or left files out is finished by the next
// import or start.
inline constexpr const char* kCarryOverRecordName = ".carry-over";
// Records a carry-over from previous before the import puts its game data in
// place, so a kill between the two leaves it to the next start: whether the
// saves come too is decided now (into a saves folder that holds none yet).
// A carry-over recorded before is kept, to be finished first. False with
// errno when the record cannot be written.
bool RecordCarryOver(const Paths& paths, const fs::path& previous);
// Copies saves and tb.toml from previous (the folder holding its assets and
// userdata) without overwriting; saves only into a saves folder that holds
// none yet, or as a recorded carry-over says (whose installation it takes in
// place of previous).
CarryOver CarryOverUserFiles(const Paths& paths, const fs::path& previous);
// Finishes a recorded carry-over; nullopt when none is recorded.
std::optional<CarryOver> FinishCarryOver(const Paths& paths);

}  // namespace tb::launcher
