/*
 * Gives each test a throwaway installation below temp_, with a shell script standing in for the
 * game. SetUp must run first, since it fills the paths and bytes the other methods use and points
 * process-wide hooks and folders at this installation; TearDown clears the hooks and folder
 * settings before deleting the tree. GameFiles supplies the data: WritePackage packs it,
 * WritePreviousInstall writes it out as loose files, and InstallOldAssets borrows only its paths.
 * What the script records on starting comes back through WaitForGameStart.
 */
#include "launcher/support/installation_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/setup_log.h"
#include "launcher/support/roomy_disk.h"
#include "import/game_identity.h"
#include "import/game_start.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/process.h"

namespace tb::launcher::test {

namespace fs = std::filesystem;

// The hook is process-wide and stays set until replaced. It returns 0 once the child has been
// reaped, whatever its exit status, or the spawn's error code.
void StartGamesBesideTheTest() {
  platform::SetReplaceHook([](const fs::path& program, const std::vector<std::string>& args, const fs::path& folder) {
    const platform::SpawnResult started = platform::SpawnProcess(program, args, folder);
    // The fake game ends at once; it has let go of the installation's hold
    // it inherited before the test goes on.
    if (started.ok) ::waitpid(started.pid, nullptr, 0);
    return started.ok ? 0 : started.error;
  });
}

void InstallationTest::SetUp() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Parameterised tests have slashes in their names, which would nest folders: "Sizes/CopyTest"
  // becomes "Sizes_CopyTest". The process id in the path keeps test programs running at once
  // apart.
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  temp_ = fs::path(testing::TempDir()) / ("tb_install_" + std::to_string(::getpid())) / name;
  fs::remove_all(temp_);
  root_ = temp_ / "Tamberlyn Q88 Folder";
  desktop_ = temp_ / "Desktop";
  fs::create_directories(root_);
  fs::create_directories(desktop_);
  platform::SetLockFolder(temp_ / "locks");
  ::setenv("TB_NO_DIALOGS", "1", 1);
  StartGamesBesideTheTest();

  // The fake game writes its folder and arguments, one a line, then exits.
  fs::path game = root_ / "resources" / "runtime" / "Tamberlyn Q88";
  // The record is written under another name and then renamed, so a reader that finds started.txt
  // finds it complete. Both names are relative, so they land in the folder the game is started in.
  WriteFile(game,
            "#!/bin/sh\n"
            "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > started.tmp\n"
            "mv started.tmp started.txt\n");
  ::chmod(game.c_str(), 0755);
  WriteFile(root_ / "Tamberlyn Q88", "launcher");
  paths_ = BuildPathsFor(root_ / "Tamberlyn Q88");

  // The digest below is taken from these same bytes, so GameFiles' default.xex matches the
  // expected identity. The odd 333 bytes leave the last 4 KiB block partly filled.
  xex_ = PatternBytes(2 * 1024 * 1024 + 333, 77);
  GameIdentity id;
  id.titleId = kTestTitleId;
  id.packagePrefix = kTestPrefix;
  id.expectedXexDigest = Sha256Hex(xex_);
  SetGameIdentity(id);
  SetLogFolder(paths_.logs);
}

void InstallationTest::TearDown() {
  platform::SetFaultHook({});
  platform::SetReplaceHook({});
  TakeGameStartRequest();
  test::UseRoomyDisk();
  SetLogFolder({});
  platform::SetLockFolder({});
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing out of the teardown.
  fs::remove_all(temp_, ec);
  fs::remove(temp_.parent_path(), ec);  // only once the last test of this run is gone
}

std::map<std::string, std::string> InstallationTest::GameFiles() const {
  return {
      {"default.xex", xex_},
      {"ArcadeInfo.xml", "<arcade/>"},
      {"music.xwb", PatternBytes(300000, 5)},
      {"sfx.xwb", PatternBytes(9000, 6)},
      {"files/loc/english/title/default.str", ExpectedDefaultStr()},
      {"files/media/intro.bik", PatternBytes(5 * 4096 + 1, 7)},
      {"files/empty.dat", ""},
  };
}

// The map iterates in path order, so chaining alternates predictably: for GameFiles,
// ArcadeInfo.xml is consecutive, default.xex chained, files/empty.dat consecutive, and so on.
std::string InstallationTest::BuildPackage(const std::map<std::string, std::string>& files) const {
  PackageLayout layout;
  layout.titleId = kTestTitleId;
  ConsolePackageWriter writer(layout);
  bool chained = false;
  for (const auto& [path, data] : files) {
    writer.AddPath(path, data, chained);
    chained = !chained;
  }
  writer.AddFolder("unused_folder");
  return writer.Build();
}

fs::path InstallationTest::WritePackage(const std::string& name) {
  fs::path path = temp_ / "downloads" / name;
  WriteFile(path, BuildPackage(GameFiles()));
  return path;
}

// Each file holds "old " and its path, so a test can tell a kept file from an imported one.
void InstallationTest::InstallOldAssets() {
  for (const auto& [path, data] : GameFiles()) WriteFile(paths_.assets / path, "old " + path);
  WriteFile(paths_.assets / ".tb-import-ok", "old marker\n");
}

fs::path InstallationTest::WritePreviousInstall(const std::map<std::string, std::string>& saves) {
  const fs::path old_root = temp_ / "Old" / "resources";
  for (const auto& [path, data] : GameFiles()) WriteFile(old_root / "assets" / path, data);
  WriteFile(old_root / "assets" / ".tb-import-ok", "old marker\n");
  WriteFile(old_root / "tb.toml", "fullscreen = true\n");
  for (const auto& [name, data] : saves) WriteFile(old_root / "userdata" / name, data);
  return old_root;
}

// Folders are recorded too, so a stray empty one shows up in a comparison. The walk ends at the
// first error, and a folder that can't be opened gives an empty map.
std::map<std::string, std::string> InstallationTest::Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string key = it->path().lexically_relative(folder).string();
    // The setup log grows with every attempt; it is not installation state.
    if (key.rfind("runtime/logs", 0) == 0 || key.rfind("resources/runtime/logs", 0) == 0) continue;
    // Nor are the lock files, which hold at most their holder's work.
    const std::string name = it->path().filename().string();
    if (name == ".import.lock" || name == ".installation.lock" || name == ".running.lock") continue;
    out[key] = it->is_directory() ? "<folder>" : ReadFile(it->path());
  }
  return out;
}

std::string InstallationTest::WaitForGameStart() const {
  // The limit is 6000 waits of 10 ms, about a minute.
  fs::path record = paths_.runtime / "started.txt";
  // The game runs beside the test; the limit only ends a wait for one that
  // never starts, far past what a loaded machine takes to start a script.
  for (int i = 0; i < 6000 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ReadFile(record);
}

std::string InstallationTest::SetupLogText() const { return ReadFile(paths_.logs / "setup.log"); }

}  // namespace tb::launcher::test
