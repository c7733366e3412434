#include "app/launcher_main.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sched.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <iostream>
#include <functional>
#include <map>
#include <thread>

#include "import/game_identity.h"
#include "import/game_start.h"
#include "import/import.h"
#include "import/import_state.h"
#include "import/settings_file.h"
#include "import/shortcut.h"
#include "import/update_leftovers.h"
#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "launcher/support/child_run.h"
#include "launcher/support/dialog_program.h"
#include "launcher/support/installation_fixture.h"
#include "support/environment_override.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "update/install.h"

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

  // Other letter case, a value option without its value, a setting without a name or
  // after one dash.
  for (const char* wrong : {"--SETUP", "--extras", "--=1", "--pakage", "-ab=1"}) {
    line = ParseCommandLine({"a", wrong});
    EXPECT_EQ(line.unknownOption, wrong);
  }
  // The shortest settings: a one-letter name, with and without a value.
  line = ParseCommandLine({"--a=", "--a=1"});
  EXPECT_TRUE(line.unknownOption.empty()) << line.unknownOption;
  EXPECT_EQ(line.options.passThrough, (Args{"--a=", "--a=1"}));
  // After "--" everything is the game program's, options (and "--") included.
  line = ParseCommandLine({"--setup", "--", "--fov=90", "--update", "-x", "--"});
  EXPECT_TRUE(line.setupRequested);
  EXPECT_FALSE(line.updateRequested);
  EXPECT_TRUE(line.unknownOption.empty());
  EXPECT_EQ(line.options.passThrough, (Args{"--fov=90", "--update", "-x", "--"}));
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
  // Only A to Z are lowered; the characters beside them stay.
  EXPECT_EQ(SetupMutexName("/Z@[`{"), "TamberlynQ88Setup-_z@[`{");
  // The root keeps its one slash, however many it was given.
  EXPECT_EQ(SetupMutexName("/"), "TamberlynQ88Setup-_");
  EXPECT_EQ(SetupMutexName("//"), "TamberlynQ88Setup-_");
  std::string name = SetupMutexName("/" + std::string(300, 'x'));
  EXPECT_EQ(name.size(), 250u);
  EXPECT_EQ(SetupMutexName("/" + std::string(232, 'x')).size(), 250u) << "one past the limit";
}

class LauncherMainTest : public test::InstallationTest {
 protected:
  void SetUp() override {
    InstallationTest::SetUp();
    SetInstallationWait({});  // a hold is reported at once unless a test waits
  }
  void TearDown() override {
    SetInstallationWait(std::chrono::seconds(2));
    InstallationTest::TearDown();
  }
  // Each start begins as the program does, with no log folder set yet.
  int Run(const Args& args) {
    SetLogFolder({});
    return LauncherMain(paths_, args, modes_);
  }
  // Waits (bounded, so a fault fails the test instead of hanging it) until
  // the setup log holds the text.
  bool WaitForLog(const std::string& text) const {
    for (int i = 0; i < 6000; ++i) {
      if (SetupLogText().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // The installation is the group's and others' to write, as a shared one is.
  void ShareInstallation() {
    for (const fs::path& folder : {temp_.parent_path(), temp_}) ::chmod(folder.c_str(), 0755);
    ::chmod(root_.c_str(), 0777);
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
    ::chmod(paths_.gameExe.c_str(), 0777);
  }

  struct Outcome {
    int code = -1;
    std::string err;
  };
  // The launcher run in a child process, as `user` when given (the child
  // gives up root for it), or in a mount namespace where the installation
  // is read-only; its exit code and what it printed on stderr. Code 99: the
  // child could not become the user; 98: the machine cannot mount.
  Outcome RunInChild(const Args& args, const struct passwd* user, bool read_only = false) {
    int output[2];
    if (::pipe(output) != 0) return {};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(output[1], STDERR_FILENO);
      if (read_only && (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                        ::mount(root_.c_str(), root_.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                        ::mount(nullptr, root_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0))
        ::_exit(98);
      if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 || ::setuid(user->pw_uid) != 0))
        ::_exit(99);
      ::_exit(LauncherMain(paths_, args, modes_));
    }
    ::close(output[1]);
    Outcome outcome;
    char buffer[512];
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;) outcome.err.append(buffer, static_cast<size_t>(n));
    ::close(output[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
    return outcome;
  }

  // A game that, started with "hold", writes which file its inherited hold
  // descriptor is and runs until the test writes resources/runtime/stop;
  // started otherwise it records its start as the fixture's game does.
  void WriteHoldingGame() {
    test::WriteFile(paths_.gameExe,
                    "#!/bin/sh\n"
                    "if [ \"$1\" = hold ]; then\n"
                    "  readlink \"/proc/$$/fd/$TB_INSTALLATION_HOLD_FD\" > held.tmp; mv held.tmp held.txt\n"
                    "  while [ ! -e stop ]; do sleep 0.01; done\n"
                    "  exit 0\n"
                    "fi\n"
                    "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > started.tmp\n"
                    "mv started.tmp started.txt\n");
    ::chmod(paths_.gameExe.c_str(), 0777);
  }
  // A play start whose process becomes the holding game, as the player's
  // does; the game's pid once it holds the installation, else -1.
  pid_t StartHoldingGame() {
    std::fflush(nullptr);
    const pid_t game = ::fork();
    if (game == 0) {
      platform::SetReplaceHook({});
      ::_exit(100 + LauncherMain(paths_, {"hold"}, modes_));
    }
    const fs::path held = paths_.runtime / "held.txt";
    for (int i = 0; i < 6000 && !fs::exists(held); ++i) {
      if (::waitpid(game, nullptr, WNOHANG) == game) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fs::exists(held) ? game : -1;
  }
  // Ends the holding game; its exit code.
  int StopHoldingGame(pid_t game) {
    test::WriteFile(paths_.runtime / "stop", "");
    int status = 0;
    ::waitpid(game, &status, 0);
    fs::remove(paths_.runtime / "stop");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A swap cut off between its two files (README.txt swapped, the licence not).
  void WriteCutOffSwap() {
    test::WriteFile(root_ / "README.txt", "new readme");
    test::WriteFile(root_ / "README.txt.update-old", "old readme");
    test::WriteFile(root_ / "licenses" / "a.txt", "old licence");
    test::WriteFile(root_ / "licenses" / "a.txt.update-new", "new licence");
    test::WriteFile(paths_.resources / ".update-swap", "tb-install-swap 1\n1 README.txt\n1 licenses/a.txt\n");
  }
  // The running game keeps the import and the start-up repair of `user`
  // (this process's when null) off the installation, and a second game may
  // start beside it.
  void CheckTheRunningGameKeepsWorkOff(const struct passwd* user);

  WindowModes modes_;
};

void LauncherMainTest::CheckTheRunningGameKeepsWorkOff(const struct passwd* user) {
  InstallOldAssets();
  WriteDefaultSettings(paths_);
  WriteHoldingGame();
  const fs::path package = WritePackage();
  if (user) ShareInstallation();
  const pid_t game = StartHoldingGame();
  ASSERT_GT(game, 0) << "the game never held the installation";
  EXPECT_EQ(test::ReadFile(paths_.runtime / "held.txt"), (paths_.resources / kRunningLockName).string() + "\n")
      << "the descriptor the game inherited";
  EXPECT_TRUE(GameHoldsInstallation(paths_));

  Outcome import = RunInChild({"--unattended", "--package", package.string()}, user);
  EXPECT_EQ(import.code, kExitBusy) << import.err;
  EXPECT_NE(import.err.find(GameRunningText()), std::string::npos) << import.err;
  EXPECT_EQ(test::ReadFile(paths_.assets / "music.xwb"), "old music.xwb");
  EXPECT_FALSE(fs::exists(paths_.importStaging));

  // A game started straight on a cut-off update: the next start leaves the
  // swap alone and does not play.
  WriteCutOffSwap();
  if (user) ShareInstallation();
  const auto before = Snapshot(root_);
  Outcome start = RunInChild({}, user);
  EXPECT_EQ(start.code, kExitBusy) << start.err;
  EXPECT_NE(start.err.find("cannot be put in order while the game is running from this folder"), std::string::npos)
      << start.err;
  EXPECT_EQ(Snapshot(root_), before) << "the repair ran under the game";
  EXPECT_FALSE(fs::exists(paths_.runtime / "started.txt"));

  for (const char* file : {"README.txt.update-old", "licenses/a.txt.update-new", "resources/.update-swap"})
    fs::remove(root_ / file);
  Outcome second = RunInChild({"x"}, user);
  EXPECT_EQ(second.code, 0) << "a second game starts beside the first: " << second.err;
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\nx\n");

  EXPECT_EQ(StopHoldingGame(game), 0);
  EXPECT_FALSE(GameHoldsInstallation(paths_)) << "the hold goes with the game";
  import = RunInChild({"--unattended", "--package", package.string()}, user);
  EXPECT_EQ(import.code, 0) << import.err;
  EXPECT_EQ(test::ReadFile(paths_.assets / "music.xwb"), GameFiles()["music.xwb"]);
}

TEST_F(LauncherMainTest, TheRunningGameKeepsImportsAndRepairsOff) { CheckTheRunningGameKeepsWorkOff(nullptr); }

// A second user of a shared installation cannot see the first user's game
// among the processes; its hold keeps the second user's launcher off.
TEST_F(LauncherMainTest, TheRunningGameKeepsAnotherUsersImportsAndRepairsOff) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user's launcher needs root to start it as nobody";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "there is no user nobody to be the second user";
  CheckTheRunningGameKeepsWorkOff(nobody);
}

// On a read-only installation a cut-off update cannot be settled: the start
// says so and does not play; a whole one plays, and --update names its lock
// file with the real cause, also when no lock file was ever made.
TEST_F(LauncherMainTest, AReadOnlyInstallationPlaysOnlyWhenItIsWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "a read-only bind mount needs root";
  InstallOldAssets();
  WriteDefaultSettings(paths_);
  WriteCutOffSwap();
  for (const char* lock : {kInstallationLockName, kRunningLockName}) fs::remove(paths_.resources / lock);
  const auto before = Snapshot(root_);
  Outcome start = RunInChild({}, nullptr, true);
  if (start.code == 98) GTEST_SKIP() << "this machine cannot mount a folder read-only in a namespace of its own";
  EXPECT_EQ(start.code, 1) << start.err;
  EXPECT_EQ(start.err,
            "Tamberlyn Q88: Tamberlyn Q88 cannot start. An update of this folder was cut off, and its files could not "
            "be put in order (the disk is read-only). Make the folder writable for you, or start Tamberlyn Q88 as the "
            "user who installed the update, then start again.\n");
  EXPECT_EQ(Snapshot(root_), before);

  Outcome update = RunInChild({"--update"}, nullptr, true);
  EXPECT_EQ(update.code, 1);
  EXPECT_EQ(update.err,
            "Tamberlyn Q88: The lock file resources/.installation.lock could not be opened (the disk is read-only); "
            "nothing was updated.\n");

  for (const char* file : {"README.txt.update-old", "licenses/a.txt.update-new", "resources/.update-swap"})
    fs::remove(root_ / file);
  platform::SetReplaceHook([](const fs::path&, const Args&, const fs::path&) { return 0; });
  Outcome whole = RunInChild({}, nullptr, true);
  EXPECT_EQ(whole.code, 0) << "nothing can change a read-only installation under the game: " << whole.err;
}

// Where nobody may make the running games' lock file (resources read-only,
// the game's own folder not) the game starts without the hold, and the log,
// whichever folder it was set to before, says why.
TEST_F(LauncherMainTest, AGameStartThatCannotMakeTheLockFilePlaysAndLogsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "a read-only bind mount needs root";
  InstallOldAssets();
  fs::create_directories(paths_.logs);
  for (const char* lock : {kInstallationLockName, kRunningLockName}) fs::remove(paths_.resources / lock);
  const test::ChildRun run = test::RunInChild([&] {
    const std::string resources = paths_.resources.string();
    const std::string runtime = paths_.runtime.string();
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(runtime.c_str(), runtime.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(resources.c_str(), resources.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        ::mount(nullptr, resources.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      ::_exit(98);
    SetLogFolder({});
    std::string error = "unset";
    bool busy = false;
    const bool started = StartGame(paths_, {"--fast=1"}, error, &busy);
    return std::string(started ? "started" : "refused") + (busy ? " busy" : "") + ": " + error;
  });
  if (run.code == 98) GTEST_SKIP() << "this machine cannot mount a folder read-only in a namespace of its own";
  ASSERT_EQ(run.code, 0) << run.report;
  EXPECT_EQ(run.report, "started: unset");
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n--fast=1\n");
  EXPECT_FALSE(fs::exists(paths_.resources / kRunningLockName));
  EXPECT_NE(SetupLogText().find("The game starts without holding the installation. The lock file "
                                "resources/.running.lock could not be opened (the disk is read-only)."),
            std::string::npos)
      << SetupLogText();
}

// Another user's update cut off in a shared installation: the folders and
// records it made are every user's, so the next user's start settles it; in
// a folder closed to that user (as an earlier launcher made them) the start
// says why it cannot and does not play.
TEST_F(LauncherMainTest, AnotherUsersCutOffUpdateIsSettledOrTheStartSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user's launcher needs root to start it as nobody";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "there is no user nobody to be the second user";
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "a folder closed to the second user" : "the update's own folders");
    fs::remove_all(root_ / "licenses");
    fs::remove(paths_.runtime / "started.txt");
    InstallOldAssets();
    WriteDefaultSettings(paths_);
    test::WriteFile(root_ / "README.txt", "old readme");
    ShareInstallation();
    const fs::path release = temp_ / (closed ? "release-closed" : "release");
    test::WriteFile(release / "README.txt", "new readme");
    test::WriteFile(release / "licenses" / "third-party" / "a.txt", "new licence");
    // The first user's update, made with a private umask, stops before its
    // last rename: README.txt is swapped, the licence only staged.
    const mode_t umask_before = ::umask(077);
    std::fflush(nullptr);
    const pid_t update = ::fork();
    if (update == 0) {
      int renames = 0;
      platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
        if (op == platform::FileOp::Rename && path.filename() == "a.txt.update-new" && ++renames == 1) ::_exit(70);
        return false;
      });
      std::string error;
      InstallUpdate(paths_, release, error);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(update, &status, 0);
    ::umask(umask_before);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 70) << "the update was not cut off in its swap";
    ASSERT_TRUE(fs::exists(paths_.resources / ".update-swap"));
    // Its folder and records as the shared folders around them, not as its umask.
    for (const auto& [path, mode] : {std::pair{root_ / "licenses" / "third-party", 0777u},
                                     std::pair{paths_.resources / ".update-swap", 0666u},
                                     std::pair{paths_.resources / ".update-folders", 0666u}}) {
      struct stat st;
      ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
      EXPECT_EQ(st.st_mode & 07777, mode) << path;
    }
    if (closed) ::chmod((root_ / "licenses" / "third-party").c_str(), 0755);

    const auto before = Snapshot(root_);
    Outcome start = RunInChild({}, nobody);
    if (closed) {
      EXPECT_EQ(start.code, 1) << start.err;
      EXPECT_NE(start.err.find("could not be put in order (you may not write in this folder)"), std::string::npos)
          << start.err;
      EXPECT_TRUE(fs::exists(paths_.resources / ".update-swap"));
      EXPECT_EQ(Snapshot(root_)["licenses/third-party/a.txt.update-new"], "new licence");
      EXPECT_FALSE(fs::exists(paths_.runtime / "started.txt"));
    } else {
      EXPECT_EQ(start.code, 0) << start.err;
      EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n");
      std::map<std::string, std::string> after = Snapshot(root_);
      EXPECT_EQ(after["README.txt"], "new readme");
      EXPECT_EQ(after["licenses/third-party/a.txt"], "new licence");
      for (const auto& [path, content] : after) EXPECT_EQ(path.find(".update-"), std::string::npos) << path;
    }
  }
}

// A lock file that is a link, a folder or a FIFO is not a lock: the start
// and the import name it and what to do (a FIFO is not waited on), and
// neither plays nor imports without it.
TEST_F(LauncherMainTest, ALockFileThatIsALinkOrAFolderStopsTheStart) {
  InstallOldAssets();
  WriteDefaultSettings(paths_);
  const fs::path package = WritePackage();
  const fs::path elsewhere = temp_ / "elsewhere.lock";
  // A display's dialog notes each box's kind and text.
  const fs::path boxes = temp_ / "boxes";
  const test::DialogProgram dialog(temp_ / "bin",
                                   "for a in \"$@\"; do case \"$a\" in --info|--warning|--error|--question|--text=*) "
                                   "echo \"$a\";; esac; done >> '" +
                                       boxes.string() + "'\nexit 0\n");
  const auto shown = [&] {
    std::ifstream in(boxes);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(boxes);
    return text;
  };
  struct Kind {
    const char* what;
    const char* cause;
  };
  for (const char* lock : {kInstallationLockName, kRunningLockName}) {
    for (const Kind& kind : {Kind{"a link", "it is a symbolic link"}, Kind{"a folder", "it is a folder"},
                             Kind{"a FIFO", "it is not a plain file"}}) {
      SCOPED_TRACE(std::string(lock) + " as " + kind.what);
      const fs::path file = paths_.resources / lock;
      fs::remove(file);
      if (kind.what == std::string("a link")) {
        fs::create_symlink(elsewhere, file);
      } else if (kind.what == std::string("a folder")) {
        fs::create_directory(file);
      } else {
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
      }
      const std::string named = std::string("The lock file resources/") + lock + " could not be opened (" +
                                kind.cause + "); remove it (a new one is made), then try again.";
      SetLogFolder({});
      fs::remove(paths_.logs / "setup.log");
      testing::internal::CaptureStderr();
      EXPECT_EQ(Run({}), 1);
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find("Tamberlyn Q88 cannot start. " + named), std::string::npos) << err;
      EXPECT_NE(SetupLogText().find("FAILED to start the game: " + named), std::string::npos) << SetupLogText();
      EXPECT_FALSE(fs::exists(paths_.runtime / "started.txt"));
      EXPECT_EQ(shown(), "--error\n--text=Tamberlyn Q88 cannot start. " + named + "\n");
      // An unattended start says it on the terminal only.
      testing::internal::CaptureStderr();
      EXPECT_EQ(Run({"--unattended"}), 1);
      err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find("Tamberlyn Q88 cannot start. " + named), std::string::npos) << err;
      EXPECT_EQ(shown(), "");

      testing::internal::CaptureStderr();
      EXPECT_EQ(Run({"--unattended", "--package", package.string()}), 1);
      err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(named + " Nothing was changed."), std::string::npos) << err;
      EXPECT_EQ(test::ReadFile(paths_.assets / "music.xwb"), "old music.xwb");
      EXPECT_FALSE(fs::exists(elsewhere)) << "the link was followed";
      fs::remove(file);
    }
  }
  EXPECT_EQ(Run({}), 0);
}

// In a shared installation another user's FIFO in a lock file's place (one
// this user may only read) hangs no start; another user's running games'
// lock left closed (a start of theirs cut off before it opened the file) is
// named with whose it is and what to do, for the start and the import.
TEST_F(LauncherMainTest, AnotherUsersLockFileThatIsNoLockIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user's launcher needs root to start it as nobody";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "there is no user nobody to be the second user";
  InstallOldAssets();
  WriteDefaultSettings(paths_);
  const fs::path package = WritePackage();
  ShareInstallation();
  for (const char* lock : {kInstallationLockName, kRunningLockName}) {
    SCOPED_TRACE(lock);
    const fs::path file = paths_.resources / lock;
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    Outcome start = RunInChild({}, nobody);
    EXPECT_EQ(start.code, 1) << start.err;
    EXPECT_NE(start.err.find(std::string("The lock file resources/") + lock +
                             " could not be opened (it is not a plain file)"),
              std::string::npos)
        << start.err;
    fs::remove(file);
  }
  const fs::path running = paths_.resources / kRunningLockName;
  test::WriteFile(running, "");
  ::chmod(running.c_str(), 0600);
  const std::string closed =
      "The lock file resources/.running.lock belongs to the user root and is closed to you, so whether Tamberlyn Q88 "
      "is running from this folder cannot be told. Ask the user root to start Tamberlyn Q88 once (which opens the "
      "file to you) or to remove the file, then try again.";
  Outcome start = RunInChild({}, nobody);
  EXPECT_EQ(start.code, kExitBusy) << start.err;
  EXPECT_NE(start.err.find(closed), std::string::npos) << start.err;
  Outcome import = RunInChild({"--unattended", "--package", package.string()}, nobody);
  EXPECT_EQ(import.code, kExitBusy) << import.err;
  EXPECT_NE(import.err.find(closed), std::string::npos) << import.err;
  EXPECT_EQ(test::ReadFile(paths_.assets / "music.xwb"), "old music.xwb");

  // The owner's start opens it to the others again.
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(RunInChild({}, nobody).code, 0);
}

// A carry-over of saves that is cut off is not taken for whole: the
// unattended import that left files behind ends with 1 naming them, and the
// next start finishes it before the game plays; so does the start after an
// import that was killed during it, or once its game data went in.
TEST_F(LauncherMainTest, ACutCarryOverIsToldAndTheNextStartFinishesIt) {
  const std::string big = test::PatternBytes(6 * 1048576 + 1, 21);
  const fs::path old_root = WritePreviousInstall({{"slot1.sav", "one"}, {"big.sav", big}});
  const fs::path err_file = temp_ / "err.txt";
  const test::ChildRun small = test::RunOnSmallDisk(paths_.saves, "size=4m", [&] {
    std::fflush(stderr);
    ::dup2(::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), STDERR_FILENO);
    std::string report = "import " + std::to_string(Run({"--unattended", "--package", old_root.string()})) + "\n";
    if (!test::RemountSmallDisk(paths_.saves, "size=16m")) return report + "no remount";
    report += "start " + std::to_string(Run({})) + "\n";
    report += test::ReadFile(paths_.saves / "big.sav") == big ? "big.sav whole\n" : "big.sav missing\n";
    return report;
  });
  if (small.code == 98) GTEST_SKIP() << "this machine cannot mount a small disk in a namespace of its own";
  ASSERT_EQ(small.code, 0) << small.report;
  EXPECT_EQ(small.report, "import 1\nstart 0\nbig.sav whole\n");
  const std::string err = test::ReadFile(err_file);
  EXPECT_NE(err.find("Not all of your saves and settings could be carried over from your previous install: big.sav "
                     "could not be copied (the disk is full)."),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Tamberlyn Q88: Your saves were carried over from your previous install."), std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(paths_.resources / kCarryOverRecordName));

  // Another import killed during its carry-over, or once its game data
  // went in, before the carry-over began.
  const struct {
    const char* when;
    std::function<bool(platform::FileOp, const fs::path&)> kill;
  } cuts[] = {
      {"during the carry-over",
       [&, chunks = 0](platform::FileOp op, const fs::path& path) mutable {
         return op == platform::FileOp::Write && path == CopyTemporary(paths_.saves / "big.sav") && ++chunks == 2;
       }},
      {"after the swap",
       [&](platform::FileOp op, const fs::path& path) {
         return op == platform::FileOp::Sync && path == paths_.resources && !fs::exists(paths_.importStaging) &&
                fs::exists(paths_.assets);
       }},
  };
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.when);
    fs::remove_all(paths_.saves);
    fs::remove_all(paths_.assets);
    fs::remove(paths_.runtime / "started.txt");
    const test::ChildRun cut = test::RunInChild([&] {
      platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
        if (c.kill(op, path)) test::KillHere();
        return false;
      });
      return std::to_string(Run({"--unattended", "--package", old_root.string()}));
    });
    ASSERT_TRUE(cut.killed) << cut.report;
    EXPECT_FALSE(fs::exists(paths_.saves / "big.sav"));
    // A start given only a shortcut folder finishes it too.
    EXPECT_EQ(Run({"--shortcut-folder", desktop_.string()}), 0);
    EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n");
    EXPECT_EQ(test::ReadFile(paths_.saves / "slot1.sav"), "one");
    EXPECT_EQ(test::ReadFile(paths_.saves / "big.sav"), big);
    EXPECT_NE(test::ReadFile(paths_.settingsFile).find("fullscreen = true"), std::string::npos)
        << "the previous install's settings, not the defaults";
    EXPECT_FALSE(fs::exists(paths_.resources / kCarryOverRecordName));
  }
}

// A recorded carry-over waits for an unplugged custom saves folder and is
// finished into it once it is there; only one that left files out is put in
// a box (a warning), and never for an unattended start.
TEST_F(LauncherMainTest, TheStartFinishesACarryOverIntoACustomSavesFolder) {
  InstallOldAssets();
  const fs::path old_root = WritePreviousInstall({{"slot1.sav", "one"}});
  const fs::path record = paths_.resources / kCarryOverRecordName;
  paths_.customSaves = true;
  paths_.saves = temp_ / "custom" / "saves";
  paths_.settingsFile = paths_.saves / "tb.toml";
  // A display's dialog notes each box's kind and text, and answers Cancel.
  const fs::path boxes = temp_ / "boxes";
  const test::DialogProgram dialog(temp_ / "bin",
                                   "for a in \"$@\"; do case \"$a\" in --info|--warning|--error|--question|--text=*) "
                                   "echo \"$a\";; esac; done >> '" +
                                       boxes.string() + "'\nexit 1\n");
  const auto shown = [&] {
    std::ifstream in(boxes);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(boxes);
    return text;
  };

  test::WriteFile(record, old_root.string() + "\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({}), 1) << "the missing folder's box, answered Cancel";
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(paths_.saves));
  EXPECT_TRUE(fs::exists(record));
  EXPECT_EQ(shown().rfind("--question\n--text=Tamberlyn Q88 can't find your saves", 0), 0u);

  fs::create_directories(paths_.saves);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({}), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(test::ReadFile(paths_.saves / "slot1.sav"), "one");
  EXPECT_FALSE(fs::exists(record));
  EXPECT_NE(err.find("Tamberlyn Q88: Your saves and settings were carried over from your previous install."),
            std::string::npos)
      << err;
  EXPECT_EQ(shown(), "") << "a whole carry-over is said on the terminal only";
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n");

  // A save, or the settings, that cannot be copied.
  const struct {
    const char* file;
    bool unattended;
  } partials[] = {{"slot1.sav", false}, {"tb.toml", false}, {"slot1.sav", true}};
  for (const auto& c : partials) {
    SCOPED_TRACE(std::string(c.file) + (c.unattended ? " unattended" : " attended"));
    const fs::path file = paths_.saves / c.file;
    fs::remove(file);
    fs::remove(paths_.runtime / "started.txt");
    test::WriteFile(record, old_root.string() + "\n");
    platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
      return op == platform::FileOp::Write && path == CopyTemporary(file);
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(c.unattended ? Args{"--unattended"} : Args{}), 0);
    err = testing::internal::GetCapturedStderr();
    platform::SetFaultHook({});
    const std::string left = "Not all of your saves and settings could be carried over from your previous install: " +
                             std::string(c.file) + " could not be copied (the disk is full).";
    EXPECT_NE(err.find("Tamberlyn Q88: " + left), std::string::npos) << err;
    EXPECT_TRUE(fs::exists(record)) << "the next start tries again";
    const std::string box = shown();
    if (c.unattended) {
      EXPECT_EQ(box, "");
    } else {
      EXPECT_EQ(box.rfind("--warning\n--text=" + left, 0), 0u) << box;
    }
    // The game plays without settings rather than on defaults that would keep
    // the previous install's out.
    EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n");
    EXPECT_EQ(fs::exists(paths_.settingsFile), c.file != std::string("tb.toml"));
    // Brought over whole by the next start.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({}), 0);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("were carried over from your previous install."), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE(test::ReadFile(paths_.settingsFile).find("fullscreen = true"), std::string::npos)
        << "the previous install's settings, not the defaults";
    EXPECT_EQ(shown(), "");
  }
}

// The game start itself (also a window's Play) takes the shared hold: it
// refuses while an update, an import or a repair owns the installation, and
// on a cut-off update that no start has settled.
TEST_F(LauncherMainTest, TheGameStartHoldsTheInstallationOrRefuses) {
  InstallOldAssets();
  struct Case {
    const char* what;
    bool owned;    // an update owns the running games' lock
    bool cut_off;  // a swap record is left
    bool started;
    bool busy;
    const char* error;
    bool lock_folder = false;  // a folder in the running games' lock file's place
  } cases[] = {
      {"a whole installation", false, false, true, false, ""},
      {"an update installing", true, false, false, true, "An update of Tamberlyn Q88 is being installed"},
      {"a cut-off update", false, true, false, false,
       "Tamberlyn Q88 cannot start. An update of this folder was cut off and is not settled yet: start Tamberlyn Q88 "
       "again to settle it."},
      {"a folder for the lock file", false, false, false, false,
       "Tamberlyn Q88 cannot start. The lock file resources/.running.lock could not be opened (it is a folder); "
       "remove it (a new one is made), then try again.",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(paths_.runtime / "started.txt");
    platform::NamedMutex installation, games;
    if (c.owned) {
      ASSERT_EQ(LockInstallation(paths_, installation, InstallationWork::Update), platform::NamedMutex::Status::Owned);
      ASSERT_EQ(LockAgainstGames(paths_, games), platform::NamedMutex::Status::Owned);
    }
    if (c.cut_off) test::WriteFile(paths_.resources / ".update-swap", "tb-install-swap 1\n1 README.txt\n");
    if (c.lock_folder) {
      fs::remove(paths_.resources / kRunningLockName);
      fs::create_directory(paths_.resources / kRunningLockName);
    }
    std::string error;
    bool busy = false;
    EXPECT_EQ(StartGame(paths_, {}, error, &busy), c.started);
    EXPECT_EQ(busy, c.busy);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    if (c.lock_folder) {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(fs::exists(paths_.runtime / "started.txt"), c.started);
    fs::remove(paths_.resources / ".update-swap");
    if (c.lock_folder) fs::remove(paths_.resources / kRunningLockName);
  }
  EXPECT_EQ(::getenv(kHoldDescriptorVariable), nullptr) << "the variable is the game's alone";
}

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
  // The stage, then its detail where it has one.
  EXPECT_NE(out.find("  1%  CHECKING YOUR PACKAGE  Checking the game build\u2026\n"), std::string::npos) << out;
  EXPECT_NE(out.find("100%  READY FOR DUTY\n"), std::string::npos) << out;
  EXPECT_NE(SetupLogText().find("Unattended setup"), std::string::npos);

  // Complete now: the same line without --package just plays.
  EXPECT_EQ(Run({"--unattended", "--fast=1"}), 0);
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n--fast=1\n");
}

// A start after an import cut off in its swap puts the old game data back
// and plays it.
TEST_F(LauncherMainTest, AStartAfterACutOffSwapRestoresTheDataAndPlays) {
  InstallOldAssets();
  fs::rename(paths_.assets, paths_.assetsPrevious);
  fs::create_directories(paths_.assets / "half");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n");
  EXPECT_FALSE(fs::exists(paths_.assetsPrevious));
  EXPECT_EQ(test::ReadFile(paths_.assets / "music.xwb"), "old music.xwb");
}

// Each progress line is out as soon as it is reported: an import killed
// half-way has told how far it came.
TEST_F(LauncherMainTest, UnattendedProgressIsOutBeforeAKill) {
  const fs::path package = WritePackage();
  const fs::path out = temp_ / "progress.txt";
  const std::string staging = paths_.importStaging.string();
  const test::ChildRun run = test::RunInChild([&] {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::fflush(stdout);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) return std::string("no output file");
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
      if (op == platform::FileOp::Write && path.string().rfind(staging, 0) == 0) test::KillHere();
      return false;
    });
    Run({"--unattended", "--package", package.string()});
    return std::string("not killed");
  });
  ASSERT_TRUE(run.killed) << run.report;
  const std::string told = test::ReadFile(out);
  EXPECT_EQ(told.rfind("  1%  CHECKING YOUR PACKAGE  Checking the game build\u2026\n", 0), 0u) << told;
}

// An extra that could not be applied is said on the output and in the log;
// the import itself stands.
TEST_F(LauncherMainTest, UnattendedExtraThatFailsIsSaid) {
  fs::path package = WritePackage();
  testing::internal::CaptureStdout();
  int code = Run({"--unattended", "--package", package.string(), "--extras", "shortcut", "--shortcut-folder",
                  (desktop_ / "no such folder").string()});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0) << SetupLogText();
  EXPECT_NE(out.find("The desktop shortcut could not be created.\n"), std::string::npos) << out;
  EXPECT_NE(SetupLogText().find("Unattended: The desktop shortcut could not be created."), std::string::npos);
}

// Extras asked for on the command line that tb.toml cannot take end the run
// with a failure that says so on the terminal: the game data stays imported.
TEST_F(LauncherMainTest, UnattendedExtrasThatCannotBeWrittenFail) {
  fs::path package = WritePackage();
  // More lines the game cannot read than it leaves out.
  std::string broken = "tb_username = \"Ann\"\n";
  for (int i = 0; i <= 32; ++i) broken += "= =\n";
  test::WriteFile(paths_.settingsFile, broken);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int code = Run({"--unattended", "--package", package.string(), "--extras", "fullscreen,complete"});
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1) << SetupLogText();
  EXPECT_NE(out.find("100%  READY FOR DUTY"), std::string::npos) << out;
  EXPECT_NE(err.find("Tamberlyn Q88: The extras fullscreen and 100% completion were not written to " +
                     paths_.settingsFile.string() +
                     ": tb.toml has more lines the game cannot read than it leaves out (the first, line 2"),
            std::string::npos)
      << err;
  EXPECT_EQ(test::ReadFile(paths_.settingsFile), broken);
  std::string what;
  EXPECT_TRUE(CheckImport(paths_, what)) << what;
}

TEST_F(LauncherMainTest, UnattendedExitCodes) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--unattended"}), 3);
  const std::string none = testing::internal::GetCapturedStderr();
  EXPECT_NE(none.find("Tamberlyn Q88: no package found\n"), std::string::npos) << none;
  EXPECT_NE(SetupLogText().find("Unattended: no package found"), std::string::npos);

  fs::path package = WritePackage();
  fs::copy_file(package, root_ / "one.pkg");
  fs::copy_file(package, root_ / "two.pkg");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--unattended"}), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(SetupLogText().find("Unattended: 2 candidates, pass --package"), std::string::npos);
  EXPECT_NE(err.find("Tamberlyn Q88: 2 candidates, pass --package\n"), std::string::npos) << err;

  test::WriteFile(temp_ / "broken.pkg", "broken");
  EXPECT_EQ(Run({"--unattended", "--package", (temp_ / "broken.pkg").string()}), 3);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--unattended", "--package", package.string(), "--saves-folder", "relative"}), 1);
  const std::string saves = testing::internal::GetCapturedStderr();
  EXPECT_NE(saves.find("Choose a full folder path for your saves.\n"), std::string::npos) << saves;
  EXPECT_NE(SetupLogText().find("Unattended: Choose a full folder path for your saves."), std::string::npos);

  // This copy's own folder is no previous installation to import from.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--unattended", "--package", root_.string()}), 3);
  const std::string own = testing::internal::GetCapturedStderr();
  EXPECT_NE(own.find("Tamberlyn Q88: That is this copy's own game data. Choose your Xbox 360 package instead.\n"),
            std::string::npos)
      << own;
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
  EXPECT_EQ(Run(import), 0) << "the locks go with their holders";

  // Another launcher holds the installation: every start says which work
  // holds it and ends with 4, the repair leaving the holder's files alone.
  struct Holder {
    InstallationWork work;
    const char* text;
  } holders[] = {
      {InstallationWork::Update,
       "Tamberlyn Q88: An update of Tamberlyn Q88 is being installed in this folder. Wait for it to finish, then try "
       "again.\n"},
      {InstallationWork::Import,
       "Tamberlyn Q88: Game data is being imported into this folder. Wait for the import to finish, then try "
       "again.\n"},
  };
  test::WriteFile(root_ / "README.txt.update-new", "new");
  // A display's dialog notes the text of each box it is asked for.
  const fs::path boxes = temp_ / "boxes";
  const test::DialogProgram dialog(
      temp_ / "bin",
      "for a in \"$@\"; do case \"$a\" in --text=*) echo \"$a\";; esac; done >> '" + boxes.string() + "'\nexit 0\n");
  for (const Holder& holder : holders) {
    platform::NamedMutex other;
    ASSERT_EQ(LockInstallation(paths_, other, holder.work), platform::NamedMutex::Status::Owned);
    for (const Args& start : {import, Args{"--unattended"}, Args{"--update"}}) {
      fs::remove(boxes);
      testing::internal::CaptureStderr();
      EXPECT_EQ(Run(start), kExitBusy) << start.front() << " " << holder.text;
      // --update, which nobody may be reading on a terminal, also shows it
      // in a box where there is a display; the line is said once either way.
      const std::string text = holder.text;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), text) << start.front();
      const std::string box = start.front() == "--update" ? "--text=" + text.substr(15) : "";
      std::ifstream shown(boxes);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shown), std::istreambuf_iterator<char>()), box)
          << start.front();
    }
    EXPECT_TRUE(fs::exists(root_ / "README.txt.update-new")) << "the repair leaves a running update alone";
  }
  EXPECT_FALSE(fs::exists(paths_.runtime / "started.txt"));
}

// A start that finds the installation held waits for it, then repairs what
// the holder left before it plays.
TEST_F(LauncherMainTest, PlayWaitsOutAHoldAndRepairsBeforeItPlays) {
  InstallOldAssets();
  SetInstallationWait(std::chrono::minutes(1));
  platform::NamedMutex update;
  ASSERT_EQ(LockInstallation(paths_, update, InstallationWork::Update), platform::NamedMutex::Status::Owned);
  test::WriteFile(root_ / "README.txt.update-new", "new");
  std::thread release([&] {
    if (WaitForLog("Waiting for the update in this folder to finish...")) update.Release();
  });
  testing::internal::CaptureStderr();
  const int code = Run({"--unattended"});
  release.join();
  update.Release();
  EXPECT_EQ(code, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "Tamberlyn Q88: Waiting for the update in this folder to finish...\n"),
            std::string::npos);
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n");
  EXPECT_FALSE(fs::exists(root_ / "README.txt.update-new")) << "the start repaired after the wait";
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
  struct sigaction before = {};
  ::sigaction(c.signal, nullptr, &before);  // another test of this program may have left its own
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
  if (c.newData) {
    // The log, too, says the options after the import were left out.
    EXPECT_NE(SetupLogText().find(std::string("Unattended: ") + c.error), std::string::npos) << SetupLogText();
  }

  // The handlers are the earlier ones again once the run is over.
  struct sigaction now = {};
  ::sigaction(c.signal, nullptr, &now);
  EXPECT_EQ(now.sa_handler, before.sa_handler);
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
  const std::string unbuilt = testing::internal::GetCapturedStderr();
  EXPECT_NE(unbuilt.find("Tamberlyn Q88: the setup window is not built into this launcher yet; run it with "
                         "--unattended --package FILE to import.\n"),
            std::string::npos)
      << unbuilt;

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
  // No window to bring forward: the terminal says why nothing opened.
  const std::string open = testing::internal::GetCapturedStderr();
  EXPECT_NE(open.find("Tamberlyn Q88: setup is already open for this folder.\n"), std::string::npos) << open;
}

// A saves folder of the player's choosing that is not there (its drive
// unplugged): the box asks; cancelled (piped input is no answer), the start
// ends with 1 and neither plays nor opens setup.
TEST_F(LauncherMainTest, AMissingSavesFolderThatIsNotAnsweredEndsTheStart) {
  InstallOldAssets();
  paths_.customSaves = true;
  paths_.saves = temp_ / "unplugged" / "saves";
  static int setups = 0;
  setups = 0;
  modes_.setup = [](const Paths&, const LaunchOptions&) { return ++setups, 7; };
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(ends[0], STDIN_FILENO);
  ::close(ends[1]);
  testing::internal::CaptureStderr();
  const int code = Run({"--shortcut-folder", desktop_.string()});
  const std::string err = testing::internal::GetCapturedStderr();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(ends[0]);
  std::cin.clear();
  std::clearerr(stdin);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(setups, 0);
  EXPECT_FALSE(fs::exists(paths_.runtime / "started.txt"));
  EXPECT_NE(err.find("can't find your saves and settings folder:\n\n" + paths_.saves.string()), std::string::npos)
      << err;
  EXPECT_NE(SetupLogText().find("The saves folder is missing: " + paths_.saves.string()), std::string::npos);
  // Asked for setup, the start opens it without asking about the folder.
  EXPECT_EQ(Run({"--setup"}), 7);
  EXPECT_EQ(setups, 1);
}

// Answered OK, the box opens setup to choose another folder, and the start
// ends with what the setup gives; the game does not start.
TEST_F(LauncherMainTest, AMissingSavesFolderAnsweredOkOpensSetup) {
  InstallOldAssets();
  paths_.customSaves = true;
  paths_.saves = temp_ / "unplugged" / "saves";
  static int setups = 0;
  setups = 0;
  modes_.setup = [](const Paths&, const LaunchOptions&) { return ++setups, 7; };
  const test::DialogProgram dialog(temp_ / "bin", "exit 0\n");
  EXPECT_EQ(Run({}), 7);
  EXPECT_EQ(setups, 1);
  EXPECT_FALSE(fs::exists(paths_.runtime / "started.txt"));
}

// A launcher built without the update window says so and updates nothing.
TEST_F(LauncherMainTest, AnUpdateWithoutItsWindowSaysSo) {
  InstallOldAssets();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--update"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Tamberlyn Q88: the update window is not built into this launcher yet.\n");
}

// An installation lock that is no file (a folder here) fails the update:
// the setup log and the terminal both say why, and nothing is updated.
TEST_F(LauncherMainTest, AnUpdateWhoseLockIsNoFileSaysWhyAndUpdatesNothing) {
  InstallOldAssets();
  fs::remove(paths_.resources / kInstallationLockName);
  fs::create_directories(paths_.resources / kInstallationLockName);
  static int updates = 0;
  updates = 0;
  modes_.update = [](const Paths&) { return ++updates, 0; };
  testing::internal::CaptureStderr();
  const int code = Run({"--update"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(updates, 0);
  const std::string why = "The lock file resources/.installation.lock could not be opened (";
  EXPECT_NE(err.find("Tamberlyn Q88: " + why), std::string::npos) << err;
  EXPECT_NE(err.find("; nothing was updated.\n"), std::string::npos) << err;
  EXPECT_NE(SetupLogText().find("Update FAILED: " + why), std::string::npos) << SetupLogText();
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
  // The saves folder a shared installation's start makes is every user's, and a
  // shortcut left by the folder's old place is pointed here.
  fs::remove_all(paths_.saves);
  ASSERT_EQ(::chmod(paths_.resources.c_str(), 0775), 0);
  const fs::path shortcut = desktop_ / kShortcutFileName;
  ASSERT_TRUE(CreateDesktopShortcut(BuildPathsFor(temp_ / "Moved away" / "Tamberlyn Q88"), shortcut));
  EXPECT_EQ(Run({"--shortcut-folder", desktop_.string(), "a b", "c"}), 0);
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\na b\nc\n");
  EXPECT_TRUE(fs::exists(paths_.settingsFile));
  struct stat saves {};
  ASSERT_EQ(::stat(paths_.saves.c_str(), &saves), 0);
  EXPECT_EQ(saves.st_mode & 0777, 0775u);
  EXPECT_TRUE(ShortcutPointsHere(paths_, shortcut));
  EXPECT_NE(SetupLogText().find("Wrote the default tb.toml."), std::string::npos) << SetupLogText();

  // Saves moved by the location file: their folder gets the missing settings too.
  fs::remove(paths_.runtime / "started.txt");
  paths_.customSaves = true;
  paths_.saves = temp_ / "my saves";
  paths_.settingsFile = paths_.saves / "tb.toml";
  fs::create_directories(paths_.saves);
  test::WriteFile(paths_.locationFile, paths_.saves.string() + "\n");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n");
  EXPECT_TRUE(fs::exists(paths_.settingsFile));

  fs::remove(paths_.runtime / "started.txt");
  fs::permissions(paths_.gameExe, fs::perms::owner_read);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({}), 1) << "not a program";
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Tamberlyn Q88 could not be started (you may not run resources/runtime/Tamberlyn Q88)."),
            std::string::npos)
      << err;
  EXPECT_NE(SetupLogText().find("FAILED to start the game: "), std::string::npos);
}

// The built launcher started bare (its argv holds only its own name) plays
// and hands the game no argument: its own name is no path dropped on it.
TEST_F(LauncherMainTest, TheBuiltLauncherStartedBareHandsTheGameNoArgument) {
  std::error_code ec;
  const fs::path built = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bin" / "Tamberlyn Q88";
  ASSERT_TRUE(fs::exists(built)) << "build the launcher first: " << built;
  InstallOldAssets();
  WriteDefaultSettings(paths_);
  const fs::path launcher = root_ / "Tamberlyn Q88";
  fs::copy_file(built, launcher, fs::copy_options::overwrite_existing);
  // The child's locks and home are the test's own.
  const fs::path run = temp_ / "run";
  fs::create_directories(run);
  ::chmod(run.c_str(), 0700);
  tb::test::EnvironmentOverride runtime_dir("XDG_RUNTIME_DIR", run.string());
  tb::test::EnvironmentOverride home("HOME", temp_.string());
  std::string program = launcher.string();
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(test::ReadFile(paths_.runtime / "started.txt"), paths_.runtime.string() + "\n");
}

TEST_F(LauncherMainTest, ALauncherWithoutTheIdentitySaysHowToBuildOne) {
  SetGameIdentity({});
  const fs::path package = WritePackage();
  for (const Args& args : {Args{"--unattended", "--package", package.string()}, Args{"--unattended"}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(args), kExitNoIdentity) << args.size();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("Tamberlyn Q88: ") + kNoIdentityText + "\n");
  }
  EXPECT_NE(SetupLogText().find(std::string("Unattended: ") + kNoIdentityText), std::string::npos) << SetupLogText();
  // Both ways to build one: run.sh's environment variables and cmake's options.
  EXPECT_NE(std::string(kNoIdentityText).find("scripts/run.sh takes the environment variables TB_TITLE_ID, "
                                              "TB_PACKAGE_PREFIX and TB_EXPECTED_XEX_DIGEST"),
            std::string::npos);
  EXPECT_NE(std::string(kNoIdentityText).find("cmake the options -DTB_TITLE_ID"), std::string::npos);
  EXPECT_FALSE(fs::exists(paths_.assets));
}

// A window's Play starts the game once the window's mode has ended, with the
// window's arguments and without the installation's lock.
TEST_F(LauncherMainTest, TheGameAWindowAskedForStartsOnceItsModeHasEnded) {
  InstallOldAssets();
  bool held_at_start = true;
  platform::SetReplaceHook([&](const fs::path& program, const Args& args, const fs::path& folder) {
    held_at_start = InstallationBusy(paths_);
    return platform::SpawnProcess(program, args, folder).ok ? 0 : 1;
  });
  modes_.setup = [](const Paths& paths, const LaunchOptions& options) {
    std::string error;
    return RequestGameStart(paths, options.passThrough, error) ? 1 : 9;
  };
  modes_.update = [](const Paths& paths) {
    std::string error;
    return RequestGameStart(paths, {"--from=update"}, error) ? 1 : 9;
  };
  EXPECT_EQ(Run({"--setup", "x"}), 0) << "the game's start, not the window's code";
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\nx\n");
  fs::remove(paths_.runtime / "started.txt");
  EXPECT_EQ(Run({"--update"}), 0);
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n--from=update\n");
  EXPECT_FALSE(held_at_start) << "the update's lock goes before the game starts";

  // A window closed without Play ends with its own code.
  fs::remove(paths_.runtime / "started.txt");
  modes_.setup = [](const Paths&, const LaunchOptions&) { return 1; };
  EXPECT_EQ(Run({"--setup"}), 1);
  EXPECT_FALSE(fs::exists(paths_.runtime / "started.txt"));
}

// Play replaces the launcher's process with the game's: the same process,
// its arguments, environment and folder, and the game's exit code.
TEST_F(LauncherMainTest, ThePlayStartBecomesTheGamesProcess) {
  InstallOldAssets();
  test::WriteFile(paths_.gameExe,
                  "#!/bin/sh\n"
                  "{ echo $$; pwd; printf '%s\\n' \"$TB_START_PROBE\" \"$@\"; } > game.tmp\n"
                  "mv game.tmp game.txt\n"
                  "exit 7\n");
  ::chmod(paths_.gameExe.c_str(), 0755);
  platform::SetReplaceHook({});
  ::setenv("TB_START_PROBE", "from the launcher's environment", 1);
  std::fflush(nullptr);  // the child's copies of the buffers go with it
  const pid_t child = ::fork();
  if (child == 0) ::_exit(100 + LauncherMain(paths_, {"a b", "--", "--fov=90", "-x"}, modes_));
  ::unsetenv("TB_START_PROBE");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7) << "100 and more: the launcher returned";
  EXPECT_EQ(test::ReadFile(paths_.runtime / "game.txt"),
            std::to_string(child) + "\n" + paths_.runtime.string() +
                "\nfrom the launcher's environment\na b\n--fov=90\n-x\n");
}

// An update killed in the middle of its swap while a start waits for it: the
// start settles the swap before the game starts on the installation.
TEST_F(LauncherMainTest, PlayAfterAKilledUpdateStartsOnAWholeInstallation) {
  InstallOldAssets();
  WriteDefaultSettings(paths_);
  test::WriteFile(root_ / "README.txt", "old readme");
  const fs::path release = temp_ / "release";
  test::WriteFile(release / "Tamberlyn Q88", "new launcher");
  test::WriteFile(release / "README.txt", "new readme");
  test::WriteFile(release / "licenses" / "third-party" / "a.txt", "new licence");
  fs::create_directories(release / "resources" / "runtime");
  fs::copy_file(paths_.gameExe, release / "resources" / "runtime" / "Tamberlyn Q88");
  std::ofstream(release / "resources" / "runtime" / "Tamberlyn Q88", std::ios::app) << "# new\n";
  const std::map<std::string, std::string> before = Snapshot(root_);

  // The update holds the installation and stops before the swap's fifth
  // rename (the records are the first two): the launcher moved aside, the
  // rest old.
  int swapping[2];
  ASSERT_EQ(::pipe(swapping), 0);
  std::fflush(nullptr);
  const pid_t update = ::fork();
  if (update == 0) {
    platform::NamedMutex lock;
    if (LockInstallation(paths_, lock, InstallationWork::Update) != platform::NamedMutex::Status::Owned) ::_exit(1);
    int renames = 0;
    platform::SetFaultHook([&](platform::FileOp op, const fs::path&) {
      if (op == platform::FileOp::Rename && ++renames == 5) {
        const char mid_swap = 's';
        if (::write(swapping[1], &mid_swap, 1) != 1) ::_exit(1);
        for (;;) ::pause();
      }
      return false;
    });
    std::string error;
    InstallUpdate(paths_, release, error);
    ::_exit(2);
  }
  ::close(swapping[1]);
  char mid_swap = 0;
  const bool reached = ::read(swapping[0], &mid_swap, 1) == 1;
  ::close(swapping[0]);
  if (!reached) ::kill(update, SIGKILL);
  ASSERT_TRUE(reached) << "the update never reached its swap";
  EXPECT_NE(Snapshot(root_), before) << "the swap had begun";

  SetInstallationWait(std::chrono::minutes(1));
  std::thread killer([&] {
    WaitForLog("Waiting for the update in this folder to finish...");
    ::kill(update, SIGKILL);
  });
  testing::internal::CaptureStderr();
  const int code = Run({"--unattended"});
  testing::internal::GetCapturedStderr();
  killer.join();
  int status = 0;
  ASSERT_EQ(::waitpid(update, &status, 0), update);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the update ended before it was killed";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n");

  // Every staged file was there, so the swap was completed.
  std::map<std::string, std::string> after = Snapshot(root_);
  after.erase("runtime/started.txt");
  for (const auto& [path, content] : after) EXPECT_EQ(path.find(".update-"), std::string::npos) << path;
  EXPECT_EQ(after["Tamberlyn Q88"], "new launcher");
  EXPECT_EQ(after["README.txt"], "new readme");
  EXPECT_EQ(after["licenses/third-party/a.txt"], "new licence");
  EXPECT_NE(after["resources/runtime/Tamberlyn Q88"].find("# new"), std::string::npos);
  EXPECT_FALSE(fs::exists(paths_.resources / ".update-swap"));
}

// A second user of a shared installation: its launcher is held off while the
// first user's update holds the lock, whatever mode the first user's lock
// file has, and takes the lock (and repairs) once it is free.
TEST_F(LauncherMainTest, AnotherUsersLauncherIsHeldOffByTheLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user's launcher needs root to start it as nobody";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "there is no user nobody to be the second user";
  InstallOldAssets();
  WriteDefaultSettings(paths_);
  fs::create_directories(paths_.logs);
  ShareInstallation();
  const fs::path lock_file = paths_.resources / kInstallationLockName;

  struct Case {
    const char* what;
    mode_t made;  // the lock file as an earlier launcher made it (0: this one makes it)
    bool held;
    int code;
    const char* text;  // on the second user's terminal
  } cases[] = {
      {"lock made by this launcher", 0, true, kExitBusy, "An update of Tamberlyn Q88 is being installed"},
      {"lock readable only", 0644, true, kExitBusy, "An update of Tamberlyn Q88 is being installed"},
      {"lock readable only, free", 0644, false, 0, ""},
      {"lock closed to others", 0600, false, kExitBusy, "resources/.installation.lock, cannot be opened by you"},
      {"lock free", 0, false, 0, ""},
  };
  for (const Case& c : cases) {
    fs::remove(lock_file);
    test::WriteFile(root_ / "README.txt.update-new", "new");
    ::chmod((root_ / "README.txt.update-new").c_str(), 0666);
    platform::NamedMutex update;
    int old_holder = -1;
    if (c.made != 0) {
      // An earlier launcher's file, held as it held it.
      test::WriteFile(lock_file, "update");
      ::chmod(lock_file.c_str(), c.made);
      old_holder = ::open(lock_file.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(old_holder, 0);
      if (c.held) {
        ASSERT_EQ(::flock(old_holder, LOCK_EX | LOCK_NB), 0);
      }
    } else if (c.held) {
      ASSERT_EQ(LockInstallation(paths_, update, InstallationWork::Update), platform::NamedMutex::Status::Owned);
    }
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    std::fflush(nullptr);
    const pid_t second = ::fork();
    if (second == 0) {
      ::dup2(output[1], STDERR_FILENO);
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(99);
      // The second user sees the installation busy exactly when its start says so.
      if (InstallationBusy(paths_) != (c.code == kExitBusy)) ::_exit(98);
      ::_exit(LauncherMain(paths_, {"--unattended"}, modes_));
    }
    ::close(output[1]);
    std::string err;
    char buffer[512];
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<size_t>(n));
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    if (old_holder >= 0) ::close(old_holder);
    update.Release();
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.what << ": " << err;
    EXPECT_NE(err.find(c.text), std::string::npos) << c.what << ": " << err;
    if (c.code == kExitBusy) {
      EXPECT_TRUE(fs::exists(root_ / "README.txt.update-new")) << c.what << ": the repair ran under the update";
    } else {
      EXPECT_FALSE(fs::exists(root_ / "README.txt.update-new")) << c.what << ": the second user repairs";
      EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n") << c.what;
      fs::remove(paths_.runtime / "started.txt");
    }
  }
  struct stat st;
  ASSERT_EQ(::stat(lock_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u) << "the second user made it for every writer of the folder";
}

}  // namespace
}  // namespace tb::launcher
