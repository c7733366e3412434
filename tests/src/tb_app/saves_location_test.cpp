#include "tb_app/saves_location.h"

#include <gtest/gtest.h>

#include "support/saves_location_cases.h"
#include "support/scratch_folder.h"

namespace {

using tb::test::ScratchFolder;
namespace fs = std::filesystem;

class SavesLocationTest : public ::testing::Test {
 protected:
  // An installed layout: <top>/resources/runtime holds the program.
  ScratchFolder folder;
  fs::path runtime = folder / "resources" / "runtime";
  fs::path resources = folder / "resources";
  fs::path folder_of_saves = folder / "elsewhere";

  void SetUp() override { fs::create_directories(runtime); }
  void Location(std::string_view bytes) { folder.Write("resources/userdata-location.txt", bytes); }
};

// The launcher's tests run the same cases against its reader.
TEST_F(SavesLocationTest, TheLocationFileIsReadByItsFirstLine) {
  for (const auto& c : tb::test::LocationFileCases()) {
    Location(c.bytes);
    EXPECT_EQ(tb::ReadSavesLocation(runtime).string(), c.folder) << c.bytes;
  }
}

// The names the launcher refuses are those this reader would not give back.
TEST_F(SavesLocationTest, TheNamesTheLauncherRecordsComeBackWhole) {
  for (const auto& c : tb::test::SavesNameCases()) {
    const std::string folder = (folder_of_saves / c.name).string();
    Location(folder + "\r\n");
    EXPECT_EQ(tb::ReadSavesLocation(runtime).string() == folder, c.carried) << c.name;
  }
}

TEST_F(SavesLocationTest, InstalledLayoutUsesTheResourcesFolder) {
  EXPECT_TRUE(tb::InRuntimeFolder(runtime));
  EXPECT_EQ(tb::SavesFolder(runtime), resources / "userdata");
  EXPECT_EQ(tb::SettingsFilePath(runtime), resources / "userdata" / "tb.toml");
  EXPECT_FALSE(tb::MissingSavesFolderMessage(runtime).has_value());

  Location((folder / "elsewhere").string() + "\r\n");
  EXPECT_EQ(tb::SavesFolder(runtime), folder / "elsewhere");
  EXPECT_EQ(tb::SettingsFilePath(runtime), folder / "elsewhere" / "tb.toml");
}

TEST_F(SavesLocationTest, RuntimeInAnyLetterCaseCountsEvenUnderAnotherParent) {
  for (const char* name : {"RUNTIME", "Runtime", "runtime"}) {
    const fs::path program = folder / "other" / name;
    fs::create_directories(program);
    EXPECT_TRUE(tb::InRuntimeFolder(program)) << name;
    EXPECT_EQ(tb::SavesFolder(program), folder / "other" / "userdata");
  }
  for (const char* name : {"runtimes", "runtim", "bin", ""})
    EXPECT_FALSE(tb::InRuntimeFolder(folder / name)) << name;
}

TEST_F(SavesLocationTest, LooseLayoutIgnoresALocationFileBesideTheProgram) {
  const fs::path build = folder / "build";
  folder.Write("build/userdata-location.txt", "/srv/saves\n");
  EXPECT_TRUE(tb::ReadSavesLocation(build).empty());
  EXPECT_EQ(tb::SavesFolder(build), build / "userdata");
  EXPECT_EQ(tb::SettingsFilePath(build), build / "tb.toml");
}

TEST_F(SavesLocationTest, ARelativeLocationIsTakenAgainstTheBaseFolderOnce) {
  Location("saves\r\n");
  EXPECT_EQ(tb::ReadSavesLocation(runtime), fs::path("saves"));
  EXPECT_EQ(tb::SavesFolder(runtime), resources / "saves");
  EXPECT_EQ(tb::SettingsFilePath(runtime), resources / "saves" / "tb.toml");
}

TEST_F(SavesLocationTest, AMissingRecordedFolderGivesThePlayersMessage) {
  const fs::path gone = folder / "unplugged drive";
  Location(gone.string() + "\r\n");
  auto message = tb::MissingSavesFolderMessage(runtime);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(*message, "Tamberlyn Q88 can't find your saves and settings folder:\n\n" +
                          gone.string() +
                          "\n\nConnect the drive it is on, or start the launcher, \"" +
                          (runtime.parent_path().parent_path() / "Tamberlyn Q88").string() +
                          "\", and choose another folder in its setup.");
  // A file in its place is no folder either.
  folder.Write("unplugged drive", "x");
  EXPECT_TRUE(tb::MissingSavesFolderMessage(runtime).has_value());
  fs::remove(gone);
  fs::create_directories(gone);
  EXPECT_FALSE(tb::MissingSavesFolderMessage(runtime).has_value());
}

}  // namespace
