#include "import/saves_folder.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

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

bool left_out(const fs::path& name, const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (EqualsIgnoreCase(name.string(), n)) return true;
  return false;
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

bool CreateSavesFolder(const Paths& paths, const fs::path& folder) {
  // In a shared installation every user's game keeps its saves and
  // settings there.
  return IsInsideFolder(folder, paths.resources) ? platform::CreateSharedFolders(folder)
                                                 : platform::CreateFolders(folder);
}

SavesCopy CopySaves(const fs::path& from, const fs::path& to, const std::vector<std::string>& leftOut,
                    bool shared) {
  SavesCopy result;
  auto miss = [&result](const fs::path& what, const std::string& why) { result.Miss(what.string() + " " + why); };
  auto make = [shared](const fs::path& folder) {
    return shared ? platform::CreateSharedFolders(folder) : platform::CreateFolders(folder);
  };
  // Folder by folder, so one that cannot be read is named and the others
  // are still copied.
  std::vector<fs::path> folders{fs::path()};
  while (!folders.empty()) {
    const fs::path relative = folders.back();
    folders.pop_back();
    std::error_code ec;
    fs::directory_iterator it(from / relative, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const fs::path inside = relative / it->path().filename();
      std::error_code sec;
      // Links are not followed: they could point anywhere, or in a circle.
      // A cut copy's temporary is no save.
      if (it->is_symlink(sec) || inside.native().ends_with(kCopySuffix)) continue;
      if (relative.empty() && left_out(inside, leftOut)) continue;
      const fs::path destination = to / inside;
      if (it->is_directory(sec)) {
        // The new folder may lie inside the old one: never copy it into itself.
        if (IsInsideFolder(it->path(), to)) continue;
        make(destination);  // one that cannot be made fails its files' copies
        folders.push_back(inside);
        continue;
      }
      if (!it->is_regular_file(sec)) continue;
      if (platform::IsFolder(destination)) {
        miss(inside, "could not be copied (a folder of that name is in its place)");
        continue;
      }
      // A file of that name is the player's own and stays.
      if (platform::Exists(destination)) continue;
      if (::access(it->path().c_str(), R_OK) != 0) {
        miss(inside, "could not be copied (you may not read it)");
        continue;
      }
      make(destination.parent_path());
      if (CopyFileChunked(it->path(), destination)) {
        ++result.copied;
      } else {
        miss(inside, "could not be copied (" + platform::WriteFailureCause(errno, destination.parent_path()) + ")");
      }
    }
    if (ec) {
      const bool denied = ec.value() == EACCES || ec.value() == EPERM;
      miss(relative.empty() ? from : relative,
           "could not be read (" + (denied ? std::string("you may not read it") : ec.message()) + ")");
    }
  }
  return result;
}

std::string MissedText(const SavesCopy& copy) {
  if (copy.missed == 0) return {};
  std::string text = copy.firstMissed;
  if (copy.missed > 1)
    text += "; " + std::to_string(copy.missed - 1) + (copy.missed == 2 ? " other was" : " others were") +
            " not copied either";
  return text;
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
  const bool made = CreateSavesFolder(paths, candidate);
  const int make_error = errno;
  {
    fs::path probe = candidate / ".tb-write-test";
    platform::OutFile test;
    if (!test.Open(probe)) {
      // A folder that could not be made is the cause, not its absence.
      const int error = made ? errno : make_error;
      message = "Tamberlyn Q88 can't write to " + candidate.string() + " (" +
                platform::WriteFailureCause(error, candidate) + "). Choose a folder you can save files in.";
      return false;
    }
    test.Close();
    platform::RemoveFile(probe);
  }
  const fs::path old_saves = paths.saves;
  int copied = 0;
  if (!SamePath(candidate, old_saves) && platform::IsFolder(old_saves)) {
    const SavesCopy copy =
        CopySaves(old_saves, candidate, {"cache", "native_shaders"}, IsInsideFolder(candidate, paths.resources));
    if (copy.missed > 0) {
      // The location file keeps naming the folder that holds every save; a
      // later move copies only what is missing.
      message = "Tamberlyn Q88 could not copy all your saves and settings to " + candidate.string() + ": " +
                MissedText(copy) + ". They stay in " + old_saves.string() +
                ", which the game keeps using. Fix that or choose another folder, then try again.";
      SetupLog("FAILED: the saves folder was not moved to " + candidate.string() + ": " + MissedText(copy) + " (" +
               std::to_string(copy.copied) + " files copied from " + old_saves.string() + ")");
      return false;
    }
    copied = copy.copied;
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
