#include "launcher/support/child_run.h"

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace tb::launcher::test {

namespace {

ChildRun run(const std::function<bool()>& prepare, int cannot_prepare, const std::function<std::string()>& body) {
  ChildRun outcome;
  int output[2];
  if (::pipe(output) != 0) return outcome;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(output[0]);
    if (prepare && !prepare()) ::_exit(cannot_prepare);
    const std::string report = body();
    const bool sent = ::write(output[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(output[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;) outcome.report.append(buffer, static_cast<size_t>(n));
  ::close(output[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return outcome;
  outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
  return outcome;
}

}  // namespace

ChildRun RunInChild(const std::function<std::string()>& body, const struct passwd* user) {
  if (!user) return run({}, 0, body);
  return run(
      [user] {
        return ::setgroups(0, nullptr) == 0 && ::setgid(user->pw_gid) == 0 && ::setuid(user->pw_uid) == 0;
      },
      99, body);
}

void KillHere() {
  ::kill(::getpid(), SIGKILL);
  for (;;) ::pause();
}

ChildRun RunOnSmallDisk(const std::filesystem::path& mount_point, const std::string& options,
                        const std::function<std::string()>& body) {
  return run(
      [&] {
        std::error_code ec;
        std::filesystem::create_directories(mount_point, ec);
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, options.c_str()) == 0;
      },
      98, body);
}

bool RemountSmallDisk(const std::filesystem::path& mount_point, const std::string& options) {
  return ::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT, options.c_str()) == 0;
}

}  // namespace tb::launcher::test
