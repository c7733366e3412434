#include "import/saves_folder.h"

#include <gtest/gtest.h>

#include <set>

#include "app/paths.h"
#include "app/file_helpers.h"
#include "launcher/support/child_run.h"
#include "launcher/support/installation_fixture.h"
#include "platform/files.h"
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

TEST_F(SavesFolderTest, MovesCopiesWithoutOverwritingAndGoesBack) {
  test::WriteFile(paths_.saves / "slot1.sav", "one");
  test::WriteFile(paths_.saves / "tb.toml", "fullscreen = true\n");
  test::WriteFile(paths_.saves / "Cache" / "big.bin", "cache");
  test::WriteFile(paths_.saves / "native_shaders" / "s.bin", "shader");
  fs::create_symlink("/etc", paths_.saves / "link");
  fs::path wanted = temp_ / "My Saves";
  test::WriteFile(wanted / "slot1.sav", "theirs");

  std::string message;
  ASSERT_TRUE(SetSavesFolder(paths_, wanted.string(), message)) << message;
  EXPECT_EQ(message, "Your saves and settings were copied to " + wanted.string() + ". The old copy in " +
                         (paths_.resources / "userdata").string() + " was left as it was.");
  EXPECT_EQ(test::ReadFile(wanted / "slot1.sav"), "theirs");
  EXPECT_EQ(test::ReadFile(wanted / "tb.toml"), "fullscreen = true\n");
  EXPECT_FALSE(fs::exists(wanted / "Cache"));
  EXPECT_FALSE(fs::exists(wanted / "native_shaders"));
  EXPECT_FALSE(fs::exists(wanted / "link"));
  EXPECT_FALSE(fs::exists(wanted / ".tb-write-test"));
  EXPECT_EQ(test::ReadFile(paths_.locationFile), wanted.string() + "\r\n");
  EXPECT_TRUE(paths_.customSaves);
  EXPECT_EQ(paths_.settingsFile, wanted / "tb.toml");
  EXPECT_EQ(BuildPathsFor(paths_.launcherExe).saves, wanted) << "the next start finds it";
  EXPECT_NE(SetupLogText().find("Saves and settings folder: " + wanted.string() + " (1 files copied from "),
            std::string::npos);

  ASSERT_TRUE(SetSavesFolder(paths_, wanted.string(), message));
  EXPECT_EQ(message, "Saves and settings will be kept in " + wanted.string() + ".");

  ASSERT_TRUE(SetSavesFolder(paths_, "", message));
  EXPECT_FALSE(fs::exists(paths_.locationFile));
  EXPECT_FALSE(paths_.customSaves);
  EXPECT_EQ(paths_.saves, paths_.resources / "userdata");
}

TEST_F(SavesFolderTest, NewFolderInsideTheOldOneIsNotCopiedIntoItself) {
  test::WriteFile(paths_.saves / "slot.sav", "x");
  fs::path inner = paths_.saves / "moved";
  std::string message;
  ASSERT_TRUE(SetSavesFolder(paths_, inner.string(), message)) << message;
  EXPECT_EQ(test::ReadFile(inner / "slot.sav"), "x");
  EXPECT_FALSE(fs::exists(inner / "moved"));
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
// and once there is room the same move copies what is missing.
TEST_F(SavesCopyTest, ACopyThatDoesNotFitIsToldAndFinishedLater) {
  const fs::path disk = temp_ / "small";
  const fs::path wanted = disk / "saves";
  const test::ChildRun run = test::RunOnSmallDisk(disk, "size=4m", [&] {
    std::string report = MoveReport(paths_, wanted, big_);
    if (!test::RemountSmallDisk(disk, "size=16m")) return report + "no remount";
    return report + MoveReport(paths_, wanted, big_);
  });
  if (run.code == 98) GTEST_SKIP() << "this machine cannot mount a small disk in a namespace of its own";
  ASSERT_EQ(run.code, 0) << run.report;
  EXPECT_EQ(run.report,
            "refused: Tamberlyn Q88 could not copy all your saves and settings to " + wanted.string() +
                ": big.sav could not be copied (the disk is full). They stay in " + old_ +
                ", which the game keeps using. Fix that or choose another folder, then try again.\n"
                "recorded: " + old_ + "\ntb.toml\n"
                "moved: Your saves and settings were copied to " + wanted.string() + ". The old copy in " + old_ +
                " was left as it was.\nrecorded: " + wanted.string() + "\nbig.sav\ntb.toml\n");
  EXPECT_NE(SetupLogText().find("FAILED: the saves folder was not moved to " + wanted.string() +
                                ": big.sav could not be copied (the disk is full) (1 files copied from "),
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
