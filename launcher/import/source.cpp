/*
 * Finds game data to import: package files, recognised by their header, and the data of an earlier
 * installation, recognised by its required files. ClassifySource judges the one path the player
 * chose and explains a failure in its error text, while FindPackages searches around a given
 * folder and simply returns an empty list when nothing turns up. Both test a folder for installed
 * data before they search it for packages. Package searches skip symbolic links and stop at fixed
 * limits.
 */
#include "import/source.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "app/file_helpers.h"
#include "import/game_identity.h"
#include "import/import_state.h"
#include "platform/files.h"

namespace tb::launcher {

namespace {

constexpr uint64_t kMinimumPackage = 49152;
constexpr int kMaxDepth = 7;
constexpr int kMaxEntries = 20000;
constexpr int kMaxCandidates = 400;
constexpr int kMaxParentEntries = 200;
constexpr uint32_t kArcadeTitle = 0x000D0000;

// Shared by a whole search, recursion included, so the limits hold for the total and not for each
// folder.
struct ScanCounters {
  int entries = 0;
  int candidates = 0;
};

// The high byte comes first, whatever the machine's own order: 00 0D 00 00 gives 0x000D0000.
uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Kind and path decide what is a duplicate, and the first entry stays. Size is ignored, which lets
// FindPackages add entries with size 0 and measure them later.
void add_unique(std::vector<Source>& list, const Source& source) {
  for (const auto& s : list) {
    if (s.kind == source.kind && SamePath(s.path, source.path)) return;
  }
  list.push_back(source);
}

constexpr auto kWalkOptions = fs::directory_options::skip_permission_denied;

// Handles a folder's own files before its subfolders, so packages near the top are met before
// deeper folders use up the limits. From depth 0 it reads levels 0 to 6; at 7 it returns at once.
void scan_folder(const fs::path& folder, int depth, ScanCounters& counters, std::vector<Source>& list) {
  if (depth >= kMaxDepth) return;
  std::vector<fs::path> folders;
  std::error_code ec;
  fs::directory_iterator it(folder, kWalkOptions, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // The test sees the count before the increment: entry 20000 is still handled and the next one
    // ends the scan. The count stays past the limit, so calls for the remaining folders end at
    // their first entry too.
    if (counters.entries++ > kMaxEntries - 1) return;
    const fs::directory_entry& entry = *it;
    std::error_code sec;
    if (entry.is_symlink(sec)) continue;
    if (entry.is_directory(sec)) {
      folders.push_back(entry.path());
    } else if (entry.is_regular_file(sec)) {
      uint64_t size = entry.file_size(sec);
      if (sec || counters.candidates > kMaxCandidates - 1 || size < kMinimumPackage) continue;
      ++counters.candidates;
      std::string error;
      uint64_t checked = 0;
      if (CheckPackageFile(entry.path(), error, checked)) {
        list.push_back(Source{SourceKind::Package, entry.path(), checked});
      }
    }
  }
  for (const auto& sub : folders) scan_folder(sub, depth + 1, counters, list);
}

fs::path own_resources() {
  return BuildPaths().resources;
}

}  // namespace

std::string SourceLabel(const Source& source) {
  if (source.kind == SourceKind::PreviousInstall) return "Previous install: " + source.path.string();
  return source.path.string();
}

// The size is filled in as soon as the file's length is known, even when a later test refuses the
// file; error is written only on refusal. The tests go from general to specific, and the first
// that fails chooses the player's text.
bool CheckPackageFile(const fs::path& path, std::string& error, uint64_t& size) {
  platform::InFile file;
  if (!file.Open(path, false)) {
    error = "The selected file could not be opened.";
    return false;
  }
  std::array<uint8_t, 4096> header{};
  std::optional<uint64_t> file_size = file.Size();
  if (file_size) size = *file_size;
  int64_t got = file_size ? file.Read(header.data(), header.size()) : -1;
  const GameIdentity& game = Game();
  // Without the identity every file would be refused for another reason
  // (another game's title, a wrong name): the true one comes first.
  if (!game.configured()) {
    error = kNoIdentityText;
    return false;
  }
  // A full header must have been read before the fields at 0x344 and 0x360 are looked at.
  if (!file_size || got < static_cast<int64_t>(header.size()) || *file_size < kMinimumPackage) {
    error = "This file is too small to be an Xbox 360 package.";
    return false;
  }
  if (std::memcmp(header.data(), "CON ", 4) != 0 && std::memcmp(header.data(), "LIVE", 4) != 0 &&
      std::memcmp(header.data(), "PIRS", 4) != 0) {
    error = "This is not an Xbox 360 package. Choose the Tamberlyn Q88 package file itself (" +
            game.packagePrefix + "...).";
    return false;
  }
  uint32_t title = be32(header.data() + 0x360);
  if (title != game.titleId) {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "This package is for a different game (title ID %08X). Tamberlyn Q88 is %08X.", title,
                  game.titleId);
    error = text;
    return false;
  }
  if (be32(header.data() + 0x344) != kArcadeTitle) {
    error = "This Tamberlyn Q88 package is not the game itself (it may be a title update, save or theme).";
    return false;
  }
  return true;
}

// Takes the first of three places, in the order listed, where every required file exists. The root
// is written only on success.
bool FindInstallData(const fs::path& folder, fs::path& root) {
  for (const fs::path& candidate : {folder, folder / "Game", folder / "resources"}) {
    if (!platform::IsFile(candidate / "assets" / "default.xex")) continue;
    bool complete = true;
    for (const char* name : kRequiredGameFiles) {
      if (!platform::IsFile(candidate / "assets" / name)) {
        complete = false;
        break;
      }
    }
    if (complete) {
      root = candidate;
      return true;
    }
  }
  return false;
}

// A missing folder gives 0, and an error during the walk ends it with the sum reached so far.
uint64_t FolderSize(const fs::path& folder) {
  uint64_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, kWalkOptions, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code sec;
    if (it->is_regular_file(sec) && !it->is_symlink(sec)) total += it->file_size(sec);
  }
  return total;
}

std::vector<Source> ClassifySource(const fs::path& chosen, std::string& error) {
  return ClassifySource(chosen, own_resources(), error);
}

// The test for installed data comes before the package search, so a folder that holds both yields
// the installation alone. For a single file the error text is the one CheckPackageFile chose.
std::vector<Source> ClassifySource(const fs::path& chosen, const fs::path& own, std::string& error) {
  std::vector<Source> list;
  std::error_code ec;
  fs::path path = fs::absolute(chosen, ec);
  if (ec) path = chosen;
  if (platform::IsFile(path)) {
    uint64_t size = 0;
    if (CheckPackageFile(path, error, size)) list.push_back(Source{SourceKind::Package, path, size});
    return list;
  }
  if (platform::IsFolder(path)) {
    fs::path root;
    if (FindInstallData(path, root)) {
      if (SamePath(root, own)) {
        error = "That is this copy's own game data. Choose your Xbox 360 package instead.";
        return list;
      }
      list.push_back(Source{SourceKind::PreviousInstall, root, FolderSize(root / "assets")});
      return list;
    }
    ScanCounters counters;
    std::vector<Source> found;
    scan_folder(path, 0, counters, found);
    for (const auto& s : found) add_unique(list, s);
    if (list.empty()) error = "No Tamberlyn Q88 package was found in that folder.";
    return list;
  }
  error = "The selected file or folder could not be found.";
  return list;
}

// Looks at the files directly in the folder, then at each subfolder, then for an earlier
// installation nearby. The last two steps can meet the same installation, and add_unique keeps
// one.
std::vector<Source> FindPackages(const fs::path& folder) {
  std::vector<Source> list;
  std::vector<fs::path> folders;
  std::error_code ec;
  fs::directory_iterator it(folder, kWalkOptions, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code sec;
    if (entry.is_symlink(sec)) continue;
    std::string name = entry.path().filename().string();
    if (entry.is_directory(sec)) {
      if (EqualsIgnoreCase(name, "resources") || EqualsIgnoreCase(name, "licenses")) continue;
      if (EqualsIgnoreCase(name, "Game Package")) {
        // This folder goes to the front because the counters below are shared: searched late, it
        // could find the limits already used up.
        folders.insert(folders.begin(), entry.path());
      } else {
        folders.push_back(entry.path());
      }
    } else if (entry.is_regular_file(sec)) {
      uint64_t size = entry.file_size(sec);
      if (sec || size < kMinimumPackage) continue;
      std::string error;
      uint64_t checked = 0;
      if (CheckPackageFile(entry.path(), error, checked)) {
        add_unique(list, Source{SourceKind::Package, entry.path(), checked});
      }
    }
  }
  ScanCounters counters;
  for (const auto& sub : folders) {
    fs::path root;
    if (FindInstallData(sub, root)) {
      add_unique(list, Source{SourceKind::PreviousInstall, root, 0});
    } else {
      std::vector<Source> found;
      scan_folder(sub, 1, counters, found);
      for (const auto& s : found) add_unique(list, s);
    }
  }
  fs::path previous = FindPreviousInstall(folder);
  if (!previous.empty()) add_unique(list, Source{SourceKind::PreviousInstall, previous, 0});
  // Measured last, when duplicates are gone, so that the same data folder is not walked twice.
  for (auto& s : list) {
    if (s.kind == SourceKind::PreviousInstall) s.size = FolderSize(s.path / "assets");
  }
  return list;
}

// Tries the folder's own Game, then a Game folder beside the setup program in the parent, then
// sibling folders that contain the setup program or the launcher. The first complete one wins.
fs::path FindPreviousInstall(const fs::path& folder) {
  fs::path root;
  if (FindInstallData(folder / "Game", root)) return root;
  fs::path parent = folder.parent_path();
  if (parent.empty() || parent == folder) return {};
  if (platform::IsFile(parent / "Setup Tamberlyn Q88") && FindInstallData(parent / "Game", root)) {
    return root;
  }
  std::error_code ec;
  fs::directory_iterator it(parent, kWalkOptions, ec);
  int seen = 0;
  // Skipped entries count towards the 200 as well, so a crowded parent folder is read only in
  // part.
  for (; !ec && it != fs::directory_iterator() && seen < kMaxParentEntries; it.increment(ec), ++seen) {
    const fs::directory_entry& entry = *it;
    std::error_code sec;
    if (entry.is_symlink(sec) || !entry.is_directory(sec)) continue;
    if (SamePath(entry.path(), folder)) continue;
    if (!platform::IsFile(entry.path() / "Setup Tamberlyn Q88") &&
        !platform::IsFile(entry.path() / kLauncherFileName)) {
      continue;
    }
    for (const fs::path& candidate : {entry.path() / "Game", entry.path() / "resources"}) {
      if (platform::IsFile(candidate / "assets" / "default.xex") && FindInstallData(candidate, root)) {
        return root;
      }
    }
  }
  return {};
}

}  // namespace tb::launcher
