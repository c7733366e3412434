/*
 * Runs whole imports through Import against a throwaway installation and checks the result, the
 * progress reports, the setup log and the files left on disk. ImportTest::RunImport is the shared
 * path: it passes the fixture's cancel flag and collects the progress, so a test can import
 * several times in a row. Failures come from a fault hook that is shown file operations, from
 * locks taken beforehand, and from child processes that are killed or become another user. Several
 * tests take a snapshot of the resources folder after their setup and compare it after the import,
 * which shows that a refused import left nothing behind.
 */
#include "import/import.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "import/game_identity.h"
#include "import/game_start.h"
#include "import/import_state.h"
#include "import/menu_text.h"
#include "import/saves_folder.h"
#include "import/update_leftovers.h"
#include "launcher/support/child_run.h"
#include "launcher/support/installation_fixture.h"
#include "launcher/support/roomy_disk.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/process.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;
using platform::FileOp;

// One progress call of the import. Kept in order of arrival, so a test can check the sequence and
// not just the final state.
struct Report {
  int percent;
  std::string stage;
  std::string detail;
};

class ImportTest : public test::InstallationTest {
 protected:
  // carry names the resources folder whose saves and settings should come along. Left empty, the
  // call asks for none itself, but a carry-over recorded by an earlier import is still finished.
  ImportResult RunImport(const Source& source, const fs::path& carry = {}) {
    reports_.clear();
    return Import(paths_, source, carry, cancel_, [this](int p, const std::string& s, const std::string& d) {
      reports_.push_back({p, s, d});
      // Progress up to 85 belongs to unpacking, and the upper bound keeps the later steps from
      // raising the flag. With cancel_from_ at 6 the report of 5 that opens the phase passes; with
      // 85 just the end of the phase matches.
      if (cancel_at_ && p >= cancel_from_ && p <= 85) cancel_ = true;
    });
  }
  Source PackageSource() { return Source{SourceKind::Package, WritePackage(), 0}; }

  // RunImport does not reset this flag, so a test that imports again after a cancel has to clear
  // it first.
  std::atomic<bool> cancel_{false};
  // Lets the progress callback raise cancel_ in the middle of an import. A test that sets cancel_
  // itself cancels before the start instead.
  bool cancel_at_ = false;
  int cancel_from_ = 6;  // the first unpack progress that cancels
  std::vector<Report> reports_;
};

// Why the game did not start, as the player reads it: the causes a player
// can act on get their own words, anything else the system's.
TEST(GameStartError, NamesTheCauseOfAFailedStart) {
  // EACCES and EPERM share one text, since the player can do the same about both. E2BIG stands for
  // the errors without words of their own: the system's text comes first, then the path.
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "resources/runtime/Tamberlyn Q88 is missing"},
      {EACCES, "you may not run resources/runtime/Tamberlyn Q88"},
      {EPERM, "you may not run resources/runtime/Tamberlyn Q88"},
      {ENOEXEC, "resources/runtime/Tamberlyn Q88 is not a program for this system"},
      {E2BIG, "Argument list too long: resources/runtime/Tamberlyn Q88"},
  };
  for (const auto& [error, cause] : cases)
    EXPECT_EQ(GameStartError(error), std::string("Tamberlyn Q88 could not be started (") + cause + ").") << error;
}

// A window's Play is refused at once when the program cannot be run, with
// the start's own text, and leaves no request behind.
TEST_F(ImportTest, AGameStartRequestNeedsAProgramThatRuns) {
  std::string error;
  ASSERT_TRUE(RequestGameStart(paths_, {"--fast=1"}, error)) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(TakeGameStartRequest(), std::vector<std::string>{"--fast=1"});
  EXPECT_EQ(TakeGameStartRequest(), std::nullopt) << "taken once";
  ::chmod(paths_.gameExe.c_str(), 0644);
  // Mode 0644 has no execute bit for anyone, so the start is refused even when the tests run as
  // root, which passes most other permission checks.
  EXPECT_FALSE(RequestGameStart(paths_, {"--fast=1"}, error));
  EXPECT_EQ(error, GameStartError(EACCES));
  fs::remove(paths_.gameExe);
  EXPECT_FALSE(RequestGameStart(paths_, {}, error));
  EXPECT_EQ(error, GameStartError(ENOENT));
  // One look covers both refusals, because nothing has taken a request since the first of them.
  EXPECT_EQ(TakeGameStartRequest(), std::nullopt);
}

TEST_F(ImportTest, PackageEndToEnd) {
  Source source = PackageSource();
  const std::string package_before = test::ReadFile(source.path);
  ImportResult result = RunImport(source);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_FALSE(result.cancelled);
  EXPECT_EQ(result.message, "");

  // Every file unpacked exactly, the text bank patched, the folders created.
  auto files = GameFiles();
  for (const auto& [path, data] : files) {
    // The import patches the text bank, so it cannot equal the packaged bytes. The PatchMenuText
    // call after the loop checks it instead: a second run reports "already patched" if the import
    // did its work.
    if (path == kDefaultStrPath) continue;
    EXPECT_EQ(test::ReadFile(paths_.assets / path), data) << path;
  }
  EXPECT_TRUE(fs::is_directory(paths_.assets / "unused_folder"));
  EXPECT_EQ(PatchMenuText(paths_.assets), "menu text: already patched");
  EXPECT_EQ(test::ReadFile(paths_.assets / ".tb-import-ok"),
            "version = 0.9.7c\nsource = " + source.path.string() + "\ndefault_xex_sha256 = " +
                Game().expectedXexDigest + "\n");
  EXPECT_FALSE(fs::exists(paths_.importStaging));
  EXPECT_FALSE(fs::exists(paths_.assetsPrevious));
  EXPECT_EQ(test::ReadFile(source.path), package_before) << "the package is only read";

  std::string what;
  EXPECT_TRUE(CheckImport(paths_, what)) << what;
  // With no previous install to bring settings from, the import writes tb.toml with defaults. The
  // user name is matched up to its opening quote, so the name itself may be anything.
  std::string toml = test::ReadFile(paths_.settingsFile);
  EXPECT_NE(toml.find("fullscreen = false\n"), std::string::npos);
  EXPECT_NE(toml.find("tb_username = \""), std::string::npos);

  // The reports in order, the unpack phase between 5 and 85, ending at 85.
  ASSERT_GE(reports_.size(), 7u);
  EXPECT_EQ(reports_[0].percent, 1);
  EXPECT_EQ(reports_[0].detail, "Checking the game build\u2026");
  EXPECT_EQ(reports_[1].percent, 5);
  EXPECT_EQ(reports_[1].detail, "0 of 7 files  \u00B7  0 MB of 2 MB");
  // Counted from the end, because the number of unpack reports in the middle is not fixed. The run
  // closes with five known reports, 85, 88, 92, 96 and 100; with the two opening ones that makes
  // the 7 asked for above.
  size_t n = reports_.size();
  EXPECT_EQ(reports_[n - 5].percent, 85);
  EXPECT_EQ(reports_[n - 5].detail, "7 of 7 files  \u00B7  2 MB of 2 MB") << "the last line counts every file";
  std::vector<int> tail;
  for (size_t i = n - 4; i < n; ++i) tail.push_back(reports_[i].percent);
  EXPECT_EQ(tail, (std::vector<int>{88, 92, 96, 100}));
  EXPECT_EQ(reports_.back().stage, "READY FOR DUTY");
  // Neighbours may be equal, as several reports can fall on one percentage, but the progress must
  // not go back.
  for (size_t i = 1; i < n; ++i) EXPECT_GE(reports_[i].percent, reports_[i - 1].percent);

  std::string log = SetupLogText();
  EXPECT_NE(log.find("Import 0.9.7c from " + source.path.string()), std::string::npos);
  EXPECT_NE(log.find("default.xex SHA-256 " + Game().expectedXexDigest), std::string::npos);
  EXPECT_NE(log.find("menu text: patched 7 strings"), std::string::npos);
  EXPECT_NE(log.find("Import finished."), std::string::npos);
}

TEST_F(ImportTest, ReimportKeepsOldDataAsideUntilTheSwap) {
  InstallOldAssets();
  bool old_aside_during_swap = false;
  // The hook serves as a spy here: it returns false, so no operation fails. Renaming the staging
  // folder is the second half of the swap, and at that moment the old data must already stand
  // under assetsPrevious, from where it can be put back.
  platform::SetFaultHook([&](FileOp op, const fs::path& path) {
    if (op == FileOp::Rename && path == paths_.importStaging) old_aside_during_swap = fs::exists(paths_.assetsPrevious);
    return false;
  });
  ImportResult result = RunImport(PackageSource());
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_TRUE(old_aside_during_swap);
  EXPECT_FALSE(fs::exists(paths_.assetsPrevious));
  EXPECT_EQ(test::ReadFile(paths_.assets / "music.xwb"), GameFiles()["music.xwb"]);
}

// One way for an import to fail. With skip at 1, the first matching call goes through and the
// second and all later ones fail.
struct InjectedFault {
  const char* step;
  FileOp op;
  const char* path;  // below the installation's resources folder, or "package"
  int skip;          // matching calls let through first
  const char* text;  // "" for the target path's "Could not write" texts
};

// Shared by the flush and marker steps, whose messages name the staging folder and not the single
// file that failed.
constexpr const char* kStagingUnwritable =
    "Could not write to resources/.import (the disk reported an input/output error).";

// A fault in FileOp::Write reads as a full disk, while a fault in opening or flushing a staged
// file reads as an input/output error. The 66 MB is the sum of the two parts named in the text, 2
// and 64.
constexpr const char* kDiskFull =
    "Could not write {} (the disk is full). The import needs about 66 MB free (2 MB of game data and 64 MB to "
    "work in).";

class ImportFaultTest : public ImportTest, public testing::WithParamInterface<InjectedFault> {};

TEST_P(ImportFaultTest, FailureLeavesThePreviousInstallationWhole) {
  const InjectedFault& fault = GetParam();
  InstallOldAssets();
  test::WriteFile(paths_.settingsFile, "fullscreen = true\n");
  Source source = PackageSource();
  // Taken once the old data and the settings are in place, so a difference afterwards is the
  // import's doing. A staging folder left behind would count as one too.
  const auto before = Snapshot(paths_.resources);
  // The word "package" stands for the source file, whose path is not known until the fixture has
  // written it; the other rows name a path below resources.
  fs::path target = fault.path == std::string("package") ? source.path : paths_.resources / fault.path;
  int skip = fault.skip;
  // The order of the conditions matters: skip is counted down for calls that match both operation
  // and path, so unrelated file work does not use it up.
  platform::SetFaultHook([&](FileOp op, const fs::path& path) { return op == fault.op && path == target && skip-- <= 0; });

  ImportResult result = RunImport(source);
  // Taken off before the checks, so that none of their own file work can meet the fault.
  platform::SetFaultHook({});
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.cancelled);
  std::string text = fault.text;
  // A {} in the expected text stands for the full path of the target, which depends on the
  // fixture's temporary folder and cannot be written into the table. Texts without it are compared
  // as they are.
  if (size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, target.string());
  EXPECT_EQ(result.message, text);
  EXPECT_EQ(Snapshot(paths_.resources), before) << "at step " << fault.step;
  EXPECT_NE(SetupLogText().find("FAILED: " + result.message), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, ImportFaultTest,
    testing::Values(
        InjectedFault{"5", FileOp::CreateFolder, ".import", 0,
                      "Could not create resources/.import (the disk reported an input/output error). Nothing "
                      "was changed."},
        InjectedFault{"8.1", FileOp::OpenRead, "package", 0, "The selected file could not be opened."},
        InjectedFault{"8.2", FileOp::OpenRead, "package", 1,
                      "The package could not be opened. Check that it is not in use and that you can read it."},
        InjectedFault{"13.2", FileOp::OpenWrite, ".import/music.xwb", 0, "Could not write {} (the disk reported an input/output error)."},
        // A write that fails mid-entry stops the extraction: the disk's cause still shows.
        InjectedFault{"13.3", FileOp::Write, ".import/default.xex", 0, kDiskFull},
        InjectedFault{"13.4", FileOp::Write, ".import/sfx.xwb", 0, kDiskFull},
        InjectedFault{"17", FileOp::Read, ".import/default.xex", 0,
                      "The imported default.xex does not match the package. The disk may be failing; try again."},
        InjectedFault{"19", FileOp::Sync, ".import", 0, kStagingUnwritable},
        // Each written file and folder is flushed before the marker.
        InjectedFault{"19 file", FileOp::Sync, ".import/sfx.xwb", 0, kStagingUnwritable},
        InjectedFault{"19 folder", FileOp::Sync, ".import/files/loc/english", 0, kStagingUnwritable},
        InjectedFault{"20", FileOp::OpenWrite, ".import/.tb-import-ok.tmp", 0, kStagingUnwritable},
        InjectedFault{"24", FileOp::Rename, "assets", 0,
                      "The old game data in resources/assets could not be replaced. Close anything using it and "
                      "try again."},
        InjectedFault{"25", FileOp::Rename, ".import", 0,
                      "The imported game data could not be moved into resources/assets."}),
    [](const testing::TestParamInfo<InjectedFault>& info) {
      // gtest takes letters, digits and underscores in these names, so "13.2" becomes step_13_2
      // and "19 file" becomes step_19_file. Steps must stay distinct after this change, as gtest
      // refuses duplicate test names.
      std::string name = std::string("step_") + info.param.step;
      // The cast matters because isalnum is undefined for a negative char.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// A looping chain in the package is refused before the swap: the old game
// data stays, nothing staged remains.
TEST_F(ImportTest, LoopingBlockChainIsRefusedAndChangesNothing) {
  InstallOldAssets();
  const auto before = Snapshot(paths_.resources);
  test::ConsolePackageWriter writer;
  for (const auto& [path, data] : GameFiles()) writer.AddPath(path, data);
  int looped = writer.AddPath("files/media/intro.bik", test::PatternBytes(6 * 4096, 7), /*chained=*/true);
  std::string bytes = writer.Build();
  // 64 MiB claimed, three blocks looping: without the loop test the import
  // writes the three blocks over and over up to the size and succeeds.
  const uint32_t first = writer.FirstBlockOf(looped);
  // The link out of block first - 3 now leads back to first - 1, so these two and first - 2
  // between them are the three blocks that repeat.
  writer.SetNextBlock(bytes, first - 3, first - 1);
  // 64u << 20 is 67108864 bytes, which at 4096 bytes a block makes 16384 blocks. Size and block
  // count agree with each other, so the refusal has to come from the chain itself.
  writer.SetSizeAndBlocks(bytes, looped, 64u << 20, 16384);
  fs::path package = temp_ / "looped.pkg";
  test::WriteFile(package, bytes);

  ImportResult result = RunImport(Source{SourceKind::Package, package, 0});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "A file's block chain in the package is broken. The package may be damaged.");
  EXPECT_EQ(Snapshot(paths_.resources), before);
}

TEST_F(ImportTest, NotEnoughSpaceAndFailedSpaceQuery) {
  // 10u << 20 bytes is the 10 MB in the message, well below the 66 MB asked for.
  platform::SetFreeBytesOverride(10u << 20);
  Source source = PackageSource();
  ImportResult result = RunImport(source);
  EXPECT_EQ(result.message,
            "There is not enough free disk space here. The import needs about 66 MB free (2 MB of game data and "
            "64 MB to work in); 10 MB is free.");
  test::UseRoomyDisk();
  // Now the question itself fails, not the answer. The import goes ahead without the check; a disk
  // that really is too small would still show up as a failed write.
  platform::SetFaultHook([](FileOp op, const fs::path&) { return op == FileOp::FreeSpace; });
  EXPECT_TRUE(RunImport(source).ok) << "a failed query skips the check";
}

TEST_F(ImportTest, WrongBuildIsRefusedBeforeAnythingIsWritten) {
  InstallOldAssets();
  auto files = GameFiles();
  // The package is complete and readable apart from this, so the digest of default.xex is what
  // gives the other build away.
  files["default.xex"] = "another build";
  fs::path package = temp_ / "other.pkg";
  test::WriteFile(package, BuildPackage(files));
  const auto before = Snapshot(paths_.resources);
  ImportResult result = RunImport(Source{SourceKind::Package, package, 0});
  EXPECT_EQ(result.message,
            "This Tamberlyn Q88 package carries a different build of the game program than the one this port was "
            "made from, so it cannot be used. Nothing was changed.");
  EXPECT_EQ(Snapshot(paths_.resources), before);
}

TEST_F(ImportTest, MissingFilesAndProgramFiles) {
  auto files = GameFiles();
  files.erase("sfx.xwb");
  fs::path package = temp_ / "partial.pkg";
  test::WriteFile(package, BuildPackage(files));
  EXPECT_EQ(RunImport(Source{SourceKind::Package, package, 0}).message,
            "This package does not contain sfx.xwb. It may be damaged or incomplete.");
  // The second source is a whole package again, so this refusal comes from the missing program and
  // not from the package.
  fs::remove(paths_.gameExe);
  EXPECT_EQ(RunImport(PackageSource()).message,
            "This download is incomplete (resources/runtime/Tamberlyn Q88 is missing). Extract the whole ZIP again.");
}

TEST_F(ImportTest, CancelBeforeStartAndDuringUnpack) {
  InstallOldAssets();
  const auto before = Snapshot(paths_.resources);
  Source source = PackageSource();
  cancel_ = true;
  ImportResult result = RunImport(source);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.message, "Import cancelled. Nothing was changed.");
  EXPECT_EQ(reports_.size(), 1u) << "stopped at the cancel point after the checks";
  EXPECT_EQ(Snapshot(paths_.resources), before);

  cancel_ = false;
  // The flag now goes up inside a progress call between 6 and 85, while files are being unpacked
  // into the staging folder. The snapshot then shows that the staged part is removed again.
  cancel_at_ = true;
  result = RunImport(source);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(Snapshot(paths_.resources), before);
  EXPECT_NE(SetupLogText().find("Cancelled."), std::string::npos);

  // Cancelled as the last file is done: nothing is checked or moved after it.
  cancel_ = false;
  // Narrows the callback's window to 85 alone; cancel_at_ is still on from the run before. A last
  // report above 85 would mean that the import went on past the cancel.
  cancel_from_ = 85;
  result = RunImport(source);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(reports_.back().percent, 85);
  EXPECT_EQ(Snapshot(paths_.resources), before);
}

TEST_F(ImportTest, RunningGameOfThisInstallationBlocks) {
  // A copy of sleep takes the place of the game, so that a real process runs from this
  // installation's program path. Its 30 seconds outlast the wait and the import.
  fs::copy_file("/bin/sleep", paths_.gameExe, fs::copy_options::overwrite_existing);
  platform::SpawnResult game = platform::SpawnProcess(paths_.gameExe, {"30"}, paths_.runtime);
  ASSERT_TRUE(game.ok);
  // Waits up to 200 times 10 ms, two seconds in all, because a process just spawned may not show
  // up under the program's path at once.
  for (int i = 0; i < 200 && !GameRunningFromHere(paths_); ++i) usleep(10000);
  ImportResult result = RunImport(PackageSource());
  ::kill(game.pid, SIGKILL);
  ::waitpid(game.pid, nullptr, 0);
  // The process is killed and reaped before the first check, so a failing check cannot leave it
  // running, and the last one asks about a process that is gone.
  EXPECT_EQ(result.message, GameRunningText());
  EXPECT_TRUE(result.busy);
  EXPECT_FALSE(fs::exists(paths_.importStaging));
  EXPECT_FALSE(GameRunningFromHere(paths_));
}

// The game data's folders are made for every user who may write resources,
// whatever the importing user's umask, so another user's import can remove
// them, and its files are theirs to read (and to write as the folders).
TEST_F(ImportTest, TheGameDatasFoldersAreOpenToTheInstallationsUsers) {
  // A umask of 077 takes all group and other rights from whatever is created, so open folders
  // below show that the import sets their modes itself.
  const mode_t umask_before = ::umask(077);
  // With resources at 0777 the folders come out as 0777 and the files as 0666. At 0755 the folders
  // follow with 0755, while the files keep 0600, which is 0666 less the umask.
  for (mode_t resources : {0777, 0755}) {
    fs::create_directories(paths_.resources);
    ::chmod(paths_.resources.c_str(), resources);
    ImportResult result = RunImport(PackageSource());
    ASSERT_TRUE(result.ok) << result.message;
    int folders = 0;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(paths_.assets)) {
      struct stat st;
      ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
      if (entry.is_directory()) {
        ++folders;
        EXPECT_EQ(st.st_mode & 0777, resources) << entry.path();
      } else {
        ++files;
        EXPECT_EQ(st.st_mode & 0777, resources == 0777 ? 0666u : 0600u) << entry.path();
      }
    }
    // Without these counts an empty tree would pass, since the loop would have had nothing to
    // check.
    EXPECT_GT(folders, 3);
    EXPECT_GT(files, 5);
  }
  ::umask(umask_before);
}

// The saves folder, the log folder, the setup log and tb.toml the first
// import of a shared installation makes are every installation user's,
// whatever the importing user's umask: a second user's launcher and game
// read the settings and keep their log and saves there.
TEST_F(ImportTest, TheSavesAndLogFoldersAreOpenToTheInstallationsUsers) {
  const mode_t umask_before = ::umask(077);
  // The import has to make the log folder anew; one that was already there would show its old mode
  // instead.
  fs::remove_all(paths_.logs);
  // Opening both folders to all users is what makes this a shared installation.
  for (const fs::path& folder : {paths_.resources, paths_.runtime}) ::chmod(folder.c_str(), 0777);
  ImportResult result = RunImport(PackageSource());
  ::umask(umask_before);
  ASSERT_TRUE(result.ok) << result.message;
  // Under the umask of 077 a plain create would have given 0700 for the folders and 0600 for the
  // files, so these modes have to be set on purpose.
  for (const auto& [path, mode] : {std::pair{paths_.saves, 0777u}, std::pair{paths_.logs, 0777u},
                                   std::pair{paths_.logs / "setup.log", 0666u}, std::pair{paths_.settingsFile, 0666u}}) {
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, mode) << path;
  }
  // The mode checks above have run for any user by now; what follows is left out without root.
  if (::geteuid() != 0) GTEST_SKIP() << "a second user's launcher needs root to start it as nobody";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "there is no user nobody to be the second user";
  // The second user must be able to pass through each of these folders to reach the installation.
  // 0755 allows that without letting them write there.
  for (const fs::path& folder : {temp_.parent_path(), temp_, root_}) ::chmod(folder.c_str(), 0755);
  // What the lambda returns comes back as the report. The child's memory is its own, so text and
  // files are the means by which its work can be checked here.
  const test::ChildRun second = test::RunInChild(
      [&] {
        SetupLog("the second user's line");
        std::string message;
        return std::string(SetSavesFolder(paths_, "", message) ? "kept: " : "refused: ") + message;
      },
      nobody);
  EXPECT_EQ(second.report, "kept: Saves and settings will be kept in " + paths_.saves.string() + ".");
  // The first user's process reads this line, so both users write to the same log.
  EXPECT_NE(SetupLogText().find("the second user's line"), std::string::npos);
}

// A second user's import replaces the first user's game data and removes
// it; data whose folders are closed to the second user (as an earlier
// launcher made them) is left, and the next import names it instead of
// failing on it.
TEST_F(ImportTest, AnotherUsersImportRemovesThePreviousData) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user's import needs root to start it as nobody";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "there is no user nobody to be the second user";
  const Source source = PackageSource();
  // The second user reads the package from the downloads folder, so the way there is opened as
  // well.
  for (const fs::path& folder : {temp_.parent_path(), temp_, temp_ / "downloads"}) ::chmod(folder.c_str(), 0755);
  ::chmod(root_.c_str(), 0777);
  // Removing an entry takes write permission on the folder that holds it, so the second user can
  // replace the first user's data just where the folders are 0777.
  for (const auto& entry : fs::recursive_directory_iterator(root_))
    ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
  ASSERT_TRUE(RunImport(source).ok);
  // The second user's import, in a child that becomes nobody: its message.
  auto import_as_nobody = [&] {
    int output[2];
    if (::pipe(output) != 0) return std::string("no pipe");
    // The child gets a copy of the stdio buffers. Flushed first, they hold nothing that could be
    // written a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      // Groups go before the user: once setuid has given up root, the process may no longer change
      // them. If one of the calls fails, the child ends before the import and the text read from
      // the pipe stays empty, which fails the comparison.
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(99);
      const ImportResult result = RunImport(source);
      // A successful import with nothing to tell gives "ok " with its blank at the end, as the
      // first comparison below expects.
      const std::string text = result.ok ? "ok " + result.note : result.message;
      ::_exit(::write(output[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(output[1]);
    // The parent has closed its own write end, so read returns 0 once the child is gone; with it
    // open the loop would wait forever. Reading before waitpid also keeps a child with a long text
    // from blocking on a full pipe.
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(output[0]);
    ::waitpid(child, nullptr, 0);
    return text;
  };
  EXPECT_EQ(import_as_nobody(), "ok ");
  EXPECT_FALSE(fs::exists(paths_.assetsPrevious)) << "the first user's data stayed";

  // The first user's data is in place again, and closing its files folder to others splits the
  // second user's rights: assets can still be renamed as a whole, but what lies in files cannot be
  // deleted.
  ASSERT_TRUE(RunImport(source).ok);
  ::chmod((paths_.assets / "files").c_str(), 0755);
  const std::string left =
      "The previous game data, resources/.assets-previous, could not be removed (you may not change some of its "
      "folders); whoever imported it can delete it.";
  // The swap itself succeeds, so the leftover is told in a note to an import that is ok. On the
  // next run the same text comes as a refusal, because the old data still stands where the current
  // data would be set aside.
  EXPECT_EQ(import_as_nobody(), "ok " + left);
  EXPECT_TRUE(fs::exists(paths_.assetsPrevious / "files"));
  EXPECT_EQ(import_as_nobody(), left + " Nothing was changed.");
  std::string what;
  // What passes here is the second user's first successful replacement of the closed data; the
  // refused run after it did not touch it.
  EXPECT_TRUE(CheckImport(paths_, what)) << what;
}

TEST_F(ImportTest, PreviousInstallIsCopiedAndItsUserFilesCarriedOver) {
  fs::path old_root = temp_ / "Old" / "resources";
  for (const auto& [path, data] : GameFiles()) test::WriteFile(old_root / "assets" / path, data);
  // Marks the previous install as finished. Its text is not taken over: the import writes a marker
  // of its own, whose source line is checked further down.
  test::WriteFile(old_root / "assets" / ".tb-import-ok", "old marker\n");
  fs::create_directories(old_root / "assets" / "empty_folder");
  test::WriteFile(old_root / "userdata" / "save1.sav", "save one");
  test::WriteFile(old_root / "userdata" / "cache" / "shader.bin", "cache");
  test::WriteFile(old_root / "tb.toml", "fullscreen = true\n");
  // Following this link would bring the contents of /etc into the saves. The link is neither
  // followed nor copied, and it is not counted in the log's "1 save files".
  fs::create_symlink("/etc", old_root / "userdata" / "link");

  Source source{SourceKind::PreviousInstall, old_root, 0};
  // The same folder goes in twice, as the source of the game data and as the place to carry saves
  // and settings from.
  ImportResult result = RunImport(source, old_root);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.note, "Your saves and settings were carried over from your previous install.");
  EXPECT_EQ(test::ReadFile(paths_.assets / "music.xwb"), GameFiles()["music.xwb"]);
  EXPECT_NE(test::ReadFile(paths_.assets / ".tb-import-ok").find("source = Previous install: " + old_root.string()),
            std::string::npos);
  EXPECT_FALSE(fs::exists(paths_.assets / "empty_folder")) << "empty folders of a previous install are not copied";
  EXPECT_EQ(test::ReadFile(paths_.saves / "save1.sav"), "save one");
  // The cache folder under the old userdata stays behind although it lies among the saves.
  EXPECT_FALSE(fs::exists(paths_.saves / "cache"));
  EXPECT_FALSE(fs::exists(paths_.saves / "link"));
  EXPECT_NE(test::ReadFile(paths_.settingsFile).find("fullscreen = true"), std::string::npos);
  EXPECT_NE(SetupLogText().find("Carried over from " + old_root.string() + ": 1 save files and tb.toml"),
            std::string::npos);

  // A previous install of another build.
  test::WriteFile(old_root / "assets" / "default.xex", "other");
  // The old marker is still there, so the changed content of default.xex is what leads to this
  // refusal.
  EXPECT_EQ(RunImport(source).message,
            "The previous install holds a different build of the game program. Choose your Xbox 360 package instead.");
}

// A carry-over that does not fit into this copy's saves folder (a small
// disk of its own) is told, naming the save left behind, and the import is
// not counted whole; once there is room the next start finishes it.
TEST_F(ImportTest, ACarryOverThatDoesNotFitIsToldAndFinishedLater) {
  // 6 MiB and 5 bytes: too much for the 4 MB disk, but it fits once the disk has 16 MB.
  const std::string big = test::PatternBytes(6 * 1048576 + 5, 13);
  const fs::path old_root = WritePreviousInstall({{"slot1.sav", "one"}, {"big.sav", big}});
  // The small disk is mounted for the child alone, so the lambda looks at the files itself and
  // puts what it finds into a text that is compared here.
  const test::ChildRun run = test::RunOnSmallDisk(paths_.saves, "size=4m", [&] {
    const ImportResult result = RunImport(Source{SourceKind::PreviousInstall, old_root, 0}, old_root);
    std::string report = std::string(result.ok ? "ok" : "failed") + (result.incomplete ? " incomplete: " : ": ") +
                         result.note + "\n" + (fs::exists(paths_.saves / "big.sav") ? "big.sav\n" : "") +
                         (fs::exists(paths_.resources / kCarryOverRecordName) ? "recorded\n" : "");
    // The larger size is the room that the message asks for. FinishCarryOver then plays the part
    // of the next start.
    if (!test::RemountSmallDisk(paths_.saves, "size=16m")) return report + "no remount";
    const std::optional<CarryOver> finished = FinishCarryOver(paths_);
    report += finished ? (finished->whole ? "whole: " : "not whole: ") + finished->message + "\n" : "none\n";
    report += test::ReadFile(paths_.saves / "big.sav") == big ? "big.sav\n" : "";
    report += fs::exists(paths_.resources / kCarryOverRecordName) ? "recorded\n" : "";
    return report;
  });
  // Code 98 is how the child tells that the disk could not be mounted, which skips the test; any
  // other code but 0 is a failure.
  if (run.code == 98) GTEST_SKIP() << "this machine cannot mount a small disk in a namespace of its own";
  ASSERT_EQ(run.code, 0) << run.report;
  // The first half has no big.sav line, so a partial copy is not left under the save's name.
  // "recorded" stands there once and not after "whole", because the record is dropped when the
  // carry-over is complete.
  EXPECT_EQ(run.report,
            "ok incomplete: Not all of your saves and settings could be carried over from your previous install: "
            "big.sav could not be copied (the disk is full). They stay in " +
                (old_root / "userdata").string() +
                ". Once that is fixed, start Tamberlyn Q88 again to finish carrying them over.\n"
                "recorded\n"
                "whole: Your saves were carried over from your previous install.\n"
                "big.sav\n");
  EXPECT_NE(SetupLogText().find("Carried over from " + old_root.string() +
                                ": 1 save files and tb.toml; not carried over: big.sav could not be copied (the disk "
                                "is full) (the next start tries again)"),
            std::string::npos);
}

// A carry-over cut off by a kill leaves no cut save under its name, and the
// next import finishes it from the installation it had begun with, though
// this copy's saves folder now holds saves of its own.
TEST_F(ImportTest, ACutOffCarryOverIsFinishedByTheNextImport) {
  // Longer than 3 MiB so that copying it takes more than one write, which the kill below depends
  // on.
  const std::string big = test::PatternBytes(3 * 1048576 + 5, 17);
  const fs::path old_root = WritePreviousInstall({{"big.sav", big}, {"slot1.sav", "one"}, {"slot2.sav", "two"}});
  const Source source{SourceKind::PreviousInstall, old_root, 0};
  const test::ChildRun cut = test::RunInChild([&] {
    int chunks = 0;
    platform::SetFaultHook([&](FileOp op, const fs::path& path) {
      // Writes go to the temporary name. The counter comes last in the condition and so counts
      // writes of this file alone; at the second one the copy has begun but is not complete.
      if (op == FileOp::Write && path == CopyTemporary(paths_.saves / "big.sav") && ++chunks == 2) test::KillHere();
      return false;
    });
    RunImport(source, old_root);
    // Reached if the kill did not happen, and then shown by the failing ASSERT.
    return std::string("not killed");
  });
  ASSERT_TRUE(cut.killed) << cut.report;
  std::string what;
  EXPECT_TRUE(CheckImport(paths_, what)) << "the game data was in place before the carry-over: " << what;
  EXPECT_FALSE(fs::exists(paths_.saves / "big.sav"));
  EXPECT_EQ(test::ReadFile(paths_.resources / kCarryOverRecordName), old_root.string() + "\n");

  // Written after the cut, under the name of a save that is still to come, so the next run has to
  // choose between the two.
  test::WriteFile(paths_.saves / "slot1.sav", "this copy's own");
  // No folder to carry from is passed this time; the record left by the killed run is what asks
  // for the rest.
  const ImportResult again = RunImport(source);
  ASSERT_TRUE(again.ok) << again.message;
  EXPECT_FALSE(again.incomplete);
  EXPECT_EQ(again.note, "Your saves and settings were carried over from your previous install.");
  EXPECT_EQ(test::ReadFile(paths_.saves / "big.sav"), big);
  EXPECT_EQ(test::ReadFile(paths_.saves / "slot2.sav"), "two");
  EXPECT_EQ(test::ReadFile(paths_.saves / "slot1.sav"), "this copy's own") << "a save already there is kept";
  EXPECT_FALSE(fs::exists(paths_.resources / kCarryOverRecordName));
  // The half copy left by the kill is gone as well, not just passed over.
  EXPECT_FALSE(fs::exists(CopyTemporary(paths_.saves / "big.sav")));
}

// A carry-over begun with no record yet records itself before its first
// copy, so one cut off in the middle is still finished by the next start.
TEST_F(ImportTest, ACarryOverRecordsItselfBeforeItsFirstCopy) {
  const std::string big = test::PatternBytes(3 * 1048576 + 5, 23);
  const fs::path old_root = WritePreviousInstall({{"big.sav", big}, {"slot1.sav", "one"}});
  const fs::path record = paths_.resources / kCarryOverRecordName;
  // Makes sure that the record found after the kill was written by this carry-over and was not
  // there before.
  ASSERT_FALSE(fs::exists(record));
  const test::ChildRun cut = test::RunInChild([&] {
    int chunks = 0;
    platform::SetFaultHook([&](FileOp op, const fs::path& path) {
      if (op == FileOp::Write && path == CopyTemporary(paths_.saves / "big.sav") && ++chunks == 2) test::KillHere();
      return false;
    });
    // Called directly, because a whole import would have written the record before getting here.
    CarryOverUserFiles(paths_, old_root);
    return std::string("not killed");
  });
  ASSERT_TRUE(cut.killed) << cut.report;
  EXPECT_EQ(test::ReadFile(record), old_root.string() + "\n");

  const std::optional<CarryOver> finished = FinishCarryOver(paths_);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(finished->whole);
  EXPECT_EQ(test::ReadFile(paths_.saves / "big.sav"), big);
  EXPECT_EQ(test::ReadFile(paths_.saves / "slot1.sav"), "one");
  EXPECT_FALSE(fs::exists(record));
}

// The carry-over is recorded before the game data goes in, with whether the
// saves come too: into a saves folder that holds saves of its own only the
// settings come, also when the next start finishes it.
TEST_F(ImportTest, ACarryOverRecordedBeforeTheSwapKeepsItsChoiceOfSaves) {
  const fs::path old_root = WritePreviousInstall({{"slot1.sav", "theirs"}, {"slot2.sav", "two"}});
  const Source source{SourceKind::PreviousInstall, old_root, 0};
  for (const bool own_saves : {false, true}) {
    SCOPED_TRACE(own_saves ? "saves of its own" : "no saves yet");
    // Clears what the round before brought in, so that the choice about the saves is made anew.
    // Removing assets also matters for the hook's condition below.
    fs::remove_all(paths_.saves);
    fs::remove_all(paths_.assets);
    if (own_saves) test::WriteFile(paths_.saves / "slot1.sav", "this copy's own");
    std::string recorded;
    const test::ChildRun cut = test::RunInChild([&] {
      platform::SetFaultHook([&](FileOp op, const fs::path& path) {
        // Picks the flush of resources that follows the swap. While the import is staging,
        // importStaging exists, and before that assets does not, so an earlier flush of the same
        // folder does not match. The kill thus falls after the new data is in place and before the
        // saves are copied.
        if (op == FileOp::Sync && path == paths_.resources && !fs::exists(paths_.importStaging) &&
            fs::exists(paths_.assets))
          test::KillHere();
        return false;
      });
      RunImport(source, old_root);
      return std::string("not killed");
    });
    ASSERT_TRUE(cut.killed) << cut.report;
    // The second line of the record keeps the choice made before the swap, so that finishing later
    // need not judge the saves folder again.
    EXPECT_EQ(test::ReadFile(paths_.resources / kCarryOverRecordName),
              old_root.string() + "\n" + (own_saves ? "settings only\n" : ""));
    const std::optional<CarryOver> finished = FinishCarryOver(paths_);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->whole);
    EXPECT_EQ(test::ReadFile(paths_.saves / "slot1.sav"), own_saves ? "this copy's own" : "theirs");
    // slot2.sav would clash with nothing in the second round and still stays out: "settings only"
    // holds for all saves, not just for those whose names are taken.
    EXPECT_EQ(fs::exists(paths_.saves / "slot2.sav"), !own_saves);
    EXPECT_EQ(test::ReadFile(paths_.settingsFile), "fullscreen = true\n");
    EXPECT_FALSE(fs::exists(paths_.resources / kCarryOverRecordName));
  }
}

// Settings that cannot be copied leave the carry-over recorded and the
// defaults unwritten (they would keep the previous install's settings out);
// the next start brings them. A record naming no whole path is dropped.
TEST_F(ImportTest, SettingsThatCannotBeCarriedOverAreToldAndBroughtLater) {
  const fs::path old_root = WritePreviousInstall({{"slot1.sav", "one"}});
  const fs::path record = paths_.resources / kCarryOverRecordName;
  // The fault hits the copy of tb.toml under its temporary name, so the save goes through and the
  // settings alone are left.
  platform::SetFaultHook([&](FileOp op, const fs::path& path) {
    return op == FileOp::Write && path == CopyTemporary(paths_.settingsFile);
  });
  const ImportResult result = RunImport(Source{SourceKind::PreviousInstall, old_root, 0}, old_root);
  platform::SetFaultHook({});
  ASSERT_TRUE(result.ok) << result.message;
  // ok and incomplete hold together: the game data is in and usable, and just the carry-over is
  // still open.
  EXPECT_TRUE(result.incomplete);
  EXPECT_EQ(result.note,
            "Not all of your saves and settings could be carried over from your previous install: tb.toml could not "
            "be copied (the disk is full). They stay in " +
                (old_root / "userdata").string() +
                ". Once that is fixed, start Tamberlyn Q88 again to finish carrying them over.");
  EXPECT_EQ(test::ReadFile(paths_.saves / "slot1.sav"), "one");
  EXPECT_FALSE(fs::exists(paths_.settingsFile)) << "no defaults in the place of the settings to come";
  EXPECT_EQ(test::ReadFile(record), old_root.string() + "\n");

  std::optional<CarryOver> finished = FinishCarryOver(paths_);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(finished->whole);
  EXPECT_FALSE(finished->settingsLeft);
  // The message names the settings alone, because the save had already come with the first
  // attempt.
  EXPECT_EQ(finished->message, "Your settings were carried over from your previous install.");
  EXPECT_EQ(test::ReadFile(paths_.settingsFile), "fullscreen = true\n");
  EXPECT_FALSE(fs::exists(record));
  // With the record gone there is nothing to finish. That is told by nullopt, unlike a record that
  // was dropped as unusable, which gives a result with an empty message.
  EXPECT_EQ(FinishCarryOver(paths_), std::nullopt);

  // Removed so that the loop can show that a dropped record brings no settings.
  fs::remove(paths_.settingsFile);
  for (const char* text : {"", "relative/install\n"}) {
    SCOPED_TRACE(text);
    test::WriteFile(record, text);
    finished = FinishCarryOver(paths_);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->whole);
    EXPECT_EQ(finished->message, "");
    EXPECT_FALSE(fs::exists(record));
    EXPECT_FALSE(fs::exists(paths_.settingsFile));
  }
}

// A swap that fails takes back the carry-over it recorded for it, and only
// that: a record an earlier cut-off import left stays for the next start.
TEST_F(ImportTest, AFailedSwapForgetsOnlyTheCarryOverItRecorded) {
  const fs::path old_root = WritePreviousInstall({{"slot1.sav", "theirs"}});
  const Source source{SourceKind::PreviousInstall, old_root, 0};
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "recorded before" : "not recorded before");
    InstallOldAssets();
    // Names an install other than old_root, as an earlier import that was cut off would have left
    // it.
    if (earlier) test::WriteFile(paths_.resources / kCarryOverRecordName, "/an/earlier/install\n");
    // Renaming assets is the first half of the swap. By then the carry-over has been recorded, and
    // the old data has not moved yet.
    platform::SetFaultHook(
        [&](FileOp op, const fs::path& path) { return op == FileOp::Rename && path == paths_.assets; });
    const ImportResult result = RunImport(source, old_root);
    platform::SetFaultHook({});
    EXPECT_FALSE(result.ok);
    // In the first round the record was made by this import and is taken back; in the second it
    // was there before and must outlast the failure.
    EXPECT_EQ(fs::exists(paths_.resources / kCarryOverRecordName), earlier);
    fs::remove(paths_.resources / kCarryOverRecordName);
  }
}

// Each lock the import takes, held by another or not a file at all, stops
// it before anything changes: busy only while another holds it, and the
// message names the holder or the lock file with what to do.
TEST_F(ImportTest, ALockThatCannotBeTakenStopsTheImport) {
  InstallOldAssets();
  const Source source = PackageSource();
  const std::string folder_text = "could not be opened (it is a folder); remove it (a new one is made), then try "
                                  "again. Nothing was changed.";
  // What stands in the way. Folder puts a folder where the lock file belongs; Import, Update and
  // Game take the lock as such a holder would; NoResources makes creating the resources folder
  // fail.
  enum Hold { Folder, Import, Update, Game, NoResources };
  const struct {
    const char* lock;
    Hold hold;
    bool busy;
    std::string message;
  } cases[] = {
      {kImportLockName, Folder, false, std::string("The lock file resources/.import.lock ") + folder_text},
      {kImportLockName, Import, true, "Another import into this folder is running. Wait for it to finish; nothing was "
                                      "changed."},
      {kInstallationLockName, Folder, false, std::string("The lock file resources/.installation.lock ") + folder_text},
      {kInstallationLockName, Update, true,
       "An update of Tamberlyn Q88 is being installed in this folder. Wait for it to finish, then try again. Nothing "
       "was changed."},
      {kRunningLockName, Folder, false, std::string("The lock file resources/.running.lock ") + folder_text},
      {kRunningLockName, Game, true, GameRunningText()},
      {"", NoResources, false,
       "Could not create the resources folder here (the disk reported an input/output error)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lock) + " " + std::to_string(c.hold));
    // Declared inside the loop, so that the locks of one case are let go at the end of its round
    // and do not block the next.
    platform::NamedMutex held, games;
    if (c.hold == Folder) {
      // An earlier round may have left a lock file of this name, and create_directory fails where
      // a file stands.
      fs::remove(paths_.resources / c.lock);
      fs::create_directory(paths_.resources / c.lock);
    }
    if (c.hold == Import) {
      ASSERT_EQ(held.CreateAt(paths_.resources / c.lock), platform::NamedMutex::Status::Owned);
    }
    if (c.hold == Update) {
      ASSERT_EQ(LockInstallation(paths_, held, InstallationWork::Update), platform::NamedMutex::Status::Owned);
      // An update holds the lock against games too. The expected text still speaks of the update,
      // so the installation lock has to be tried before the running lock.
      ASSERT_EQ(LockAgainstGames(paths_, games), platform::NamedMutex::Status::Owned);
    }
    if (c.hold == Game) {
      ASSERT_EQ(HoldForGame(paths_, held), platform::NamedMutex::Status::Owned);
    }
    if (c.hold == NoResources) {
      platform::SetFaultHook(
          [&](FileOp op, const fs::path& path) { return op == FileOp::CreateFolder && path == paths_.resources; });
    }
    // Taken with the obstacle already in place, so that a folder standing where a lock file
    // belongs does not count as a change.
    const auto before = Snapshot(paths_.resources);
    const ImportResult result = RunImport(source);
    platform::SetFaultHook({});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.busy, c.busy);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(Snapshot(paths_.resources), before);
    EXPECT_NE(SetupLogText().find("FAILED: " + c.message), std::string::npos);
    // Makes way for a real lock file; the import after the loop could not take its locks
    // otherwise.
    if (c.hold == Folder) fs::remove(paths_.resources / c.lock);
  }
  EXPECT_TRUE(RunImport(source).ok) << "every lock is let go";
}

TEST_F(ImportTest, PackageKeptInTheGameDataIsNeverRemoved) {
  InstallOldAssets();
  // The package lies in the very folder that a successful import sets aside and then removes, so
  // going through with the swap would delete the source.
  fs::path inside = paths_.assets / "game.pkg";
  fs::copy_file(WritePackage(), inside);
  ImportResult result = RunImport(Source{SourceKind::Package, inside, 0});
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(fs::exists(inside));
}

TEST_F(ImportTest, LauncherWithoutTheGameIdentityRefuses) {
  // Without an identity there is no expected digest to hold default.xex against, so even a whole
  // package is refused.
  SetGameIdentity(GameIdentity{});
  ImportResult result = RunImport(PackageSource());
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("built without the game's identity"), std::string::npos);
}

}  // namespace
}  // namespace tb::launcher
