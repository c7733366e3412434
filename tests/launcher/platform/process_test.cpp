#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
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
