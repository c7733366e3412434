#include "import/update_leftovers.h"

#include <gtest/gtest.h>

#include "app/setup_log.h"
#include "launcher/support/installation_fixture.h"
#include "platform/named_mutex.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;

class UpdateLeftoversTest : public test::InstallationTest {
 protected:
  void SetUp() override {
    InstallationTest::SetUp();
    SetLogFolder({});  // the clean-up switches it on itself
  }
};

TEST_F(UpdateLeftoversTest, CleanInstallationLogsNothing) {
  ClearUpdateLeftovers(paths_);
  EXPECT_TRUE(LogFolder().empty());
  EXPECT_FALSE(fs::exists(paths_.logs / "setup.log"));
}

TEST_F(UpdateLeftoversTest, CutOffSwapIsRepaired) {
  test::WriteFile(root_ / "Tamberlyn Q88.update-old", "previous launcher");
  test::WriteFile(root_ / "README.txt.UPDATE-OLD", "readme");
  test::WriteFile(paths_.runtime / "lib" / "x.so.update-new", "new");
  test::WriteFile(root_ / "licenses" / "a" / "l.txt.update-new", "new");
  test::WriteFile(paths_.assets / "ignored.update-new", "not looked at");
  test::WriteFile(paths_.resources / ".update" / "download.zip", "partial");
  ClearUpdateLeftovers(paths_);

  EXPECT_FALSE(fs::exists(root_ / "Tamberlyn Q88.update-old"));
  EXPECT_EQ(test::ReadFile(root_ / "Tamberlyn Q88"), "launcher");
  EXPECT_EQ(test::ReadFile(root_ / "README.txt"), "readme");
  EXPECT_FALSE(fs::exists(paths_.runtime / "lib" / "x.so.update-new"));
  EXPECT_FALSE(fs::exists(root_ / "licenses" / "a" / "l.txt.update-new"));
  EXPECT_TRUE(fs::exists(paths_.assets / "ignored.update-new"));
  EXPECT_FALSE(fs::exists(paths_.resources / ".update"));
  std::string log = SetupLogText();
  EXPECT_NE(log.find("Update: removed the old Tamberlyn Q88\r\n"), std::string::npos);
  EXPECT_NE(log.find("Update: put back README.txt (an update was cut off)."), std::string::npos);
  EXPECT_NE(log.find("Update: removed the unused x.so.update-new"), std::string::npos);
  EXPECT_NE(log.find("Update: removed the download folder resources/.update"), std::string::npos);
}

TEST_F(UpdateLeftoversTest, RunningUpdateWindowIsLeftAlone) {
  platform::NamedMutex update;
  ASSERT_EQ(LockInstallation(paths_, update), platform::NamedMutex::Status::Owned);
  test::WriteFile(root_ / "x.update-new", "new");
  ClearUpdateLeftovers(paths_);
  EXPECT_TRUE(fs::exists(root_ / "x.update-new"));
  update.Release();
  ClearUpdateLeftovers(paths_);
  EXPECT_FALSE(fs::exists(root_ / "x.update-new"));
}

}  // namespace
}  // namespace tb::launcher
