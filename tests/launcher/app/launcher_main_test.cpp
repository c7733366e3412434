#include "app/launcher_main.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "import/game_start.h"
#include "import/import.h"
#include "import/import_state.h"
#include "import/shortcut.h"
#include "import/update_leftovers.h"
#include "launcher/support/installation_fixture.h"
#include "platform/files.h"
#include "platform/named_mutex.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

TEST(LauncherCommandLine, OptionsValuesAndPassThrough) {
  CommandLine line = ParseCommandLine({"--update", "--setup", "--package", "--setup", "a b", "--fov=90", "-"});
  EXPECT_TRUE(line.updateRequested);
  EXPECT_TRUE(line.setupRequested);
  EXPECT_EQ(line.options.package, "--setup") << "a value is taken as it is";
  EXPECT_EQ(line.options.passThrough, (Args{"a b", "--fov=90"})) << "paths and game settings go on";
  EXPECT_EQ(line.unknownOption, "-");
  EXPECT_FALSE(line.help);

  // Other letter case, a value option without its value, a setting without a name.
  for (const char* wrong : {"--SETUP", "--extras", "--=1", "--pakage"}) {
    line = ParseCommandLine({"a", wrong});
    EXPECT_EQ(line.unknownOption, wrong);
  }
  EXPECT_TRUE(ParseCommandLine({"--help"}).help);
  EXPECT_TRUE(ParseCommandLine({"-h"}).help);

  line = ParseCommandLine({"--package", "one", "--package", "two", "--shortcut-folder", "/d", "--saves-folder", "/s",
                           "--unattended", "--extras", "fullscreen,shortcut"});
  EXPECT_EQ(line.options.package, "two");
  EXPECT_EQ(line.options.shortcutFolder, "/d");
  EXPECT_EQ(line.savesFolderRequest, "/s");
  EXPECT_TRUE(line.unattended);
  EXPECT_EQ(line.extrasText, "fullscreen,shortcut");
  EXPECT_TRUE(line.options.passThrough.empty());
}

TEST(LauncherCommandLine, QuoteArgumentForLogs) {
  EXPECT_EQ(QuoteArgument("a b"), "\"a b\"");
  EXPECT_EQ(QuoteArgument("D:\\x\\"), "\"D:\\x\\\\\"");
  EXPECT_EQ(QuoteArgument("say \"hi\""), "\"say \\\"hi\\\"\"");
  EXPECT_EQ(QuoteArgument(""), "\"\"");
}

TEST(LauncherSetupMutex, NameFromTheFolder) {
  EXPECT_EQ(SetupMutexName("/Games/A"), "TamberlynQ88Setup-_games_a");
  EXPECT_EQ(SetupMutexName("/games/a/"), SetupMutexName("/Games/A"));
  std::string name = SetupMutexName("/" + std::string(300, 'x'));
  EXPECT_EQ(name.size(), 250u);
}

class LauncherMainTest : public test::InstallationTest {
 protected:
  int Run(const Args& args) { return LauncherMain(paths_, args, modes_); }
  WindowModes modes_;
};

TEST_F(LauncherMainTest, UnattendedImportFromTheCommandLine) {
  fs::path package = WritePackage();
  testing::internal::CaptureStdout();
  int code = Run({"--unattended", "--package", package.string(), "--extras", "fullscreen,shortcut",
                  "--shortcut-folder", desktop_.string()});
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(code, 0) << SetupLogText();
  std::string what;
  EXPECT_TRUE(CheckImport(paths_, what)) << what;
  EXPECT_NE(test::ReadFile(paths_.settingsFile).find("fullscreen = true\n"), std::string::npos);
  EXPECT_TRUE(ShortcutPointsHere(paths_, desktop_ / kShortcutFileName));
  EXPECT_FALSE(fs::exists(paths_.runtime / "started.txt")) << "the game is not started";
  EXPECT_NE(out.find("  1%  CHECKING YOUR PACKAGE"), std::string::npos) << out;
  EXPECT_NE(out.find("100%  READY FOR DUTY"), std::string::npos) << out;
  EXPECT_NE(SetupLogText().find("Unattended setup"), std::string::npos);

  // Complete now: the same line without --package just plays.
  EXPECT_EQ(Run({"--unattended", "--fast=1"}), 0);
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n--fast=1\n");
}

TEST_F(LauncherMainTest, UnattendedExitCodes) {
  EXPECT_EQ(Run({"--unattended"}), 3);
  EXPECT_NE(SetupLogText().find("Unattended: no package found"), std::string::npos);

  fs::path package = WritePackage();
  fs::copy_file(package, root_ / "one.pkg");
  fs::copy_file(package, root_ / "two.pkg");
  EXPECT_EQ(Run({"--unattended"}), 2);
  EXPECT_NE(SetupLogText().find("Unattended: 2 candidates, pass --package"), std::string::npos);

  test::WriteFile(temp_ / "broken.pkg", "broken");
  EXPECT_EQ(Run({"--unattended", "--package", (temp_ / "broken.pkg").string()}), 3);
  EXPECT_EQ(Run({"--unattended", "--package", package.string(), "--saves-folder", "relative"}), 1);
  EXPECT_NE(SetupLogText().find("Unattended: Choose a full folder path for your saves."), std::string::npos);
}

TEST_F(LauncherMainTest, BusyInstallationIsAnExitCodeOfItsOwn) {
  fs::path package = WritePackage();
  const Args import = {"--unattended", "--package", package.string()};
  {
    // Another session's import: its own runtime folder, the same installation.
    platform::NamedMutex other;
    ASSERT_EQ(other.CreateAt(paths_.resources / kImportLockName), platform::NamedMutex::Status::Owned);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(import), kExitBusy);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Another import into this folder is running"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(paths_.importStaging));
  }
  {
    platform::NamedMutex setup;
    ASSERT_EQ(setup.Create(SetupMutexName(paths_.root)), platform::NamedMutex::Status::Owned);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(import), kExitBusy);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Tamberlyn Q88: setup is already open for this folder; nothing was imported.\n");
  }
  {
    // An update of another session holds the installation.
    platform::NamedMutex update;
    ASSERT_EQ(update.CreateAt(paths_.resources / kInstallationLockName), platform::NamedMutex::Status::Owned);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(import), kExitBusy);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("An update of Tamberlyn Q88 is being installed"),
              std::string::npos);
  }
  EXPECT_EQ(Run(import), 0) << "the locks go with their holders";
  {
    // Playing waits out a short hold, and says a long one is an update.
    platform::NamedMutex update;
    ASSERT_EQ(update.CreateAt(paths_.resources / kInstallationLockName), platform::NamedMutex::Status::Owned);
    test::WriteFile(root_ / "README.txt.update-new", "new");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"--unattended"}), kExitBusy);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Tamberlyn Q88: An update of Tamberlyn Q88 is being installed in this folder. Wait for it to finish, "
              "then try again.\n");
    EXPECT_TRUE(fs::exists(root_ / "README.txt.update-new")) << "the repair leaves a running update alone";
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      update.Release();
    });
    EXPECT_EQ(Run({"--unattended"}), 0);
    release.join();
    EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n");
  }
}

TEST_F(LauncherMainTest, HelpAndWrongOptions) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), UsageText());
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--unatended", "--package", "x"}), kExitWrongOption);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string("Tamberlyn Q88: unknown option --unatended\n\n") + UsageText());
  EXPECT_FALSE(fs::exists(paths_.runtime / "started.txt")) << "nothing is started";
}

struct StopSignalCase {
  const char* step;
  int signal;
  platform::FileOp op;
  const char* path;   // below resources, or "package"
  bool failOp;        // the operation fails as well
  bool newData;       // resources/assets holds the new data afterwards
  const char* error;  // what the run prints on stderr
};

class UnattendedStopSignal : public LauncherMainTest, public testing::WithParamInterface<StopSignalCase> {};

// The signal is raised from inside the file operation of a step, as if it
// came while that step ran. The run must end with the installation whole:
// the old data, or the new data when the swap had begun.
TEST_P(UnattendedStopSignal, EndsTheRunAtAWholeInstallation) {
  const StopSignalCase& c = GetParam();
  InstallOldAssets();
  fs::path package = WritePackage();
  fs::path target = c.path == std::string("package") ? package : paths_.resources / c.path;
  bool raised = false;
  platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
    if (raised || op != c.op || path != target) return false;
    raised = true;
    ::raise(c.signal);
    return c.failOp;
  });
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int code = Run({"--unattended", "--package", package.string(), "--extras", "fullscreen"});
  testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  platform::SetFaultHook({});
  ASSERT_TRUE(raised);
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find(c.error), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(paths_.importStaging));
  EXPECT_FALSE(fs::exists(paths_.assetsPrevious));
  if (c.newData) {
    std::string what;
    EXPECT_TRUE(CheckImport(paths_, what)) << what;
    EXPECT_EQ(test::ReadFile(paths_.assets / "music.xwb"), GameFiles()["music.xwb"]);
  } else {
    EXPECT_EQ(test::ReadFile(paths_.assets / "music.xwb"), "old music.xwb");
    EXPECT_EQ(test::ReadFile(paths_.assets / ".tb-import-ok"), "old marker\n");
  }
  EXPECT_EQ(test::ReadFile(paths_.settingsFile).find("fullscreen = true"), std::string::npos)
      << "the options after the import are not applied";
  EXPECT_NE(SetupLogText().find("Unattended: stopped by signal " + std::to_string(c.signal)), std::string::npos);

  // The handlers are the earlier ones again once the run is over.
  struct sigaction now = {};
  ::sigaction(c.signal, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

constexpr const char* kCancelled = "Import cancelled. Nothing was changed.";
constexpr const char* kStoppedAfter = "Stopped after the game data was put in place";

INSTANTIATE_TEST_SUITE_P(
    EachStep, UnattendedStopSignal,
    testing::Values(
        StopSignalCase{"package check", SIGINT, platform::FileOp::OpenRead, "package", false, false, kCancelled},
        StopSignalCase{"unpack", SIGTERM, platform::FileOp::OpenWrite, ".import/music.xwb", false, false, kCancelled},
        StopSignalCase{"flush", SIGHUP, platform::FileOp::Sync, ".import", false, false, kCancelled},
        StopSignalCase{"old data aside", SIGTERM, platform::FileOp::Rename, "assets", false, true, kStoppedAfter},
        StopSignalCase{"new data in", SIGINT, platform::FileOp::Rename, ".import", false, true, kStoppedAfter},
        StopSignalCase{"new data in fails", SIGHUP, platform::FileOp::Rename, ".import", true, false,
                       "The imported game data could not be moved into resources/assets."}),
    [](const testing::TestParamInfo<StopSignalCase>& info) {
      std::string name = info.param.step;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(LauncherMainTest, SetupWaitsForItsWindowAndHoldsItsMutex) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({}), 1) << "no import and no setup window built";
  EXPECT_EQ(Run({"--update"}), 1);
  testing::internal::GetCapturedStderr();

  std::string reason;
  bool held = false;
  modes_.setup = nullptr;
  static std::string* seen = &reason;
  static bool* mutex_held = &held;
  static fs::path root;
  root = root_;
  modes_.setup = [](const Paths&, const LaunchOptions& options) {
    *seen = options.setupReason;
    *mutex_held = platform::NamedMutex::IsHeld(SetupMutexName(root));
    return 7;
  };
  EXPECT_EQ(Run({}), 7);
  EXPECT_EQ(reason, "missing resources/assets (no finished import)");
  EXPECT_TRUE(held);

  platform::NamedMutex other;
  ASSERT_EQ(other.Create(SetupMutexName(root_)), platform::NamedMutex::Status::Owned);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({}), 0) << "a second setup of the same folder only brings the first forward";
  testing::internal::GetCapturedStderr();
}

// A swap cut off between two files: the start completes it before anything
// else, so the update window finds a whole installation.
TEST_F(LauncherMainTest, TheStartSettlesACutOffUpdateBeforeItsMode) {
  test::WriteFile(root_ / "README.txt", "new readme");
  test::WriteFile(root_ / "README.txt.update-old", "old readme");
  test::WriteFile(root_ / "licenses" / "a.txt", "old licence");
  test::WriteFile(root_ / "licenses" / "a.txt.update-new", "new licence");
  test::WriteFile(paths_.resources / ".update-swap", "tb-install-swap 1\n1 README.txt\n1 licenses/a.txt\n");
  static std::map<std::string, std::string>* seen = nullptr;
  std::map<std::string, std::string> at_update;
  seen = &at_update;
  modes_.update = [](const Paths& paths) {
    *seen = Snapshot(paths.root);
    return 5;
  };
  EXPECT_EQ(Run({"--update"}), 5);
  EXPECT_EQ(at_update["README.txt"], "new readme");
  EXPECT_EQ(at_update["licenses/a.txt"], "new licence");
  for (const auto& [path, content] : at_update) {
    EXPECT_EQ(path.find(".update-"), std::string::npos) << path;
  }
  EXPECT_NE(SetupLogText().find("Update: completed the new program files (an update was cut off)."),
            std::string::npos);
}

TEST_F(LauncherMainTest, PlayModeStartsTheGameAndWritesMissingSettings) {
  InstallOldAssets();
  EXPECT_EQ(Run({"a b", "c"}), 0);
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\na b\nc\n");
  EXPECT_TRUE(fs::exists(paths_.settingsFile));

  fs::remove(paths_.runtime / "started.txt");
  fs::permissions(paths_.gameExe, fs::perms::owner_read);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({}), 1) << "not a program";
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Tamberlyn Q88 could not be started (error 13)."), std::string::npos) << err;
  EXPECT_NE(SetupLogText().find("FAILED to start the game: "), std::string::npos);
}

}  // namespace
}  // namespace tb::launcher
