#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace tb::launcher::platform {
namespace {

namespace fs = std::filesystem;

// A running program with a shorter path than the test's own, which the walk
// over the processes reads first: the shorter name must not keep the tail
// of the longer one.
TEST(ProgramIsRunningTest, FindsAShorterPathReadAfterALongerOne) {
  const fs::path sleep = fs::weakly_canonical("/bin/sleep");
  const fs::path self = fs::read_symlink("/proc/self/exe");
  ASSERT_LT(sleep.string().size(), self.string().size());
  EXPECT_TRUE(ProgramIsRunning(self));
  EXPECT_FALSE(ProgramIsRunning(self.parent_path() / "no such program"));

  const SpawnResult child = SpawnProcess(sleep, {"600"}, "/");
  ASSERT_TRUE(child.ok) << child.error;
  // Until the child has become the program its file is the test's.
  const fs::path link = "/proc/" + std::to_string(child.pid) + "/exe";
  for (std::error_code ec; fs::read_symlink(link, ec) != sleep;) std::this_thread::yield();
  EXPECT_TRUE(ProgramIsRunning(sleep));
  ::kill(child.pid, SIGKILL);
  ::waitpid(child.pid, nullptr, 0);
}

}  // namespace
}  // namespace tb::launcher::platform
