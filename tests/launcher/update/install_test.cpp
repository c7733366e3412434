#include "update/install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/setup_log.h"
#include "launcher/update/installation_fixture.h"
#include "platform/files.h"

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
  }
  ~InstallUpdateTest() override {
    platform::SetFaultHook({});
    SetLogFolder({});
  }
  std::string Log() { return InstallationFixture::ReadTree(fixture_.paths().logs)["setup.log"]; }

  InstallationFixture fixture_;
  fs::path release_;
};

TEST_F(InstallUpdateTest, ReplacesOnlyProgramFiles) {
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
  EXPECT_EQ(after, expected);  // no companions left, logs and data untouched
  EXPECT_EQ(after["resources/runtime/logs/setup.log"].rfind("old log\n", 0), 0u);
  EXPECT_NE(Log().find("Update: replaced 6 program files."), std::string::npos);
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
// the new one in) leaves the old installation exactly as it was.
TEST_F(InstallUpdateTest, AFailureAtAnyStepPutsEverythingBack) {
  struct Step {
    const char* what;
    platform::FileOp op;
    std::string path_suffix;  // the fault hits the operation on the path ending so
    std::string error;
    bool logged;
  } steps[] = {
      {"staging the third copy", platform::FileOp::OpenWrite, "resources/runtime/Tamberlyn Q88.update-new",
       "could not write resources/runtime/Tamberlyn Q88 (is the folder read-only?); nothing was changed", false},
      {"writing a staged copy", platform::FileOp::Write, "licenses/zlib.txt.update-new",
       "could not write licenses/zlib.txt (is the folder read-only?); nothing was changed", false},
      {"moving the third file aside", platform::FileOp::Rename, "install/resources/runtime/Tamberlyn Q88",
       "could not replace resources/runtime/Tamberlyn Q88 (is a file in use?); nothing was changed", true},
      {"moving a new file in", platform::FileOp::Rename, "install/resources/runtime/version.txt.update-new",
       "could not replace resources/runtime/version.txt (is a file in use?); nothing was changed", true},
      {"moving the last file aside", platform::FileOp::Rename, "install/README.txt",
       "could not replace README.txt (is a file in use?); nothing was changed", true},
  };
  for (const Step& step : steps) {
    InstallationFixture fixture(std::string("step-") + std::to_string(&step - steps));
    fixture.WriteTree(fixture.folder() / "release", InstallationFixture::Release("1.0"));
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
    if (step.logged) {
      std::string relative = step.error.substr(std::string("could not replace ").size());
      relative = relative.substr(0, relative.find(" (is"));
      EXPECT_NE(log.find("Update: could not replace " + relative + " (error 5); everything was put back."),
                std::string::npos)
          << log;
    }
  }
}

}  // namespace
}  // namespace tb::launcher
