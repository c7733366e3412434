#include "update/update_mode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "import/update_leftovers.h"
#include "launcher/update/installation_fixture.h"
#include "platform/named_mutex.h"
#include "setup_window/setup_instance.h"

namespace tb::launcher {
namespace {

// A second "--update" while an update window holds the session's lock only
// knocks on that window and returns 0.
TEST(UpdateModeTest, ASecondUpdateBringsTheOpenWindowForward) {
  tb::test::InstallationFixture fixture("mode");
  platform::SetLockFolder(fixture.folder() / "locks");
  EXPECT_FALSE(BringUpdateWindowForward());  // no window, no answer

  platform::NamedMutex held;
  ASSERT_EQ(held.Create(kUpdateMutexName), platform::NamedMutex::Status::Owned);
  std::atomic<int> knocks{0};
  SetupDoorbell doorbell;
  ASSERT_TRUE(doorbell.Open(kUpdateMutexName, [&] { ++knocks; }));

  EXPECT_EQ(RunLockedUpdateMode(fixture.paths()), 0);
  for (int i = 0; i < 200 && knocks == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(knocks, 1);
  // Nothing was started or logged.
  EXPECT_EQ(tb::test::InstallationFixture::ReadTree(fixture.paths().logs)["setup.log"], "old log\n");

  doorbell.Close();
  held.Release();
  platform::SetLockFolder({});
}

}  // namespace
}  // namespace tb::launcher
