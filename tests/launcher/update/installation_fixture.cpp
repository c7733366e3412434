/*
 * Builds a throwaway installation on disk and deletes it when the fixture goes out of scope. The
 * constructor clears a folder of its own, derives the paths from the launcher's place under
 * install and writes the old tree to that root. Trees are plain maps from relative path to
 * content, so what WriteTree lays down ReadTree turns back into a map that compares with ==.
 */
#include "launcher/update/installation_fixture.h"

#include <unistd.h>

#include <fstream>

namespace tb::test {

namespace fs = std::filesystem;

InstallationFixture::InstallationFixture(const std::string& name, const fs::path& base) {
  // The process id keeps test programs running at once apart. Within one process the name must do
  // so: a second fixture with the same name and base would delete the first one's folder.
  folder_ = (base.empty() ? fs::temp_directory_path() : base) /
            ("tb-update-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(folder_);
  fs::create_directories(folder_ / "install");
  paths_ = tb::launcher::BuildPathsFor(folder_ / "install" / tb::launcher::kLauncherFileName);
  WriteTree(paths_.root, OldInstallation());
  // A stream creates files without the execute bit, so the owner's is added here to make the
  // launcher runnable.
  fs::permissions(paths_.launcherExe, fs::perms::owner_all, fs::perm_options::add);
}

InstallationFixture::~InstallationFixture() {
  // With an error_code a failed removal is ignored; an exception leaving a destructor would end
  // the program.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

FileTree InstallationFixture::OldInstallation() {
  return {
      {"Tamberlyn Q88", "old launcher"},
      {"README.txt", "old readme"},
      {"licenses/zlib.txt", "old licence"},
      {"licenses/only-old.txt", "kept"},
      {"resources/runtime/Tamberlyn Q88", "old game"},
      {"resources/runtime/version.txt", "0.9.7c\r\n"},
      {"resources/runtime/logs/setup.log", "old log\n"},
      {"resources/assets/default.xex", "game data"},
      {"resources/userdata/tb.toml", "settings"},
      {"notes.txt", "player's own file"},
  };
}

FileTree InstallationFixture::Release(const std::string& version) {
  return {
      {"Tamberlyn Q88", "new launcher " + version},
      {"README.txt", "new readme"},
      {"licenses/zlib.txt", "new licence"},
      {"licenses/curl.txt", "added licence"},
      {"resources/runtime/Tamberlyn Q88", "new game " + version},
      {"resources/runtime/version.txt", version + "\r\n"},
      {"resources/runtime/logs/setup.log", "release log\n"},
      {"resources/assets/default.xex", "release data"},
      {"second.exe", "not a program file"},
  };
}

void InstallationFixture::WriteTree(const fs::path& base, const FileTree& files) const {
  for (const auto& [relative, content] : files) {
    fs::path path = base / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }
}

// A base that is missing gives an empty map, and an error during the walk ends it with the files
// read so far.
FileTree InstallationFixture::ReadTree(const fs::path& base) {
  FileTree files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // The installation's lock files are not its state.
    if (!it->is_regular_file() || it->path().filename() == ".installation.lock" ||
        it->path().filename() == ".running.lock")
      continue;
    std::ifstream in(it->path(), std::ios::binary);
    files[it->path().lexically_relative(base).generic_string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace tb::test
