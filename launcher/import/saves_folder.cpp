#include "import/saves_folder.h"

#include <system_error>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "platform/files.h"

namespace tb::launcher {

namespace {

constexpr const char* kHoldsGame = "That folder holds the game itself. Choose a folder of its own for your saves.";

std::string with_separator(const fs::path& path) {
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(path, ec);
  std::string text = (ec ? path : canonical).lexically_normal().string();
  if (text.empty() || text.back() != '/') text.push_back('/');
  return text;
}

// Copies the old saves below new_folder without overwriting; the count.
int copy_old_saves(const fs::path& old_saves, const fs::path& new_folder) {
  int copied = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(old_saves, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    fs::path relative = RelativePath(it->path(), old_saves);
    std::string first = relative.begin()->string();
    std::error_code sec;
    bool folder = it->is_directory(sec) && !it->is_symlink(sec);
    // The new folder may lie inside the old one: never copy it into itself.
    if (EqualsIgnoreCase(first, "cache") || EqualsIgnoreCase(first, "native_shaders") ||
        (folder && IsInsideFolder(it->path(), new_folder))) {
      if (folder) it.disable_recursion_pending();
      continue;
    }
    fs::path destination = new_folder / relative;
    // Links are not followed: they could point anywhere, or in a circle.
    if (it->is_symlink(sec)) continue;
    if (folder) {
      platform::CreateFolders(destination);
    } else if (it->is_regular_file(sec)) {
      if (platform::Exists(destination)) continue;
      platform::CreateFolders(destination.parent_path());
      if (CopyFileChunked(it->path(), destination)) ++copied;
    }
  }
  return copied;
}

// Why the location file would not give the folder back, in the player's
// words; empty when it would (the reader's rule, SavesLocationFromText).
std::string cannot_record(const std::string& folder) {
  if (folder.find('\0') != std::string::npos) return "holds a NUL character";
  if (folder.find_first_of("\r\n") != std::string::npos) return "holds a line break";
  if (folder.back() == ' ') return "ends in a space";
  if (folder.size() > kLongestSavesPath) return "is longer than " + std::to_string(kLongestSavesPath) + " bytes";
  if (SavesLocationFromText(folder + "\r\n") != fs::path(folder)) return "is not UTF-8 text";
  return {};
}

}  // namespace

bool IsInsideFolder(const fs::path& a, const fs::path& b) {
  std::string ta = with_separator(a);
  std::string tb = with_separator(b);
  return ta.size() >= tb.size() && EqualsIgnoreCase(std::string_view(ta).substr(0, tb.size()), tb);
}

bool SetSavesFolder(Paths& paths, const std::string& requested, std::string& message) {
  fs::path candidate = requested.empty() ? paths.resources / "userdata" : fs::path(requested);
  if (!requested.empty()) {
    if (!candidate.is_absolute()) {
      message = "Choose a full folder path for your saves.";
      return false;
    }
    // Refused before anything is made: the next start of either program
    // would read another folder from the location file.
    if (const std::string why = cannot_record(requested); !why.empty()) {
      message = "Tamberlyn Q88 can't record that folder for your saves: its path " + why +
                ". Choose or rename a folder so that its path does not.";
      return false;
    }
    if (IsInsideFolder(candidate, paths.runtime) || IsInsideFolder(candidate, paths.assets) ||
        IsInsideFolder(paths.resources, candidate) || IsInsideFolder(candidate, paths.importStaging) ||
        IsInsideFolder(candidate, paths.assetsPrevious) ||
        IsInsideFolder(candidate, paths.resources / ".update")) {
      message = kHoldsGame;
      return false;
    }
  }
  platform::CreateFolders(candidate);
  {
    fs::path probe = candidate / ".tb-write-test";
    platform::OutFile test;
    if (!test.Open(probe)) {
      message = "Tamberlyn Q88 can't write to " + candidate.string() + ". Choose a folder you can save files in.";
      return false;
    }
    test.Close();
    platform::RemoveFile(probe);
  }
  const fs::path old_saves = paths.saves;
  int copied = 0;
  if (!SamePath(candidate, old_saves) && platform::IsFolder(old_saves)) {
    copied = copy_old_saves(old_saves, candidate);
  }
  if (requested.empty()) {
    platform::RemoveFile(paths.locationFile);
  } else if (!WriteFileAtomic(paths.locationFile, candidate.string() + "\r\n")) {
    message = "Could not record the saves folder in resources (" + platform::WriteFailureCause(errno) + ").";
    return false;
  }
  paths.customSaves = !requested.empty();
  paths.saves = candidate;
  paths.settingsFile = candidate / "tb.toml";
  SetupLog("Saves and settings folder: " + candidate.string() + " (" + std::to_string(copied) +
           " files copied from " + old_saves.string() + ")");
  if (copied > 0) {
    message = "Your saves and settings were copied to " + candidate.string() + ". The old copy in " +
              old_saves.string() + " was left as it was.";
  } else {
    message = "Saves and settings will be kept in " + candidate.string() + ".";
  }
  return true;
}

}  // namespace tb::launcher
