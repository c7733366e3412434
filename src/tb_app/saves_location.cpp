// The saves folder and the settings file. The location file's first line is
// read leniently (byte-order mark, CR LF, trailing spaces) but never guessed
// at: a line that is not UTF-8, or no path at all, means no folder is
// recorded. The launcher reads the file by the same rule.
#include "tb_app/saves_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "rex/filesystem.h"
#include "rex/utf8.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

// The longest path the system takes; a longer line is not a location.
constexpr size_t kLongestPath = 4095;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Makes folder and the missing folders above it, each with its parent's
// group and other write bits rather than this user's umask (as the
// launcher makes the installation's folders); the set-group bit a folder
// took from its parent stays. False with errno when it is not a folder
// afterwards.
bool make_shared_folders(const fs::path& folder) {
  std::vector<fs::path> missing;
  struct stat st;
  for (fs::path f = folder; !f.empty() && ::stat(f.c_str(), &st) != 0; f = f.parent_path()) {
    missing.push_back(f);
    if (f == f.parent_path()) break;
  }
  for (auto f = missing.rbegin(); f != missing.rend(); ++f) {
    if (::mkdir(f->c_str(), 0755) != 0 && errno != EEXIST) return false;
    struct stat parent;
    struct stat made;
    if (::stat(f->parent_path().c_str(), &parent) == 0 && ::stat(f->c_str(), &made) == 0)
      ::chmod(f->c_str(), (made.st_mode & 07000) | 0755 | (parent.st_mode & 0022));
  }
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

// Why a write at place failed, as the player reads it.
std::string write_cause(int error, const fs::path& place) {
  struct statvfs disk;
  if ((error == ENOSPC || error == EDQUOT) && ::statvfs(place.c_str(), &disk) == 0 && disk.f_files > 0 &&
      disk.f_favail == 0)
    return "the disk has no room for more files";
  if (error == EACCES || error == EPERM) {
    struct stat st;
    if (::stat(place.c_str(), &st) == 0 && st.st_uid != ::geteuid()) return "it is another user's, closed to you";
    return "you may not write in it";
  }
  return rex::filesystem::WriteFailureText(error);
}

struct Unwritable {
  fs::path folder;
  int error = 0;
};

// The first folder at or below saves the game cannot write in; the caches
// are left out (without them the game only runs slower).
std::optional<Unwritable> unwritable_folder(const fs::path& saves) {
  // Made as the first save would make it.
  std::error_code made;
  fs::create_directories(saves, made);
  if (made) return Unwritable{saves, made.value()};
  const fs::path probe = saves / (".tb-write-test-" + std::to_string(::getpid()));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Unwritable{saves, errno};
  ::close(fd);
  ::unlink(probe.c_str());
  std::error_code ec;
  for (fs::recursive_directory_iterator it(saves, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type;
    if (it->is_symlink(type) || !it->is_directory(type)) continue;
    const std::string name = it->path().filename().string();
    if (it.depth() == 0 && (name == "cache" || name == "native_shaders")) {
      it.disable_recursion_pending();
      continue;
    }
    if (::access(it->path().c_str(), W_OK | X_OK) != 0) return Unwritable{it->path(), errno};
  }
  return std::nullopt;
}

}  // namespace

bool InRuntimeFolder(const fs::path& program_folder) {
  const std::string name = program_folder.filename().string();
  if (name.size() != 7) return false;
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower == "runtime";
}

fs::path BaseFolder(const fs::path& program_folder) {
  return InRuntimeFolder(program_folder) ? program_folder.parent_path() : program_folder;
}

fs::path ReadSavesLocation(const fs::path& program_folder) {
  if (!InRuntimeFolder(program_folder)) return {};
  std::ifstream in(BaseFolder(program_folder) / "userdata-location.txt", std::ios::binary);
  if (!in) return {};
  // Enough for a mark, the longest path and the byte that ends its line.
  std::string text(kByteOrderMark.size() + kLongestPath + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  std::string_view line = text;
  if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) line.remove_prefix(kByteOrderMark.size());
  line = line.substr(0, line.find_first_of("\r\n"));
  if (line.size() > kLongestPath) return {};
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  if (line.empty() || line.find('\0') != std::string_view::npos || !rex::IsValidUtf8(line)) return {};
  return fs::path(std::string(line));
}

fs::path SavesFolder(const fs::path& program_folder) {
  fs::path recorded = ReadSavesLocation(program_folder);
  if (recorded.empty()) return BaseFolder(program_folder) / "userdata";
  // Taken against the base folder rather than whatever the current folder
  // happens to be, so every use finds the same place.
  if (recorded.is_relative()) return BaseFolder(program_folder) / recorded;
  return recorded;
}

fs::path SettingsFilePath(const fs::path& program_folder) {
  if (InRuntimeFolder(program_folder)) return SavesFolder(program_folder) / "tb.toml";
  return program_folder / "tb.toml";
}

std::optional<std::string> MissingSavesFolderMessage(const fs::path& program_folder) {
  if (ReadSavesLocation(program_folder).empty()) return std::nullopt;
  const fs::path folder = SavesFolder(program_folder);
  std::error_code error;
  if (fs::is_directory(folder, error) && !error) return std::nullopt;
  return "Tamberlyn Q88 can't find your saves and settings folder:\n\n" + folder.string() +
         "\n\nConnect the drive it is on, or start " + LauncherName(program_folder) +
         " and choose another folder in its setup.";
}

std::string LauncherName(const fs::path& program_folder) {
  if (!InRuntimeFolder(program_folder)) return "the launcher, \"Tamberlyn Q88\",";
  return "the launcher, \"" + (BaseFolder(program_folder).parent_path() / "Tamberlyn Q88").string() + "\",";
}

void ShareUserFolders(const fs::path& program_folder) {
  if (!InRuntimeFolder(program_folder)) return;
  // Every user of a shared installation writes a log of their own there.
  make_shared_folders(program_folder / "logs");
  const fs::path saves = SavesFolder(program_folder);
  if (ReadSavesLocation(program_folder).empty()) make_shared_folders(saves);
  // What the game makes in a saves folder that others may write (saves,
  // settings, caches) is theirs to read and write too, or the next user's
  // game could read or keep none of it: each class of users that may write
  // the folder is left out of the umask whole.
  struct stat st;
  if (::stat(saves.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  const mode_t open = ((st.st_mode & 0020) != 0 ? 0070 : 0) | ((st.st_mode & 0002) != 0 ? 0007 : 0);
  if (open != 0) {
    const mode_t mask = ::umask(0);
    ::umask(mask & ~open);
  }
}

std::optional<std::string> SavesWriteProblem(const fs::path& program_folder) {
  const auto problem = unwritable_folder(SavesFolder(program_folder));
  if (!problem) return std::nullopt;
  std::string text = "Tamberlyn Q88 can't save in your saves and settings folder:\n\n" + problem->folder.string() +
                     "\n(" + write_cause(problem->error, problem->folder) +
                     ").\n\nYou can play, but your progress and changes to the settings will not be kept.";
  if (problem->error == ENOSPC || problem->error == EDQUOT) {
    text += "\nFree some space on its disk, then start the game again.";
  } else {
    text += "\nAsk whoever installed the game to let you write there, or start\n" + LauncherName(program_folder) +
            "\nwith --setup and choose a folder of your own for your saves.";
  }
  return text;
}

}  // namespace tb
