#include "import/saves_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "import/update_leftovers.h"
#include "platform/files.h"
#include "platform/named_mutex.h"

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

bool is_link(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Whether both files hold the same bytes; one that cannot be read does not.
bool same_bytes(const fs::path& a, const fs::path& b) {
  platform::InFile fa;
  platform::InFile fb;
  if (!fa.Open(a) || !fb.Open(b) || !fa.Size() || fa.Size() != fb.Size()) return false;
  constexpr size_t kChunk = 1 << 16;
  std::vector<char> ba(kChunk);
  std::vector<char> bb(kChunk);
  for (;;) {
    const int64_t na = fa.Read(ba.data(), kChunk);
    const int64_t nb = fb.Read(bb.data(), kChunk);
    if (na < 0 || na != nb) return false;
    if (na == 0) return true;
    if (!std::equal(ba.begin(), ba.begin() + na, bb.begin())) return false;
  }
}

// The first of F.before-move, F.before-move-2 ... F.before-move-99 that is
// free; empty when none is.
fs::path free_aside_name(const fs::path& file) {
  for (int n = 1; n <= 99; ++n) {
    fs::path kept = file;
    kept += kSetAsideSuffix;
    if (n > 1) kept += "-" + std::to_string(n);
    if (!platform::Exists(kept) && !is_link(kept)) return kept;
  }
  return {};
}

std::string stay_text(const fs::path& saves) {
  return "Your saves and settings stay in " + saves.string() + ".";
}

constexpr size_t kSetAsideNamed = 3;

// The files of the new folder that the saves in use took the place of, and
// the names they are kept under there; empty when there were none.
std::string set_aside_text(const SavesCopy& copy, const fs::path& folder) {
  if (copy.setAside.empty()) return {};
  std::string text = " " + folder.string() + " held other copies of " +
                     (copy.setAside.size() == 1 ? "one of them, kept there" : "some of them, kept there") +
                     " under new names: ";
  // In the order of their names, whatever order the folder listed them in.
  std::vector<std::pair<fs::path, fs::path>> aside = copy.setAside;
  std::sort(aside.begin(), aside.end());
  for (size_t i = 0; i < aside.size() && i < kSetAsideNamed; ++i) {
    const auto& [name, kept] = aside[i];
    if (i > 0) text += ", ";
    text += name.lexically_relative(folder).string() + " as " + kept.lexically_relative(folder).string();
  }
  if (const size_t more = copy.setAside.size() > kSetAsideNamed ? copy.setAside.size() - kSetAsideNamed : 0)
    text += ", and " + std::to_string(more) + (more == 1 ? " other" : " others") + " with " + kSetAsideSuffix +
            " added to " + (more == 1 ? "its" : "their") + " name";
  return text + ".";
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
                    bool shared, ExistingSave existing) {
  SavesCopy result;
  auto miss = [&result](const fs::path& what, const std::string& why) { result.Miss(what.string() + " " + why); };
  auto make = [shared, &result](const fs::path& folder) {
    const bool there = platform::Exists(folder);
    const bool made = shared ? platform::CreateSharedFolders(folder) : platform::CreateFolders(folder);
    if (made && !there) result.madeFolders.push_back(folder);
  };
  auto copy_failed = [&](const fs::path& inside, const fs::path& destination) {
    miss(inside, "could not be copied (" + platform::WriteFailureCause(errno, destination.parent_path()) + ")");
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
      // A link standing in the place of a save is set aside like a file.
      const bool there =
          platform::Exists(destination) || (existing == ExistingSave::SetAside && is_link(destination));
      if (there && (existing == ExistingSave::Keep || same_bytes(it->path(), destination))) continue;
      if (::access(it->path().c_str(), R_OK) != 0) {
        miss(inside, "could not be copied (you may not read it)");
        continue;
      }
      make(destination.parent_path());
      if (!there) {
        if (!CopyFileChunked(it->path(), destination)) {
          copy_failed(inside, destination);
          continue;
        }
        result.added.push_back(destination);
        ++result.copied;
        continue;
      }
      // The copy in use goes in; the other stays beside it, never replaced.
      const fs::path kept = free_aside_name(destination);
      if (kept.empty()) {
        miss(inside, std::string("could not be copied (every name for keeping the copy there beside it, ") +
                         destination.filename().string() + kSetAsideSuffix + " and on, is taken)");
        continue;
      }
      if (!platform::RenameNoReplace(destination, kept)) {
        copy_failed(inside, destination);
        continue;
      }
      if (!CopyFileChunked(it->path(), destination)) {
        const int error = errno;
        platform::RenameNoReplace(kept, destination);
        errno = error;
        copy_failed(inside, destination);
        continue;
      }
      result.setAside.emplace_back(destination, kept);
      ++result.copied;
    }
    if (ec) {
      const bool denied = ec.value() == EACCES || ec.value() == EPERM;
      miss(relative.empty() ? from : relative,
           "could not be read (" + (denied ? std::string("you may not read it") : ec.message()) + ")");
    }
  }
  return result;
}

void UndoSavesCopy(const SavesCopy& copy) {
  for (const fs::path& file : copy.added) platform::RemoveFile(file);
  for (const auto& [name, kept] : copy.setAside) platform::RenameReplace(kept, name);
  for (auto folder = copy.madeFolders.rbegin(); folder != copy.madeFolders.rend(); ++folder)
    platform::RemoveEmptyFolders(*folder, folder->parent_path());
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
  const fs::path old_saves = paths.saves;
  // No game may run while its saves move: it would go on saving to the old
  // folder, and a game started meanwhile would read a half-copied one.
  platform::NamedMutex games;
  switch (LockAgainstGames(paths, games)) {
    case platform::NamedMutex::Status::Owned:
      break;
    case platform::NamedMutex::Status::AlreadyHeld:
      message = (InstallationBusy(paths) ? InstallationBusyText(paths) : GamesHoldText(paths)) + " " +
                stay_text(old_saves);
      return false;
    case platform::NamedMutex::Status::Failed:
      message = LockFileProblem(kRunningLockName, errno) + ". " + stay_text(old_saves);
      return false;
  }
  // The topmost folder this try makes, taken back should it fail.
  fs::path first_made;
  for (fs::path f = candidate; !f.empty() && !platform::Exists(f); f = f.parent_path()) {
    first_made = f;
    if (f == f.parent_path()) break;
  }
  auto take_back = [&](const SavesCopy& copy) {
    const int error = errno;
    UndoSavesCopy(copy);
    if (!first_made.empty()) platform::RemoveEmptyFolders(candidate, first_made.parent_path());
    errno = error;
  };
  const bool made = CreateSavesFolder(paths, candidate);
  const int make_error = errno;
  {
    fs::path probe = candidate / ".tb-write-test";
    platform::OutFile test;
    if (!test.Open(probe)) {
      // A folder that could not be made is the cause, not its absence.
      const int error = made ? errno : make_error;
      take_back({});
      message = "Tamberlyn Q88 can't write to " + candidate.string() + " (" +
                platform::WriteFailureCause(error, candidate) + "). Choose a folder you can save files in.";
      return false;
    }
    test.Close();
    platform::RemoveFile(probe);
  }
  SavesCopy copy;
  if (!SamePath(candidate, old_saves) && platform::IsFolder(old_saves)) {
    copy = CopySaves(old_saves, candidate, {"cache", "native_shaders"}, IsInsideFolder(candidate, paths.resources),
                     ExistingSave::SetAside);
    if (copy.missed > 0) {
      // The location file keeps naming the folder that holds every save,
      // and the new one is left as it was.
      take_back(copy);
      message = "Tamberlyn Q88 could not copy all your saves and settings to " + candidate.string() + ": " +
                MissedText(copy) + ". They stay in " + old_saves.string() +
                ", which the game keeps using. Fix that or choose another folder, then try again.";
      SetupLog("FAILED: the saves folder was not moved to " + candidate.string() + ": " + MissedText(copy) + " (" +
               std::to_string(copy.copied) + " files copied from " + old_saves.string() + " and taken back)");
      return false;
    }
  }
  if (requested.empty()) {
    platform::RemoveFile(paths.locationFile);
  } else if (!WriteFileAtomic(paths.locationFile, candidate.string() + "\r\n")) {
    const std::string cause = platform::WriteFailureCause(errno);
    take_back(copy);
    message = "Could not record the saves folder in resources (" + cause + "). " + stay_text(old_saves);
    return false;
  }
  paths.customSaves = !requested.empty();
  paths.saves = candidate;
  paths.settingsFile = candidate / "tb.toml";
  const std::string aside = set_aside_text(copy, candidate);
  SetupLog("Saves and settings folder: " + candidate.string() + " (" + std::to_string(copy.copied) +
           " files copied from " + old_saves.string() + ")" + aside);
  if (copy.copied > 0) {
    message = "Your saves and settings were copied to " + candidate.string() + ". The old copy in " +
              old_saves.string() + " was left as it was." + aside;
  } else {
    message = "Saves and settings will be kept in " + candidate.string() + ".";
  }
  return true;
}

}  // namespace tb::launcher
