// Moving the saves folder and recording it in resources/userdata-location.txt.
#pragma once

#include <string>
#include <vector>

#include "app/paths.h"

namespace tb::launcher {

bool IsInsideFolder(const fs::path& a, const fs::path& b);

// Makes a saves folder: one inside resources open to every user who may
// write resources (a shared installation's), another as the user's own.
bool CreateSavesFolder(const Paths& paths, const fs::path& folder);

// What a copy of saves did: the files it copied, and how many it could not
// copy, the first of them named with why ("slot.sav could not be copied
// (the disk is full)").
struct SavesCopy {
  int copied = 0;
  int missed = 0;
  std::string firstMissed;
  // Counts one more entry not copied; the first keeps its text.
  void Miss(const std::string& text) {
    if (missed++ == 0) firstMissed = text;
  }
};
// Copies each file below from that to lacks into to through
// CopyFileChunked, so no cut file is ever left under a save's name. Links,
// the top-level entries named in leftOut (any letter case), a cut copy's
// temporary and folders inside to are left out; a file already in to stays
// as it is. The folders it makes are shared ones (CreateSharedFolders) when
// asked.
SavesCopy CopySaves(const fs::path& from, const fs::path& to, const std::vector<std::string>& leftOut,
                    bool shared);
// The first entry not copied with its cause, and how many others were not.
std::string MissedText(const SavesCopy& copy);

// Updates paths in place on success; message gets the player's text. A copy
// of the old saves that is not whole fails it: the location file and paths
// keep the old folder, and a later move copies what is missing.
bool SetSavesFolder(Paths& paths, const std::string& requested, std::string& message);

}  // namespace tb::launcher
