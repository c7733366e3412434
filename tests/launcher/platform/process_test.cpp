#include "platform/process.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "launcher/support/child_run.h"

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

// A process numbered with one digit, and one whose number starts with 9, is
// found as any other: a process namespace of its own numbers the test's
// processes from 1, and its own /proc shows only them. With no descriptor to
// spare the processes cannot be read: the answer is no.
TEST(ProgramIsRunningTest, FindsSingleDigitProcessesAndAnswersNoWithoutADescriptor) {
  const fs::path sleep = fs::weakly_canonical("/bin/sleep");
  const test::ChildRun run = test::RunInChild([&]() -> std::string {
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) return "no namespace";
    const pid_t first = ::fork();
    if (first == 0) {
      // Process 1 of the namespace, with its own /proc.
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("proc", "/proc", "proc", 0, nullptr) != 0)
        ::_exit(98);
      for (pid_t last = 1; last < 8;) {
        last = ::fork();
        if (last == 0) ::_exit(0);
        if (last < 0) ::_exit(3);
        // Process 8 stays unreaped: a process that is gone has no program
        // file to read, and the walk goes on past it.
        if (last < 8) ::waitpid(last, nullptr, 0);
      }
      const SpawnResult nine = SpawnProcess(sleep, {"600"}, "/");
      if (!nine.ok || nine.pid != 9) ::_exit(4);
      for (std::error_code ec; fs::read_symlink("/proc/9/exe", ec) != sleep;) std::this_thread::yield();
      const bool found = ProgramIsRunning(sleep);
      ::kill(nine.pid, SIGKILL);
      ::waitpid(nine.pid, nullptr, 0);
      ::_exit(found ? 0 : 5);
    }
    int status = 0;
    if (first < 0 || ::waitpid(first, &status, 0) != first || !WIFEXITED(status)) return "process 1 failed";
    return "process 1 ended with " + std::to_string(WEXITSTATUS(status));
  });
  if (run.report == "no namespace" || run.report == "process 1 ended with 98")
    GTEST_SKIP() << "this machine cannot give the test a process namespace of its own";
  EXPECT_EQ(run.report, "process 1 ended with 0") << "5: process 9 was not found";

  const fs::path self = fs::read_symlink("/proc/self/exe");
  const test::ChildRun starved = test::RunInChild([&]() -> std::string {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return "no limit";
    limit.rlim_cur = 0;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "limit not set";
    return ProgramIsRunning(self) ? "found" : "not found";
  });
  EXPECT_EQ(starved.code, 0);
  EXPECT_EQ(starved.report, "not found");
}

// A started program runs in the working folder given (in ours when none is),
// its path first among its arguments and our environment its own; one that
// is not there is told by its errno. Starting leaves no memory taken behind.
TEST(SpawnProcessTest, StartsInItsFolderWithItsArgumentsOrIsToldMissing) {
  const fs::path base = fs::temp_directory_path() / ("tb-process-test-spawn-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "work");
  const fs::path work = fs::canonical(base / "work");
  const fs::path out = fs::canonical(base) / "out";
  const std::string script = "pwd >> '" + out.string() + "'; echo \"$0|$1|$2|$#|$TB_SPAWN_TEST\" >> '" +
                             out.string() + "'";
  ASSERT_EQ(::setenv("TB_SPAWN_TEST", "ours", 1), 0);
  for (const fs::path& folder : {fs::path(work), fs::path()}) {
    const SpawnResult child = SpawnProcess("/bin/sh", {"-c", script, "first", "second"}, folder);
    ASSERT_TRUE(child.ok) << child.error;
    EXPECT_EQ(child.error, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ::unsetenv("TB_SPAWN_TEST");
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string said = "first|second||1|ours\n";
  EXPECT_EQ(text, work.string() + "\n" + said + fs::current_path().string() + "\n" + said);

  const SpawnResult missing = SpawnProcess(base / "no such program", {"x"}, "/");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(missing.pid, 0);
  // Each start with a working folder takes room for its start-up actions.
  const size_t taken = ::mallinfo2().uordblks;
  for (int i = 0; i < 100; ++i) SpawnProcess(base / "no such program", {"x"}, "/");
  EXPECT_LT(::mallinfo2().uordblks, taken + 2048) << "memory left taken by each start";
  fs::remove_all(base);
}

// The program takes this process's place in the working folder, its path
// first among its arguments, after what the launcher had buffered for its
// streams is out; a working folder or a program that is not there is told
// by its errno and nothing starts.
TEST(ReplaceProcessTest, TheProgramTakesThePlaceInItsFolderOrIsToldMissing) {
  const fs::path base = fs::temp_directory_path() / ("tb-process-test-replace-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "work");
  const fs::path work = fs::canonical(base / "work");
  const fs::path out = fs::canonical(base) / "out";
  const std::string script = "pwd >> '" + out.string() + "'; echo \"$0|$1|$#\" >> '" + out.string() + "'; exit 7";

  const test::ChildRun missing = test::RunInChild([&]() -> std::string {
    const int no_folder = ReplaceProcess("/bin/sh", {"-c", script, "first"}, base / "missing");
    const int no_program = ReplaceProcess(base / "no such program", {"-c", script}, {});
    return std::to_string(no_folder) + " " + std::to_string(no_program);
  });
  EXPECT_EQ(missing.code, 0);
  EXPECT_EQ(missing.report, std::to_string(ENOENT) + " " + std::to_string(ENOENT));
  EXPECT_FALSE(fs::exists(out));

  const test::ChildRun replaced = test::RunInChild([&]() -> std::string {
    std::FILE* log = std::fopen(out.c_str(), "w");
    if (!log) return "no log";
    std::fputs("launcher\n", log);
    return "not replaced: " + std::to_string(ReplaceProcess("/bin/sh", {"-c", script, "first", "second"}, work));
  });
  EXPECT_EQ(replaced.code, 7);
  EXPECT_EQ(replaced.report, "");
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "launcher\n" + work.string() + "\nfirst|second|1\n");
  fs::remove_all(base);
}

}  // namespace
}  // namespace tb::launcher::platform
