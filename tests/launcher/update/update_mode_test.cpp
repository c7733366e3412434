#include "update/update_mode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/launcher_main.h"
#include "import/update_leftovers.h"
#include "launcher/update/installation_fixture.h"
#include "platform/named_mutex.h"
#include "setup_window/setup_instance.h"

namespace tb::launcher {
namespace {

// A second "--update" while an update window holds the installation's lock
// only knocks on that window: nothing was updated, so it does not end with 0.
TEST(UpdateModeTest, ASecondUpdateBringsTheOpenWindowForward) {
  tb::test::InstallationFixture fixture("mode");
  platform::SetLockFolder(fixture.folder() / "locks");
  EXPECT_FALSE(BringUpdateWindowForward());  // no window, no answer

  platform::NamedMutex held;
  ASSERT_EQ(LockInstallation(fixture.paths(), held, InstallationWork::Update), platform::NamedMutex::Status::Owned);
  std::mutex mutex;
  std::condition_variable knocked;
  int knocks = 0;
  SetupDoorbell doorbell;
  ASSERT_TRUE(doorbell.Open(kUpdateMutexName, [&] {
    std::lock_guard lock(mutex);
    ++knocks;
    knocked.notify_all();
  }));

  EXPECT_EQ(RunLockedUpdateMode(fixture.paths()), kExitBusy);
  {
    // The bound only keeps a lost knock from hanging the run.
    std::unique_lock lock(mutex);
    knocked.wait_for(lock, std::chrono::seconds(60), [&] { return knocks > 0; });
    EXPECT_EQ(knocks, 1);
  }
  // Nothing was started or logged.
  EXPECT_EQ(tb::test::InstallationFixture::ReadTree(fixture.paths().logs)["setup.log"], "old log\n");

  doorbell.Close();
  held.Release();
  platform::SetLockFolder({});
}

}  // namespace
}  // namespace tb::launcher
