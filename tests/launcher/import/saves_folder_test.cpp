#include "import/saves_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <set>

#include "app/paths.h"
#include "app/file_helpers.h"
#include "import/update_leftovers.h"
#include "launcher/support/child_run.h"
#include "launcher/support/installation_fixture.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "support/saves_location_cases.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHoldsGame = "That folder holds the game itself. Choose a folder of its own for your saves.";

class SavesFolderTest : public test::InstallationTest {};

TEST_F(SavesFolderTest, RefusesRelativeAndGameFolders) {
  std::string message;
  EXPECT_FALSE(SetSavesFolder(paths_, "saves", message));
  EXPECT_EQ(message, "Choose a full folder path for your saves.");
  for (const fs::path& folder : {root_, root_.parent_path(), paths_.resources, paths_.runtime,
                                 paths_.assets / "files", paths_.importStaging / "x", paths_.assetsPrevious,
                                 paths_.resources / ".update" / "y", paths_.resources.parent_path() / "RESOURCES" / "runtime"}) {
    SCOPED_TRACE(folder.string());
    EXPECT_FALSE(SetSavesFolder(paths_, folder.string(), message));
    EXPECT_EQ(message, kHoldsGame);
  }
  EXPECT_EQ(paths_.saves, paths_.resources / "userdata");
  EXPECT_FALSE(fs::exists(paths_.locationFile));
}

// A file the new folder holds already under a save's name is kept beside
// the save in use, which takes its name, unless it holds the same bytes;
// the message names it.
TEST_F(SavesFolderTest, MovesSettingAsideWhatDiffersAndGoesBack) {
  test::WriteFile(paths_.saves / "slot1.sav", "one");
  test::WriteFile(paths_.saves / "same.sav", "same");
  test::WriteFile(paths_.saves / "tb.toml", "fullscreen = true\n");
  test::WriteFile(paths_.saves / "Cache" / "big.bin", "cache");
  test::WriteFile(paths_.saves / "native_shaders" / "s.bin", "shader");
  fs::create_symlink("/etc", paths_.saves / "link");
  fs::path wanted = temp_ / "My Saves";
  test::WriteFile(wanted / "slot1.sav", "theirs");
  test::WriteFile(wanted / "same.sav", "same");
  test::WriteFile(wanted / "only theirs.sav", "kept");

  std::string message;
  ASSERT_TRUE(SetSavesFolder(paths_, wanted.string(), message)) << message;
  EXPECT_EQ(message, "Your saves and settings were copied to " + wanted.string() + ". The old copy in " +
                         (paths_.resources / "userdata").string() + " was left as it was. " + wanted.string() +
                         " held other copies of one of them, kept there under new names: slot1.sav as "
                         "slot1.sav.before-move.");
  EXPECT_EQ(Snapshot(wanted), (std::map<std::string, std::string>{{"slot1.sav", "one"},
                                                                  {"slot1.sav.before-move", "theirs"},
                                                                  {"same.sav", "same"},
                                                                  {"only theirs.sav", "kept"},
                                                                  {"tb.toml", "fullscreen = true\n"}}));
  EXPECT_EQ(test::ReadFile(paths_.locationFile), wanted.string() + "\r\n");
  EXPECT_TRUE(paths_.customSaves);
  EXPECT_EQ(paths_.settingsFile, wanted / "tb.toml");
  EXPECT_EQ(BuildPathsFor(paths_.launcherExe).saves, wanted) << "the next start finds it";
  EXPECT_NE(SetupLogText().find("Saves and settings folder: " + wanted.string() + " (2 files copied from "),
            std::string::npos);

  ASSERT_TRUE(SetSavesFolder(paths_, wanted.string(), message));
  EXPECT_EQ(message, "Saves and settings will be kept in " + wanted.string() + ".");

  ASSERT_TRUE(SetSavesFolder(paths_, "", message));
  EXPECT_FALSE(fs::exists(paths_.locationFile));
  EXPECT_FALSE(paths_.customSaves);
  EXPECT_EQ(paths_.saves, paths_.resources / "userdata");
}

// Moved away, played on there and moved back: the saves played on go back
// in, and what the first folder still held is kept beside them.
TEST_F(SavesFolderTest, MovingBackTakesTheSavesPlayedOn) {
  const fs::path userdata = paths_.saves;
  test::WriteFile(userdata / "slot1.sav", "chapter 1");
  test::WriteFile(userdata / "tb.toml", "invert = false\n");
  const fs::path mine = temp_ / "mine";
  std::string message;
  ASSERT_TRUE(SetSavesFolder(paths_, mine.string(), message)) << message;
  test::WriteFile(mine / "slot1.sav", "chapter 5");
  test::WriteFile(mine / "tb.toml", "invert = true\n");

  ASSERT_TRUE(SetSavesFolder(paths_, "", message)) << message;
  EXPECT_EQ(message, "Your saves and settings were copied to " + userdata.string() + ". The old copy in " +
                         mine.string() + " was left as it was. " + userdata.string() +
                         " held other copies of some of them, kept there under new names: slot1.sav as "
                         "slot1.sav.before-move, tb.toml as tb.toml.before-move.");
  EXPECT_EQ(Snapshot(userdata), (std::map<std::string, std::string>{{"slot1.sav", "chapter 5"},
                                                                    {"slot1.sav.before-move", "chapter 1"},
                                                                    {"tb.toml", "invert = true\n"},
                                                                    {"tb.toml.before-move", "invert = false\n"}}));
  EXPECT_EQ(BuildPathsFor(paths_.launcherExe).saves, userdata);
}

// The message names the first three copies set aside, in the order of
// their names, and counts the others.
TEST_F(SavesFolderTest, TheMessageNamesThreeCopiesSetAsideAndCountsTheRest) {
  const struct {
    int files;
    const char* tail;
  } cases[] = {
      {3, "c.sav as c.sav.before-move."},
      {4, "c.sav as c.sav.before-move, and 1 other with .before-move added to its name."},
      {5, "c.sav as c.sav.before-move, and 2 others with .before-move added to their name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    const fs::path from = temp_ / ("from" + std::to_string(c.files));
    const fs::path to = temp_ / ("to" + std::to_string(c.files));
    for (int i = 0; i < c.files; ++i) {
      const std::string name = std::string(1, static_cast<char>('a' + i)) + ".sav";
      test::WriteFile(from / name, "in use");
      test::WriteFile(to / name, "older");
    }
    paths_.saves = from;
    std::string message;
    ASSERT_TRUE(SetSavesFolder(paths_, to.string(), message)) << message;
    const std::string head = "kept there under new names: a.sav as a.sav.before-move, b.sav as b.sav.before-move, ";
    EXPECT_NE(message.find(head + c.tail), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(c.tail)) << message;
  }
}

// The text names the first save not copied and counts the others, one or
// more, whatever number was copied.
TEST_F(SavesFolderTest, TheMissedTextCountsTheOthers) {
  struct Case {
    int copied, missed;
    std::string text;
  };
  for (const Case& c : {Case{4, 0, ""}, Case{2, 1, "a.sav could not be read"},
                        Case{5, 2, "a.sav could not be read; 1 other was not copied either"},
                        Case{2, 3, "a.sav could not be read; 2 others were not copied either"}}) {
    SavesCopy copy;
    copy.copied = c.copied;
    for (int i = 0; i < c.missed; ++i) copy.Miss(i == 0 ? "a.sav could not be read" : "b.sav could not be read");
    EXPECT_EQ(MissedText(copy), c.text) << c.copied << " " << c.missed;
  }
}

// A copy set aside never takes the name of another: the first free one of
// F.before-move, F.before-move-2 ... F.before-move-99; with none free the
// save is not copied, and what it would have replaced stays.
TEST_F(SavesFolderTest, ACopySetAsideTakesTheFirstFreeName) {
  test::WriteFile(paths_.saves / "a.sav", "in use");
  test::WriteFile(paths_.saves / "b.sav", "in use");
  const fs::path to = temp_ / "to";
  test::WriteFile(to / "a.sav", "older");
  test::WriteFile(to / "a.sav.before-move", "oldest");
  test::WriteFile(to / "b.sav", "older");
  test::WriteFile(to / "b.sav.before-move", "x");
  for (int n = 2; n <= 99; ++n) test::WriteFile(to / ("b.sav.before-move-" + std::to_string(n)), "x");
  const SavesCopy copy = CopySaves(paths_.saves, to, {}, false, ExistingSave::SetAside);
  EXPECT_EQ(copy.copied, 1);
  EXPECT_EQ(MissedText(copy), "b.sav could not be copied (every name for keeping the copy there beside it, "
                              "b.sav.before-move and on, is taken)");
  EXPECT_EQ(test::ReadFile(to / "a.sav"), "in use");
  EXPECT_EQ(test::ReadFile(to / "a.sav.before-move"), "oldest");
  EXPECT_EQ(test::ReadFile(to / "a.sav.before-move-2"), "older");
  EXPECT_EQ(test::ReadFile(to / "b.sav"), "older");
  EXPECT_FALSE(fs::exists(to / "b.sav.before-move-100"));
}

// A save set aside for the one coming in is put back when the copy cannot
// go in its place, and one that cannot be set aside is left as it was: both
// are named, and the others are still copied.
TEST_F(SavesFolderTest, ASaveThatCannotBeSetAsideOrReplacedStaysAsItWas) {
  test::WriteFile(paths_.saves / "a.sav", "in use a");
  test::WriteFile(paths_.saves / "b.sav", "in use b");
  const fs::path to = temp_ / "to";
  for (const bool rename_fails : {true, false}) {
    SCOPED_TRACE(rename_fails ? "the setting aside fails" : "the copy fails");
    fs::remove_all(to);
    test::WriteFile(to / "a.sav", "older a");
    test::WriteFile(to / "b.sav", "older b");
    const fs::path failing = to / "a.sav";
    platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
      return rename_fails ? op == platform::FileOp::Rename && path == failing
                          : op == platform::FileOp::Write && path == CopyTemporary(failing);
    });
    const SavesCopy copy = CopySaves(paths_.saves, to, {}, false, ExistingSave::SetAside);
    platform::SetFaultHook({});
    EXPECT_EQ(copy.missed, 1);
    EXPECT_EQ(copy.copied, 1);
    EXPECT_EQ(MissedText(copy), std::string("a.sav could not be copied (") +
                                    (rename_fails ? "the disk reported an input/output error" : "the disk is full") + ")");
    EXPECT_EQ(test::ReadFile(to / "a.sav"), "older a");
    EXPECT_FALSE(fs::exists(to / "a.sav.before-move"));
    EXPECT_EQ(test::ReadFile(to / "b.sav"), "in use b");
    EXPECT_EQ(test::ReadFile(to / "b.sav.before-move"), "older b");
    ASSERT_EQ(copy.setAside.size(), 1u);
    EXPECT_EQ(copy.setAside[0].first, to / "b.sav");
    EXPECT_EQ(copy.setAside[0].second, to / "b.sav.before-move");
  }
  fs::remove_all(to);
  fs::create_directories(to / "a.sav");
  const SavesCopy copy = CopySaves(paths_.saves, to, {}, false, ExistingSave::SetAside);
  EXPECT_EQ(copy.copied, 1);
  EXPECT_EQ(MissedText(copy), "a.sav could not be copied (a folder of that name is in its place)");
  EXPECT_TRUE(fs::is_directory(to / "a.sav"));
  EXPECT_EQ(test::ReadFile(to / "b.sav"), "in use b");
}

// A move that fails, at a copy or at recording the folder, leaves the new
// folder as it found it: what it copied is gone, what it set aside has its
// name again, and the folders it made, up to the chosen one, are removed.
TEST_F(SavesFolderTest, AFailedMoveTakesBackWhatItCopied) {
  test::WriteFile(paths_.saves / "slot1.sav", "in use");
  test::WriteFile(paths_.saves / "slot2.sav", "two");
  test::WriteFile(paths_.saves / "content" / "deep" / "slot3.sav", "three");
  test::WriteFile(paths_.saves / "z.sav", "last");
  const struct {
    const char* name;
    bool folderThere;
    platform::FileOp op;
    fs::path failing;  // below the new folder, or the location file's temporary
  } cases[] = {
      {"a copy", true, platform::FileOp::Write, "z.sav"},
      {"a copy, into a folder it made", false, platform::FileOp::Write, "z.sav"},
      {"the record", true, platform::FileOp::OpenWrite, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path above = temp_ / "chosen";
    const fs::path wanted = above / "new" / "saves";
    fs::remove_all(above);
    fs::create_directories(above);
    if (c.folderThere) {
      test::WriteFile(wanted / "slot1.sav", "older");
      test::WriteFile(wanted / "theirs.sav", "theirs");
    }
    const auto before = Snapshot(above);
    fs::path failing = c.failing.empty() ? fs::path(paths_.locationFile.string() + ".tmp") : wanted / c.failing;
    if (c.op == platform::FileOp::Write) failing = CopyTemporary(failing);
    platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) { return op == c.op && path == failing; });
    std::string message;
    EXPECT_FALSE(SetSavesFolder(paths_, wanted.string(), message));
    platform::SetFaultHook({});
    EXPECT_EQ(Snapshot(above), before);
    EXPECT_FALSE(fs::exists(paths_.locationFile));
    EXPECT_EQ(paths_.saves, paths_.resources / "userdata");
    if (c.failing.empty()) {
      EXPECT_EQ(message, "Could not record the saves folder in resources (the disk reported an input/output "
                         "error). Your saves and settings stay in " +
                             paths_.saves.string() + ".");
    } else {
      EXPECT_NE(message.find(": z.sav could not be copied (the disk is full). They stay in "), std::string::npos)
          << message;
    }
  }
}

// No move under a running game (it would go on saving to the old folder)
// or under another launcher's work on the installation.
TEST_F(SavesFolderTest, NoMoveWhileAGameRunsOrTheInstallationIsBusy) {
  test::WriteFile(paths_.saves / "slot1.sav", "in use");
  const fs::path wanted = temp_ / "elsewhere";
  const std::string stays = " Your saves and settings stay in " + paths_.saves.string() + ".";
  const fs::path lock_file = paths_.resources / kRunningLockName;
  for (const char* holder : {"a game", "an import", "a folder for the lock file"}) {
    SCOPED_TRACE(holder);
    const bool game = holder == std::string("a game");
    const bool folder = holder == std::string("a folder for the lock file");
    platform::NamedMutex running;
    platform::NamedMutex installation;
    if (game) {
      ASSERT_EQ(HoldForGame(paths_, running), platform::NamedMutex::Status::Owned);
    } else if (folder) {
      fs::remove(lock_file);
      fs::create_directory(lock_file);
    } else {
      ASSERT_EQ(LockInstallation(paths_, installation, InstallationWork::Import), platform::NamedMutex::Status::Owned);
      ASSERT_EQ(LockAgainstGames(paths_, running), platform::NamedMutex::Status::Owned);
    }
    std::string message;
    EXPECT_FALSE(SetSavesFolder(paths_, wanted.string(), message));
    EXPECT_EQ(message, (game     ? GameRunningText()
                        : folder ? "The lock file resources/.running.lock could not be opened (it is a folder); "
                                   "remove it (a new one is made), then try again."
                                 : InstallationBusyText(paths_)) +
                           stays);
    EXPECT_FALSE(fs::exists(wanted));
    EXPECT_EQ(paths_.saves, paths_.resources / "userdata");
    if (folder) fs::remove(lock_file);
  }
  std::string message;
  EXPECT_TRUE(SetSavesFolder(paths_, wanted.string(), message)) << message;
}

TEST_F(SavesFolderTest, NewFolderInsideTheOldOneIsNotCopiedIntoItself) {
  test::WriteFile(paths_.saves / "slot.sav", "x");
  fs::path inner = paths_.saves / "moved";
  std::string message;
  ASSERT_TRUE(SetSavesFolder(paths_, inner.string(), message)) << message;
  EXPECT_EQ(test::ReadFile(inner / "slot.sav"), "x");
  EXPECT_FALSE(fs::exists(inner / "moved"));
}

// A saves folder moved inside the installation is every user's: the folders
// the copy makes there take the installation's group and others' write, as
// the saves folder itself does. Outside it they keep the user's own modes.
TEST_F(SavesFolderTest, FoldersMadeInsideTheInstallationAreShared) {
  ASSERT_EQ(::chmod(paths_.resources.c_str(), 0777), 0);
  test::WriteFile(paths_.saves / "profiles" / "a.sav", "a");
  const mode_t mask = ::umask(022);
  const auto mode_of = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
  };
  std::string message;
  for (const auto& [wanted, mode] : {std::pair{paths_.resources / "mine", 0777u}, std::pair{temp_ / "mine", 0755u}}) {
    EXPECT_TRUE(SetSavesFolder(paths_, wanted.string(), message)) << message;
    EXPECT_EQ(mode_of(wanted), mode) << wanted;
    EXPECT_EQ(mode_of(wanted / "profiles"), mode) << wanted;
  }
  ::umask(mask);
}

// What a move of the saves folder left, as a child reports it: the message,
// where the location file points and what the new folder holds.
std::string MoveReport(Paths& paths, const fs::path& wanted, const std::string& big) {
  std::string message;
  const bool ok = SetSavesFolder(paths, wanted.string(), message);
  std::string report = std::string(ok ? "moved: " : "refused: ") + message + "\n";
  report += "recorded: " + BuildPathsFor(paths.launcherExe).saves.string() + "\n";
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(wanted, ec)) {
    const std::string name = entry.path().filename().string();
    names.insert(name + (name == "big.sav" && test::ReadFile(entry.path()) != big ? " (cut)" : ""));
  }
  for (const std::string& name : names) report += name + "\n";
  return report;
}

class SavesCopyTest : public SavesFolderTest {
 protected:
  void SetUp() override {
    SavesFolderTest::SetUp();
    test::WriteFile(paths_.saves / "tb.toml", "fullscreen = true\n");
    test::WriteFile(paths_.saves / "big.sav", big_);
    old_ = paths_.saves.string();
  }
  const std::string big_ = test::PatternBytes(6 * 1048576 + 3, 11);
  std::string old_;  // the saves folder before any move
};

// A copy that does not fit on its disk fails the move, naming the save it
// could not copy; the location file keeps the folder that holds every save,
// the try's copies are taken back, and once there is room the same move
// copies the saves as they are then.
TEST_F(SavesCopyTest, ACopyThatDoesNotFitIsToldAndFinishedLater) {
  const fs::path disk = temp_ / "small";
  const fs::path wanted = disk / "saves";
  const test::ChildRun run = test::RunOnSmallDisk(disk, "size=4m", [&] {
    std::string report = MoveReport(paths_, wanted, big_);
    if (!test::RemountSmallDisk(disk, "size=16m")) return report + "no remount";
    // Played on before the next try.
    test::WriteFile(paths_.saves / "tb.toml", "fullscreen = false\n");
    report += MoveReport(paths_, wanted, big_);
    return report + test::ReadFile(wanted / "tb.toml");
  });
  if (run.code == 98) GTEST_SKIP() << "this machine cannot mount a small disk in a namespace of its own";
  ASSERT_EQ(run.code, 0) << run.report;
  EXPECT_EQ(run.report,
            "refused: Tamberlyn Q88 could not copy all your saves and settings to " + wanted.string() +
                ": big.sav could not be copied (the disk is full). They stay in " + old_ +
                ", which the game keeps using. Fix that or choose another folder, then try again.\n"
                "recorded: " + old_ + "\n"
                "moved: Your saves and settings were copied to " + wanted.string() + ". The old copy in " + old_ +
                " was left as it was.\nrecorded: " + wanted.string() + "\nbig.sav\ntb.toml\nfullscreen = false\n");
  EXPECT_NE(SetupLogText().find("FAILED: the saves folder was not moved to " + wanted.string() +
                                ": big.sav could not be copied (the disk is full) (1 files copied from " + old_ +
                                " and taken back)"),
            std::string::npos);
}

// A disk out of file entries (with bytes to spare) is named as such, at the
// write test and in the copy.
TEST_F(SavesCopyTest, ADiskOutOfFilesSaysSo) {
  for (int i = 0; i < 6; ++i) test::WriteFile(paths_.saves / ("slot" + std::to_string(i) + ".sav"), "s");
  const fs::path disk = temp_ / "small";
  const test::ChildRun run = test::RunOnSmallDisk(disk, "size=64m,nr_inodes=6", [&] {
    std::string message;
    const bool copied = SetSavesFolder(paths_, (disk / "saves").string(), message);
    // Its last file entries taken, no folder can be made.
    for (int i = 0; platform::OutFile().Open(disk / ("fill" + std::to_string(i))); ++i) {
    }
    std::string refused;
    SetSavesFolder(paths_, (disk / "other").string(), refused);
    return std::string(copied ? "moved: " : "refused: ") + message + "\n" + refused;
  });
  if (run.code == 98) GTEST_SKIP() << "this machine cannot mount a small disk in a namespace of its own";
  ASSERT_EQ(run.code, 0) << run.report;
  EXPECT_NE(run.report.find("refused: Tamberlyn Q88 could not copy all your saves and settings to "), std::string::npos)
      << run.report;
  EXPECT_NE(run.report.find(" could not be copied (the disk has no room for more files); "), std::string::npos)
      << run.report;
  EXPECT_NE(run.report.find("\nTamberlyn Q88 can't write to " + (disk / "other").string() +
                            " (the disk has no room for more files). Choose a folder you can save files in."),
            std::string::npos)
      << run.report;
}

// A launcher killed during the copy leaves no cut save under its name; the
// move again completes it.
TEST_F(SavesCopyTest, AMoveKilledDuringTheCopyIsCompletedByTheNextOne) {
  const fs::path wanted = temp_ / "moved";
  const test::ChildRun cut = test::RunInChild([&] {
    int chunks = 0;
    platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
      if (op == platform::FileOp::Write && path == CopyTemporary(wanted / "big.sav") && ++chunks == 3)
        test::KillHere();
      return false;
    });
    return MoveReport(paths_, wanted, big_);
  });
  ASSERT_TRUE(cut.killed) << cut.report;
  EXPECT_FALSE(fs::exists(wanted / "big.sav"));
  EXPECT_EQ(BuildPathsFor(paths_.launcherExe).saves, paths_.saves) << "the location file moved on a cut copy";
  EXPECT_EQ(MoveReport(paths_, wanted, big_),
            "moved: Your saves and settings were copied to " + wanted.string() + ". The old copy in " + old_ +
                " was left as it was.\nrecorded: " + wanted.string() + "\nbig.sav\ntb.toml\n");
}

// The game program's tests run the same cases against its reader.
TEST_F(SavesFolderTest, LocationFileRules) {
  for (const auto& c : tb::test::LocationFileCases()) {
    test::WriteFile(paths_.locationFile, c.bytes);
    EXPECT_EQ(ReadSavesLocation(paths_.resources).string(), c.folder) << c.bytes;
  }
  test::WriteFile(paths_.locationFile, "/x/saves\r\n");
  EXPECT_EQ(ResolveSavesFolder(paths_.resources), "/x/saves");
  test::WriteFile(paths_.locationFile, "saves\r\n");
  EXPECT_EQ(ResolveSavesFolder(paths_.resources), paths_.resources / "saves")
      << "a relative folder lies where the game program finds it";
  EXPECT_EQ(BuildPathsFor(paths_.launcherExe).settingsFile, paths_.resources / "saves" / "tb.toml");
  EXPECT_TRUE(BuildPathsFor(paths_.launcherExe).customSaves);
  // A file of one byte names a folder; one the system cannot read names none.
  test::WriteFile(paths_.locationFile, "s");
  EXPECT_EQ(ReadSavesLocation(paths_.resources), "s");
  platform::SetFaultHook([](platform::FileOp op, const fs::path&) { return op == platform::FileOp::Read; });
  EXPECT_EQ(ReadSavesLocation(paths_.resources), "");
  EXPECT_EQ(ResolveSavesFolder(paths_.resources), paths_.resources / "userdata");
  platform::SetFaultHook({});
  test::WriteFile(paths_.locationFile, "/x/caf\xE9\r\n");
  EXPECT_EQ(ResolveSavesFolder(paths_.resources), paths_.resources / "userdata");
  EXPECT_FALSE(BuildPathsFor(paths_.launcherExe).customSaves);
}

// A folder is recorded only when the file gives it back to both programs.
TEST_F(SavesFolderTest, RefusesAFolderTheLocationFileCannotCarry) {
  for (const auto& c : tb::test::SavesNameCases()) {
    SCOPED_TRACE(c.name);
    const fs::path wanted = temp_ / "chosen" / c.name;
    std::string message;
    const bool ok = SetSavesFolder(paths_, wanted.string(), message);
    EXPECT_EQ(ok, c.carried) << message;
    if (ok) {
      EXPECT_EQ(ReadSavesLocation(paths_.resources), wanted);
      EXPECT_EQ(paths_.saves, wanted);
      continue;
    }
    EXPECT_EQ(message.rfind("Tamberlyn Q88 can't record that folder for your saves: its path ", 0), 0u) << message;
    EXPECT_FALSE(fs::exists(wanted)) << "nothing is made for a refused folder";
    EXPECT_NE(paths_.saves, wanted);
  }
  std::string message;
  const std::string long_path = (temp_ / std::string(kLongestSavesPath, 'a')).string();
  EXPECT_FALSE(SetSavesFolder(paths_, long_path, message));
  EXPECT_NE(message.find("its path is longer than 4095 bytes"), std::string::npos) << message;
  EXPECT_FALSE(SetSavesFolder(paths_, (temp_ / "saves ").string(), message));
  EXPECT_NE(message.find("its path ends in a space."), std::string::npos) << message;
  EXPECT_FALSE(SetSavesFolder(paths_, (temp_ / "sa\nves").string(), message));
  EXPECT_NE(message.find("its path holds a line break."), std::string::npos) << message;
  EXPECT_FALSE(SetSavesFolder(paths_, (temp_ / "caf\xE9").string(), message));
  EXPECT_NE(message.find("its path is not UTF-8 text."), std::string::npos) << message;
}

}  // namespace
}  // namespace tb::launcher
