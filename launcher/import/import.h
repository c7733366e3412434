// The import of the player's game data into resources/assets: checks, the
// unpack into resources/.import, verification, menu text patch, marker, and
// the swap with resources/.assets-previous. A failure or cancel at any step
// leaves the previous game data (or none) as it was.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "app/paths.h"
#include "import/source.h"

namespace tb::launcher {

struct ImportResult {
  bool ok = false;         // the new game data is in resources/assets
  bool cancelled = false;  // stopped by the cancel flag
  bool busy = false;       // another import or an update of this installation runs
  std::string message;     // for the player after a failure or cancel
  std::string note;        // what was carried over from a previous install
  bool incomplete = false; // ok, but the note names files not carried over
};

// Called on the import's thread: percent 1..100, stage and detail texts.
using ImportProgressFn =
    std::function<void(int percent, const std::string& stage, const std::string& detail)>;

// The installation's import lock, a file under resources/ held with flock for
// the whole import: two imports into one installation never share
// resources/.import, whichever session or runtime folder started them.
inline constexpr const char* kImportLockName = ".import.lock";

ImportResult Import(const Paths& paths, const Source& source, const fs::path& carryFrom,
                    const std::atomic<bool>& cancel, const ImportProgressFn& progress);

// True when this installation's game program is running.
bool GameRunningFromHere(const Paths& paths);

}  // namespace tb::launcher
