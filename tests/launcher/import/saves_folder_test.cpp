#include "import/saves_folder.h"

#include <gtest/gtest.h>

#include "app/paths.h"
#include "launcher/support/installation_fixture.h"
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
