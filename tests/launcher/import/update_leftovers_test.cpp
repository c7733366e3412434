/*
 * Tests the repair of an installation whose update was cut off, and the lock that keeps such a
 * repair away from an update still running. The clean-up tests plant leftover files, run the
 * clean-up and compare the disk and the setup log with what should remain. The lock tests look at
 * the lock file itself: its permissions and the work its holder recorded in it. Log folder, umask
 * and folder modes are state that outlives a single call, so tests set them explicitly before
 * relying on them.
 */
#include "import/update_leftovers.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <optional>

#include "app/setup_log.h"
#include "launcher/support/child_run.h"
#include "launcher/support/installation_fixture.h"
#include "platform/named_mutex.h"
#include "update/install.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;

class UpdateLeftoversTest : public test::InstallationTest {
 protected:
  void SetUp() override {
    // The base set-up goes first so that nothing it does to the log folder can undo the reset that
    // follows. With the folder empty, a log found later was switched on by the clean-up.
    InstallationTest::SetUp();
    SetLogFolder({});  // the clean-up switches it on itself
  }
};

TEST_F(UpdateLeftoversTest, CleanInstallationLogsNothing) {
  ClearUpdateLeftovers(paths_);
  // With nothing to repair the log must stay off, so an ordinary start leaves no setup.log behind.
  EXPECT_TRUE(LogFolder().empty());
  EXPECT_FALSE(fs::exists(paths_.logs / "setup.log"));
}

TEST_F(UpdateLeftoversTest, CutOffSwapIsRepaired) {
  // The launcher itself is in place, so its old copy is surplus and must be deleted, leaving the
  // installed content untouched.
  test::WriteFile(root_ / "Tamberlyn Q88.update-old", "previous launcher");
  // No README.txt is written here, so the old copy is the one to put back under its plain name.
  // The capitals check that the suffix is matched without regard to case.
  test::WriteFile(root_ / "README.txt.UPDATE-OLD", "readme");
  test::WriteFile(paths_.runtime / "lib" / "x.so.update-new", "new");
  test::WriteFile(root_ / "licenses" / "a" / "l.txt.update-new", "new");
  test::WriteFile(paths_.runtime / "shaders" / "s.spv.update-new", "new");
  // An installed file beside a leftover: it must survive, and it keeps the shaders folder from
  // being removed as empty.
  test::WriteFile(paths_.runtime / "shaders" / "kept.spv", "installed");
  test::WriteFile(paths_.assets / "ignored.update-new", "not looked at");
  test::WriteFile(paths_.resources / ".update" / "download.zip", "partial");
  ClearUpdateLeftovers(paths_);

  EXPECT_FALSE(fs::exists(root_ / "Tamberlyn Q88.update-old"));
  EXPECT_EQ(test::ReadFile(root_ / "Tamberlyn Q88"), "launcher");
  EXPECT_EQ(test::ReadFile(root_ / "README.txt"), "readme");
  EXPECT_FALSE(fs::exists(paths_.runtime / "lib" / "x.so.update-new"));
  EXPECT_FALSE(fs::exists(root_ / "licenses" / "a" / "l.txt.update-new"));
  // The folders the cut-off update made go with its files; a folder that
  // holds anything else stays, and so does the installation's own.
  EXPECT_FALSE(fs::exists(paths_.runtime / "lib"));
  EXPECT_FALSE(fs::exists(root_ / "licenses"));
  EXPECT_FALSE(fs::exists(paths_.runtime / "shaders" / "s.spv.update-new"));
  EXPECT_EQ(test::ReadFile(paths_.runtime / "shaders" / "kept.spv"), "installed");
  EXPECT_TRUE(fs::is_directory(paths_.runtime));
  EXPECT_TRUE(fs::exists(paths_.assets / "ignored.update-new"));
  EXPECT_FALSE(fs::exists(paths_.resources / ".update"));
  std::string log = SetupLogText();
  // Searching for the line end as well makes sure the name is logged without its .update-old
  // suffix.
  EXPECT_NE(log.find("Update: removed the old Tamberlyn Q88\r\n"), std::string::npos);
  EXPECT_NE(log.find("Update: put back README.txt (an update was cut off)."), std::string::npos);
  EXPECT_NE(log.find("Update: removed the unused x.so.update-new"), std::string::npos);
  EXPECT_NE(log.find("Update: removed the download folder resources/.update"), std::string::npos);
}

// A download folder another user's cut-off update left closed (as earlier
// launchers made it) cannot go; the log says so, not that it went.
TEST_F(UpdateLeftoversTest, ADownloadFolderThatCannotGoIsLoggedAsKept) {
  // Only root can start the child as another user; without that the files would belong to the user
  // who cleans up, and could be deleted.
  if (::geteuid() != 0) GTEST_SKIP() << "a second user's clean-up needs root to start it as nobody";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "there is no user nobody to be the second user";
  const fs::path download = paths_.resources / ".update";
  test::WriteFile(download / "new" / "README.txt", "partial");
  // The second user has to pass through these folders to reach the installation at all.
  for (const fs::path& folder : {temp_.parent_path(), temp_, root_}) ::chmod(folder.c_str(), 0755);
  // Here the second user may write, so the clean-up can work and log. The download folder keeps
  // the mode root created it with, and deleting README.txt needs write permission on the folder
  // that holds it.
  for (const fs::path& folder : {paths_.resources, paths_.runtime}) ::chmod(folder.c_str(), 0777);
  const test::ChildRun second = test::RunInChild(
      [&] {
        ClearUpdateLeftovers(paths_);
        return std::string();
      },
      nobody);
  // A folder that cannot be removed must not make the clean-up itself fail.
  EXPECT_EQ(second.code, 0);
  EXPECT_TRUE(fs::exists(download / "new" / "README.txt"));
  const std::string log = SetupLogText();
  EXPECT_NE(log.find("Update: the download folder resources/.update could not be removed (you may not write in "
                     "this folder); whoever ran the update that left it can delete it"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Update: removed the download folder"), std::string::npos) << log;
}

TEST_F(UpdateLeftoversTest, RunningUpdateIsLeftAlone) {
  platform::NamedMutex update;
  // The lock is held through one object and tried through another in the same process, so the
  // second attempt has to be refused there too.
  ASSERT_EQ(LockInstallation(paths_, update, InstallationWork::Update), platform::NamedMutex::Status::Owned);
  test::WriteFile(root_ / "x.update-new", "new");
  platform::NamedMutex repair;
  int waits = 0;
  // An attempt that does not get the lock must not clean up: x.update-new may be a file the
  // running update is about to put in place.
  EXPECT_EQ(LockAndRepair(paths_, repair, InstallationWork::Repair, {}, [&] { ++waits; }),
            platform::NamedMutex::Status::AlreadyHeld);
  EXPECT_EQ(waits, 0) << "no wait was asked for";
  EXPECT_TRUE(fs::exists(root_ / "x.update-new"));
  update.Release();
  // The object refused before can be used again, and the same call that takes the lock also does
  // the repair.
  EXPECT_EQ(LockAndRepair(paths_, repair, InstallationWork::Repair, {}, {}), platform::NamedMutex::Status::Owned);
  EXPECT_FALSE(fs::exists(root_ / "x.update-new"));
}

// Whoever may write the installation's folder may take its lock, whatever
// the first user's umask; a file of ours made narrower is widened.
TEST_F(UpdateLeftoversTest, TheLockFileLetsEveryWriterOfTheFolderTakeIt) {
  // Under this umask a newly created file gets no permissions for group or others, so the wider
  // modes expected below have to be set on purpose.
  const mode_t umask_before = ::umask(077);
  const fs::path file = paths_.resources / kInstallationLockName;
  struct Case {
    mode_t folder;
    mode_t before;  // the file's mode when it exists already, else 0
    // The folder's mode without its execute bits: 0775 & 0666 gives 0664, and 0755 & 0666 gives
    // 0644. Whoever may write in the folder may then write the lock file.
    mode_t lock;
  } cases[] = {{0755, 0, 0644}, {0775, 0, 0664}, {0777, 0, 0666}, {0775, 0600, 0664}, {0755, 0600, 0644}};
  for (const Case& c : cases) {
    // Each round starts without the file, so a case whose earlier mode is 0 really tests its
    // creation.
    fs::remove(file);
    fs::create_directories(paths_.resources);
    ::chmod(paths_.resources.c_str(), c.folder);
    if (c.before != 0) {
      test::WriteFile(file, "");
      ::chmod(file.c_str(), c.before);
    }
    platform::NamedMutex lock;
    ASSERT_EQ(LockInstallation(paths_, lock, InstallationWork::Repair), platform::NamedMutex::Status::Owned);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions.
    EXPECT_EQ(st.st_mode & 07777, c.lock) << std::oct << c.folder << " " << c.before;
  }
  ::umask(umask_before);
  ::chmod(paths_.resources.c_str(), 0755);
}

// The busy text names the work that holds the installation, as its holder
// wrote it into the lock file.
TEST_F(UpdateLeftoversTest, TheBusyTextNamesTheHoldersWork) {
  struct Case {
    std::optional<InstallationWork> work;  // nothing: a holder that wrote no work
    const char* text;
    const char* name;
  } cases[] = {
      {InstallationWork::Update, "An update of Tamberlyn Q88 is being installed in this folder.", "the update"},
      {InstallationWork::Import, "Game data is being imported into this folder.", "the import"},
      {InstallationWork::Repair, "settling a cut-off update in this folder", "the repair of a cut-off update"},
      {std::nullopt, "Another Tamberlyn Q88 launcher is working on this folder.", "another launcher"},
  };
  for (const Case& c : cases) {
    // Removes what the previous round's holder wrote. The last case writes no work, and a text
    // left from the repair case would be read as its own.
    fs::remove(paths_.resources / kInstallationLockName);
    platform::NamedMutex holder;
    if (c.work) {
      ASSERT_EQ(LockInstallation(paths_, holder, *c.work), platform::NamedMutex::Status::Owned);
    } else {
      // Takes the same lock file directly, past LockInstallation, so that no work is recorded in
      // it.
      ASSERT_EQ(holder.CreateAt(paths_.resources / kInstallationLockName), platform::NamedMutex::Status::Owned);
    }
    EXPECT_TRUE(InstallationBusy(paths_)) << c.name;
    EXPECT_NE(InstallationBusyText(paths_).find(c.text), std::string::npos) << InstallationBusyText(paths_);
    EXPECT_EQ(InstallationHolderName(paths_), c.name);
  }
  // A later holder's work replaces the earlier one's.
  platform::NamedMutex update;
  // The lock file is not removed between these two holders, so the second has to overwrite the
  // first one's record.
  ASSERT_EQ(LockInstallation(paths_, update, InstallationWork::Import), platform::NamedMutex::Status::Owned);
  update.Release();
  ASSERT_EQ(LockInstallation(paths_, update, InstallationWork::Update), platform::NamedMutex::Status::Owned);
  EXPECT_EQ(InstallationHolderName(paths_), "the update");
  update.Release();
  // Releasing the lock is enough to end the busy state; the test does not delete the lock file.
  EXPECT_FALSE(InstallationBusy(paths_));
}

}  // namespace
}  // namespace tb::launcher
