/*
 * Runs the current test again in a child process whose DISPLAY names a private Xvfb server. When
 * DISPLAY is already set, RunOnADisplay returns at once, and this also ends the recursion, since
 * the child finds it set and goes on into the test body. Otherwise the server starts and reports
 * its number through a pipe, then the child runs with a filter for this one test, and its exit
 * code and output become the result. The server is a local object of that function, so it outlasts
 * the child.
 */
#include "support/virtual_display.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace tb::test {
namespace {

// posix_spawn does not search PATH, so the full path is found here. With "/usr/bin:/bin" (13
// characters) the first end is 8 and the next start 9; there find gives npos, min turns it into
// 13, and start 14 ends the loop. Empty when no directory has the program.
std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(':', start), list.size());
    const std::string candidate = list.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// args[0] must be a path, as nothing is searched. The argv pointers lead into args, which outlives
// the call. Returns -1 when nothing was started.
pid_t spawn(const std::vector<std::string>& args, char** env, posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), env) != 0) return -1;
  return pid;
}

// Gives one number for both kinds of ending: the exit code, or 128 plus the signal, so a child
// ended by SIGTERM (15) gives 143. A wait broken by a signal is taken up again.
int wait_exit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

VirtualDisplay::VirtualDisplay(const std::string& screen) {
  const std::string program = find_program("Xvfb");
  if (program.empty()) return;
  int ready[2];
  if (pipe(ready) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  pid_ = spawn({program, "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-dpi", "96",
                "-nolisten", "tcp"},
               environ, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // The server must hold the only write end: with this copy open, the read below would never see
  // the end of the pipe if the server died.
  close(ready[1]);
  // The number comes on one line once the server accepts clients; a server
  // that ends first closes the pipe. However long a loaded machine takes,
  // the wait is for one or the other.
  std::string number;
  // The number may arrive in pieces, so it is gathered until the newline. If the spawn failed,
  // pid_ is -1 and the wait is skipped.
  while (pid_ > 0 && number.find('\n') == std::string::npos) {
    pollfd wait{ready[0], POLLIN, 0};
    if (poll(&wait, 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[16];
    const ssize_t n = read(ready[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(ready[0]);
  // "99" and a newline become ":99". Without a newline the name stays empty, which callers take as
  // no server.
  if (number.find('\n') != std::string::npos) display_ = ":" + number.substr(0, number.find('\n'));
}

VirtualDisplay::~VirtualDisplay() {
  // The guard matters: kill with -1 would signal every process this user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  wait_exit(pid_);
}

// Call it from inside a running test: the child's filter is built from the current test's suite
// and name.
DisplayRun RunOnADisplay(const std::string& screen) {
  if (std::getenv("DISPLAY")) return DisplayRun::kHere;
  if (find_program("Xvfb").empty()) return DisplayRun::kNoXvfb;
  const char* chosen = std::getenv("TB_XVFB_SCREEN");
  // A variable that is set but empty counts as not set.
  VirtualDisplay server(chosen && *chosen ? chosen : screen);
  if (server.display().empty()) {
    ADD_FAILURE() << "Xvfb did not start";
    return DisplayRun::kFailedElsewhere;
  }

  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  env_text.push_back("DISPLAY=" + server.display());
  // The pointers are taken only after the last push_back, because a growing vector moves its
  // strings and short ones keep their text inside themselves.
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  // The same test alone in a child; its output passes through, read for a skip.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "no pipe";
    return DisplayRun::kFailedElsewhere;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  const pid_t child = spawn({std::filesystem::read_symlink("/proc/self/exe").string(),
                             std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                            env.data(), &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string output;
  char buffer[4096];
  // Read to the end before waiting for the child: if it wrote more than the pipe holds with nobody
  // reading, it would block and the wait would never return. If no child started, no write end is
  // open and the loop ends at once.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  if (child < 0) {
    ADD_FAILURE() << "the test could not start again";
    return DisplayRun::kFailedElsewhere;
  }
  const int code = wait_exit(child);
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  if (code != 0) {
    ADD_FAILURE() << "the run on the virtual display " << server.display() << " ended with " << code;
    return DisplayRun::kFailedElsewhere;
  }
  // A skipped test also exits with 0, so only the printed marker tells a skip from a pass.
  if (output.find("[  SKIPPED ]") != std::string::npos) return DisplayRun::kSkippedElsewhere;
  return DisplayRun::kPassedElsewhere;
}

}  // namespace tb::test
