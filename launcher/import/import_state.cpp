/*
 * Tells whether the installation is ready to play, and settles an import cut off during its folder
 * swap; both trust the marker, which the import writes only after the staged data is flushed to
 * disk.
 */
#include "import/import_state.h"

#include "app/setup_log.h"
#include "platform/files.h"

namespace tb::launcher {

bool CheckImport(const Paths& paths, std::string& what) {
  for (const char* name : kProgramFiles) {
    if (!platform::IsFile(paths.runtime / name)) {
      what = std::string("resources/runtime/") + name;
      return false;
    }
  }
  if (!platform::IsFile(paths.assets / kImportMarker)) {
    what = "resources/assets (no finished import)";
    return false;
  }
  for (const char* name : kRequiredGameFiles) {
    if (!platform::IsFile(paths.assets / name)) {
      what = std::string("resources/assets/") + name;
      return false;
    }
  }
  return true;
}

void RestoreInterruptedImport(const Paths& paths) {
  if (!platform::IsFolder(paths.assetsPrevious)) return;
  if (platform::IsFile(paths.assets / kImportMarker)) {
    // The swap finished; only the old data's removal was cut off.
    platform::RemoveTree(paths.assetsPrevious);
    return;
  }
  // Without a marker the old data can't be shown to be whole, so both folders stay as they are.
  if (!platform::IsFile(paths.assetsPrevious / kImportMarker)) return;
  // An unmarked folder here would block the rename, which doesn't replace an existing target.
  if (platform::IsFolder(paths.assets)) platform::RemoveTree(paths.assets);
  if (platform::RenameNoReplace(paths.assetsPrevious, paths.assets)) {
    SetupLog("Restored resources/assets from an interrupted import.");
  }
}

}  // namespace tb::launcher
