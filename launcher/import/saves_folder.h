// Moving the saves folder and recording it in resources/userdata-location.txt.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/paths.h"

namespace tb::launcher {

bool IsInsideFolder(const fs::path& a, const fs::path& b);

// Makes a saves folder: one inside resources open to every user who may
// write resources (a shared installation's), another as the user's own.
bool CreateSavesFolder(const Paths& paths, const fs::path& folder);

// What CopySaves does with a file of the same name already in the new folder.
enum class ExistingSave {
  Keep,      // it is the player's own there and stays (a carry-over)
  SetAside,  // unless it holds the same bytes, it is kept beside under
             // kSetAsideSuffix and the copy takes its name (a move: the
             // copy is the one the game has been using)
};
inline constexpr const char* kSetAsideSuffix = ".before-move";

// What a copy of saves did: the files it copied, and how many it could not
// copy, the first of them named with why ("slot.sav could not be copied
// (the disk is full)"); and what it changed in the new folder, so a failed
// move can take it back (UndoSavesCopy).
struct SavesCopy {
  int copied = 0;
  int missed = 0;
  std::string firstMissed;
  std::vector<fs::path> added;                          // files put where none was
  std::vector<std::pair<fs::path, fs::path>> setAside;  // a file's name, the name it was kept under
  std::vector<fs::path> madeFolders;                    // in the order they were made
  // Counts one more entry not copied; the first keeps its text.
  void Miss(const std::string& text) {
    if (missed++ == 0) firstMissed = text;
  }
};
// Copies each file below from that to lacks, or that differs there as
// existing asks, into to through CopyFileChunked, so no cut file is ever
// left under a save's name. Links, the top-level entries named in leftOut
// (any letter case), a cut copy's temporary and folders inside to are left
// out. The folders it makes are shared ones (CreateSharedFolders) when
// asked.
SavesCopy CopySaves(const fs::path& from, const fs::path& to, const std::vector<std::string>& leftOut,
                    bool shared, ExistingSave existing = ExistingSave::Keep);
// Takes back what a copy changed: removes the files and folders it made and
// gives the files it set aside their names again.
void UndoSavesCopy(const SavesCopy& copy);
// The first entry not copied with its cause, and how many others were not.
std::string MissedText(const SavesCopy& copy);

// Updates paths in place on success; message gets the player's text, naming
// the files of the new folder that were set aside for the saves in use. A
// running game of the installation refuses it (the game would go on saving
// to the old folder), and a copy of the old saves that is not whole fails
// it: the location file and paths keep the old folder, and what the try
// copied or made in the new one is taken back.
bool SetSavesFolder(Paths& paths, const std::string& requested, std::string& message);

}  // namespace tb::launcher
