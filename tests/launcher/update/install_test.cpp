#include "update/install.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "app/setup_log.h"
#include "import/update_leftovers.h"
#include "launcher/update/installation_fixture.h"
#include "platform/files.h"
#include "platform/named_mutex.h"

namespace tb::launcher {
namespace {

using tb::test::FileTree;
using tb::test::InstallationFixture;

class InstallUpdateTest : public ::testing::Test {
 protected:
  InstallUpdateTest() : fixture_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    release_ = fixture_.folder() / "release";
    fixture_.WriteTree(release_, InstallationFixture::Release("1.0"));
    SetLogFolder(fixture_.paths().logs);
    // The start-up repair stands back while any update window runs; this
    // test's own lock folder keeps other test processes' windows out of it.
    platform::SetLockFolder(fixture_.folder() / "locks");
  }
  ~InstallUpdateTest() override {
    platform::SetFaultHook({});
    platform::SetLockFolder({});
    SetLogFolder({});
  }
  std::string Log() { return InstallationFixture::ReadTree(fixture_.paths().logs)["setup.log"]; }

  InstallationFixture fixture_;
  fs::path release_;
};

using Folders = std::set<std::string>;

// Every folder below base, relative.
Folders FoldersOf(const fs::path& base) {
  Folders folders;
  for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory()) folders.insert(it->path().lexically_relative(base).generic_string());
  }
  return folders;
}

// Release files in folders the installation does not have yet.
FileTree NewFolderFiles() {
  return {{"licenses/third-party/new.txt", "new licence"}, {"resources/runtime/shaders/a/b.spv", "new shader"}};
}

TEST_F(InstallUpdateTest, ReplacesOnlyProgramFiles) {
  fixture_.WriteTree(release_, NewFolderFiles());
  std::string error;
  ASSERT_TRUE(InstallUpdate(fixture_.paths(), release_, error)) << error;
  FileTree after = InstallationFixture::ReadTree(fixture_.paths().root);
  FileTree expected = InstallationFixture::OldInstallation();
  expected["Tamberlyn Q88"] = "new launcher 1.0";
  expected["README.txt"] = "new readme";
  expected["licenses/zlib.txt"] = "new licence";
  expected["licenses/curl.txt"] = "added licence";
  expected["resources/runtime/Tamberlyn Q88"] = "new game 1.0";
  expected["resources/runtime/version.txt"] = "1.0\r\n";
  expected["resources/runtime/logs/setup.log"] = after["resources/runtime/logs/setup.log"];
  expected.merge(NewFolderFiles());
  EXPECT_EQ(after, expected);  // no companions or records left, logs and data untouched
  EXPECT_EQ(after["resources/runtime/logs/setup.log"].rfind("old log\n", 0), 0u);
  EXPECT_NE(Log().find("Update: replaced 8 program files."), std::string::npos);
}

TEST_F(InstallUpdateTest, KeepsTheExecuteBitsOfTheRelease) {
  fs::permissions(release_ / "resources/runtime/Tamberlyn Q88", fs::perms::owner_exec, fs::perm_options::add);
  std::string error;
  ASSERT_TRUE(InstallUpdate(fixture_.paths(), release_, error)) << error;
  EXPECT_EQ(::access(fixture_.paths().gameExe.c_str(), X_OK), 0);
}

TEST_F(InstallUpdateTest, ProgramFileRules) {
  struct Case {
    const char* path;
    bool program;
  } cases[] = {
      {"Tamberlyn Q88", true},          {"tamberlyn q88", true},
      {"README.txt", true},             {"readme.TXT", true},
      {"second.exe", false},            {"licenses/a/b.txt", true},
      {"LICENSES/x", true},             {"resources/runtime/lib.so", true},
      {"resources/runtime/logs", true}, {"resources/runtime/logs/setup.log", false},
      {"resources/runtime", false},     {"resources/assets/x", false},
      {"resources/x", false},           {"licenses/x.update-new", false},
      {"README.txt.UPDATE-OLD", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsProgramFile(c.path), c.program) << c.path;
}

TEST_F(InstallUpdateTest, AnEmptyReleaseTouchesNothing) {
  fs::path empty = fixture_.folder() / "empty";
  fixture_.WriteTree(empty, {{"resources/assets/x", "data"}, {"other.txt", "x"}});
  std::string error;
  EXPECT_FALSE(InstallUpdate(fixture_.paths(), empty, error));
  EXPECT_EQ(error, "the release is empty");
  EXPECT_EQ(InstallationFixture::ReadTree(fixture_.paths().root), InstallationFixture::OldInstallation());
}

// A failure at any step (staging a copy, moving the old file aside, moving
// the new one in) leaves the old installation exactly as it was, without a
// folder the update made.
TEST_F(InstallUpdateTest, AFailureAtAnyStepPutsEverythingBack) {
  struct Step {
    const char* what;
    platform::FileOp op;
    std::string path_suffix;  // the fault hits the operation on the path ending so
    std::string error;
    bool logged;
  } steps[] = {
      {"staging the third copy", platform::FileOp::OpenWrite, "resources/runtime/Tamberlyn Q88.update-new",
       "could not write resources/runtime/Tamberlyn Q88 (the disk reported an input/output error); nothing was "
       "changed", false},
      {"writing a staged copy", platform::FileOp::Write, "licenses/zlib.txt.update-new",
       "could not write licenses/zlib.txt (the disk is full); nothing was changed", false},
      {"moving the third file aside", platform::FileOp::Rename, "install/resources/runtime/Tamberlyn Q88",
       "could not replace resources/runtime/Tamberlyn Q88 (is a file in use?); nothing was changed", true},
      {"moving a new file in", platform::FileOp::Rename, "install/resources/runtime/version.txt.update-new",
       "could not replace resources/runtime/version.txt (is a file in use?); nothing was changed", true},
      {"moving the last file aside", platform::FileOp::Rename, "install/README.txt",
       "could not replace README.txt (is a file in use?); nothing was changed", true},
      {"writing the record of the folders it makes", platform::FileOp::OpenWrite, "resources/.update-folders.tmp",
       "could not write resources/.update-folders (the disk reported an input/output error); nothing was changed",
       false},
      {"writing the record of the swap", platform::FileOp::OpenWrite, "resources/.update-swap.tmp",
       "could not write resources/.update-swap (the disk reported an input/output error); nothing was changed", false},
  };
  for (const Step& step : steps) {
    InstallationFixture fixture(std::string("step-") + std::to_string(&step - steps));
    fixture.WriteTree(fixture.folder() / "release", InstallationFixture::Release("1.0"));
    fixture.WriteTree(fixture.folder() / "release", NewFolderFiles());
    const Folders folders_before = FoldersOf(fixture.paths().root);
    SetLogFolder(fixture.paths().logs);
    platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
      std::string text = path.string();
      return op == step.op && text.size() >= step.path_suffix.size() &&
             text.compare(text.size() - step.path_suffix.size(), std::string::npos, step.path_suffix) == 0;
    });
    std::string error;
    EXPECT_FALSE(InstallUpdate(fixture.paths(), fixture.folder() / "release", error)) << step.what;
    platform::SetFaultHook({});
    EXPECT_EQ(error, step.error) << step.what;
    FileTree after = InstallationFixture::ReadTree(fixture.paths().root);
    std::string log = after["resources/runtime/logs/setup.log"];
    after.erase("resources/runtime/logs/setup.log");
    FileTree before = InstallationFixture::OldInstallation();
    before.erase("resources/runtime/logs/setup.log");
    EXPECT_EQ(after, before) << step.what;  // no new file, no companion, every old file back
    EXPECT_EQ(FoldersOf(fixture.paths().root), folders_before) << step.what << ": the folders it made stay";
    if (step.logged) {
      std::string relative = step.error.substr(std::string("could not replace ").size());
      relative = relative.substr(0, relative.find(" (is"));
      EXPECT_NE(log.find("Update: could not replace " + relative + " (error 5); everything was put back."),
                std::string::npos)
          << log;
    }
  }
}

// Runs body in a child process that is killed (ends itself with no clean-up)
// just before its file operation number stop; true when it was. fault, when
// given, fails the operations it names as a fault hook does.
bool KilledAt(int stop, const std::function<void()>& body, const platform::FaultHook& fault = {}) {
  constexpr int kKilled = 70;
  pid_t child = ::fork();
  if (child == 0) {
    int count = 0;
    platform::SetFaultHook([&count, stop, &fault](platform::FileOp op, const fs::path& path) {
      if (++count == stop) ::_exit(kKilled);
      return fault && fault(op, path);
    });
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == kKilled;
}

// What the next start does before anything else.
void StartUpRepair(const Paths& paths) {
  platform::NamedMutex lock;
  LockAndRepair(paths, lock, InstallationWork::Repair, {}, {});
}

// Hundreds of installs are cut off below: on a memory file system the
// flushes cost nothing, and a kill loses nothing that a flush would keep.
fs::path FastFolder() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                               : fs::temp_directory_path();
}

FileTree WithoutLogs(FileTree tree) {
  std::erase_if(tree, [](const auto& file) { return file.first.rfind("resources/runtime/logs/", 0) == 0; });
  return tree;
}

FileTree NewInstallation() {
  FileTree tree = InstallationFixture::OldInstallation();
  FileTree release = InstallationFixture::Release("1.0");
  release.merge(NewFolderFiles());
  for (const auto& [path, content] : release) {
    if (IsProgramFile(path)) tree[path] = content;
  }
  return WithoutLogs(tree);
}

// The launcher killed before each file operation of the install, and of the
// repair at the next start in turn, is always left with the whole old or the
// whole new installation and no companion or record. A swap that had begun
// is completed; one that was failing is rolled back.
TEST_F(InstallUpdateTest, AKilledInstallIsSettledAtTheNextStart) {
  const FileTree old_tree = WithoutLogs(InstallationFixture::OldInstallation());
  const FileTree new_tree = NewInstallation();
  Folders old_folders, new_folders;
  for (bool failing : {false, true}) {
    int outcomes[2] = {0, 0};  // old, new
    bool finished = false;
    int recorded_stops = 0;
    for (int stop = 1; !finished; ++stop) {
      for (int repair_stop = 1;; ++repair_stop) {
        std::string name = std::string(failing ? "f" : "k") + std::to_string(stop) + "-" + std::to_string(repair_stop);
        InstallationFixture fixture(name, FastFolder());
        fs::path release = fixture.folder() / "release";
        fixture.WriteTree(release, InstallationFixture::Release("1.0"));
        fixture.WriteTree(release, NewFolderFiles());
        if (old_folders.empty()) {
          old_folders = FoldersOf(fixture.paths().root);
          new_folders = old_folders;
          for (const char* made : {"licenses/third-party", "resources/runtime/shaders", "resources/runtime/shaders/a"})
            new_folders.insert(made);
        }
        SetLogFolder(fixture.paths().logs);
        // Failing: the game program cannot be moved aside, so the install rolls back.
        platform::FaultHook fault;
        if (failing) {
          fault = [&](platform::FileOp op, const fs::path& path) {
            return op == platform::FileOp::Rename && path == fixture.paths().gameExe;
          };
        }
        bool killed = KilledAt(
            stop,
            [&] {
              std::string error;
              InstallUpdate(fixture.paths(), release, error);
            },
            fault);
        std::string where = name + (killed ? " (killed)" : " (ran to its end)");
        // Only a recorded swap has a repair worth cutting off in turn; a
        // sample of them keeps the run short.
        bool recorded = fs::exists(InstallRecordPath(fixture.paths()));
        if (recorded && repair_stop == 1) ++recorded_stops;
        bool cut_repair = recorded && recorded_stops % 6 == 1;
        bool repair_killed = cut_repair && KilledAt(repair_stop, [&] { StartUpRepair(fixture.paths()); });
        StartUpRepair(fixture.paths());
        FileTree after = WithoutLogs(InstallationFixture::ReadTree(fixture.paths().root));
        bool is_old = after == old_tree;
        bool is_new = after == new_tree;
        EXPECT_TRUE(is_old || is_new) << where;
        EXPECT_EQ(FoldersOf(fixture.paths().root), is_new ? new_folders : old_folders) << where;
        if (!killed) {
          EXPECT_EQ(is_new, !failing) << where;
        }
        EXPECT_FALSE(fs::exists(InstallRecordPath(fixture.paths()))) << where;
        if (!repair_killed) {
          ++outcomes[is_new ? 1 : 0];
          finished = !killed;
          break;
        }
      }
      ASSERT_LT(stop, 1000);
    }
    EXPECT_GT(outcomes[0], 0);
    if (!failing) {
      EXPECT_GT(outcomes[1], 1);  // completed swaps, not only the finished run
    }
  }
}

// While an update of any session runs, its swap is its own.
TEST_F(InstallUpdateTest, TheRepairLeavesARunningUpdateAlone) {
  const Paths& paths = fixture_.paths();
  fixture_.WriteTree(paths.root, {{"resources/.update-swap", "tb-install-swap 1\n1 README.txt\n"},
                                  {"README.txt.update-new", "new readme"}});
  // Held by a launcher of another session: the lock is a file of the installation.
  platform::NamedMutex update;
  ASSERT_EQ(LockInstallation(paths, update, InstallationWork::Update), platform::NamedMutex::Status::Owned);
  EXPECT_TRUE(InstallationBusy(paths));
  platform::NamedMutex repair;
  EXPECT_EQ(LockAndRepair(paths, repair, InstallationWork::Repair, {}, {}), platform::NamedMutex::Status::AlreadyHeld);
  EXPECT_EQ(InstallationFixture::ReadTree(paths.root)["README.txt"], "old readme");
  EXPECT_TRUE(fs::exists(InstallRecordPath(paths)));
  update.Release();
  EXPECT_EQ(LockAndRepair(paths, repair, InstallationWork::Repair, {}, {}), platform::NamedMutex::Status::Owned);
  EXPECT_EQ(InstallationFixture::ReadTree(paths.root)["README.txt"], "new readme");
  EXPECT_FALSE(fs::exists(InstallRecordPath(paths)));
}

// A cut-off swap the repair cannot settle is left as it is, with the folders
// it made and its companions, and the player is told why; a running game
// keeps the repair off a recorded swap, and only then says so.
TEST_F(InstallUpdateTest, ARepairThatCannotSettleTellsWhy) {
  const Paths& paths = fixture_.paths();
  constexpr auto npos = std::string::npos;
  const std::string cut_off = "An update of this folder was cut off, and ";
  fs::create_directories(paths.root / "licenses/third-party");
  // Neither README.txt nor a copy of it on either side: nothing to finish or put back.
  fixture_.WriteTree(paths.root, {{"resources/.update-swap", "tb-install-swap 1\n1 README.txt\n"},
                                  {"resources/.update-folders", "licenses/third-party\n"}});
  fs::remove(paths.root / "README.txt");
  const RepairState missing = RepairInstallation(paths);
  EXPECT_FALSE(missing.whole);
  EXPECT_FALSE(missing.gameRunning);
  EXPECT_EQ(missing.problem, cut_off +
                                 "its files can neither be completed nor put back (some are missing), so its program "
                                 "files may be a mix of two versions. Extract the whole ZIP of the release over this "
                                 "folder again, then delete resources/.update-swap.");
  EXPECT_NE(Log().find("Update: a cut-off update can neither be completed nor undone; its files were left as they are."),
            npos);
  EXPECT_TRUE(fs::exists(InstallRecordPath(paths)));
  EXPECT_TRUE(fs::is_directory(paths.root / "licenses/third-party")) << "a folder of an unsettled swap was removed";
  EXPECT_TRUE(fs::exists(paths.resources / ".update-folders"));

  // The new copy is there, but the disk refuses every move.
  fixture_.WriteTree(paths.root, {{"README.txt.update-new", "new readme"}});
  platform::SetFaultHook([](platform::FileOp op, const fs::path&) { return op == platform::FileOp::Rename; });
  platform::NamedMutex lock;
  RepairState refused{true, true, "stale"};
  EXPECT_EQ(LockAndRepair(paths, lock, InstallationWork::Repair, {}, {}, &refused),
            platform::NamedMutex::Status::Owned);
  platform::SetFaultHook({});
  lock.Release();
  EXPECT_FALSE(refused.whole);
  EXPECT_FALSE(refused.gameRunning);
  EXPECT_EQ(refused.problem, cut_off +
                                 "its files could not be put in order (the disk reported an input/output error). Make "
                                 "the folder writable for you, or start Tamberlyn Q88 as the user who installed the "
                                 "update, then start again.");
  EXPECT_NE(Log().find("Update: a cut-off update could not be settled yet (the disk reported an input/output error); "
                       "the next start tries again."),
            npos);
  const FileTree tree = WithoutLogs(InstallationFixture::ReadTree(paths.root));
  EXPECT_EQ(tree.at("README.txt.update-new"), "new readme");
  EXPECT_EQ(tree.count("README.txt"), 0u);
  EXPECT_TRUE(fs::is_directory(paths.root / "licenses/third-party"));

  // A running game keeps the repair off; the record left is the player's to hear of.
  platform::NamedMutex game;
  ASSERT_EQ(HoldForGame(paths, game), platform::NamedMutex::Status::Owned);
  RepairState held{true, false, "stale"};
  EXPECT_EQ(LockAndRepair(paths, lock, InstallationWork::Repair, {}, {}, &held), platform::NamedMutex::Status::Owned);
  lock.Release();
  EXPECT_FALSE(held.whole);
  EXPECT_TRUE(held.gameRunning);
  EXPECT_EQ(held.problem, cut_off +
                              "its files cannot be put in order while the game is running from this folder (in your "
                              "session or another user's). Close the game, then start again.");
  EXPECT_EQ(WithoutLogs(InstallationFixture::ReadTree(paths.root)), tree) << "the repair ran under a running game";
  // With no record a running game leaves the installation whole.
  fs::remove(InstallRecordPath(paths));
  RepairState whole{false, false, "stale"};
  EXPECT_EQ(LockAndRepair(paths, lock, InstallationWork::Repair, {}, {}, &whole), platform::NamedMutex::Status::Owned);
  lock.Release();
  EXPECT_TRUE(whole.whole);
  EXPECT_TRUE(whole.gameRunning);
  EXPECT_EQ(whole.problem, "");
  EXPECT_TRUE(fs::exists(paths.root / "README.txt.update-new")) << "the repair ran under a running game";
  game.Release();
}

// A record that names a path outside the program files, or that is not a
// record of this kind, is refused, and the files it would move are left alone.
TEST_F(InstallUpdateTest, ASwapRecordOutsideTheProgramFilesIsNotFollowed) {
  const Paths& paths = fixture_.paths();
  std::vector<std::string> records;
  for (const char* line : {"1 ../outside", "1 resources/assets/default.xex", "1 /etc/passwd", "2 README.txt", "1 "})
    records.push_back(std::string("tb-install-swap 1\n") + line + "\n");
  // Another kind of record, one cut off in its last line, one of no file.
  for (const char* record : {"tb-install-swap 2\n1 README.txt\n", "tb-install-swap 1\n1 README.txt", "tb-install-swap 1\n"})
    records.push_back(record);
  for (const std::string& record : records) {
    fixture_.WriteTree(paths.root, {{"resources/.update-swap", record},
                                    {"resources/assets/default.xex.update-old", "old data"},
                                    {"README.txt.update-new", "new readme"}});
    EXPECT_FALSE(FinishInterruptedInstall(paths)) << record;
    EXPECT_TRUE(fs::exists(InstallRecordPath(paths))) << record;
    auto tree = InstallationFixture::ReadTree(paths.root);
    EXPECT_EQ(tree["resources/assets/default.xex"], "game data") << record;
    EXPECT_EQ(tree["README.txt"], "old readme") << record;
  }
  std::string error;
  EXPECT_FALSE(InstallUpdate(paths, release_, error));
  EXPECT_EQ(error, "an earlier update was cut off and is not settled yet; nothing was changed");
}

}  // namespace
}  // namespace tb::launcher
