/*
 * Starts the session service with posix_spawn and listens to it through a pipe. The class reads
 * the port from the program's standard output and leaves it running until Stop, while the free
 * function gathers standard error until the program ends and then takes its exit code.
 */
#include "support/session_service_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace tb::test {

SessionServiceProgram::SessionServiceProgram(const std::string& database, uint16_t port,
                                             const std::vector<std::string>& options) {
  int out[2];
  if (pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string program = TB_SESSION_SERVICE_PATH;
  std::vector<std::string> args{program, "--port", std::to_string(port), "--db", database};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn call
  // returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A failed spawn leaves the pid unspecified, so -1 is put back for the check in Stop.
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the read below would never see the end of the pipe if the
  // program quit without a line.
  close(out[1]);
  // The program names its port on its first line once it listens.
  FILE* f = fdopen(out[0], "r");
  unsigned listening = 0;
  if (f && std::fscanf(f, "listening on %u", &listening) == 1) port_ = static_cast<uint16_t>(listening);
  if (f) std::fclose(f);
}

SessionServiceProgram::~SessionServiceProgram() { Stop(); }

void SessionServiceProgram::Stop() {
  // Makes a second call harmless, and keeps kill from getting 0 or -1, which address whole groups
  // of processes.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

SessionServiceEnd RunSessionServiceToItsEnd(const std::vector<std::string>& options) {
  SessionServiceEnd end;
  int err[2];
  if (pipe(err) != 0) return end;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::string program = TB_SESSION_SERVICE_PATH;
  std::vector<std::string> args{program};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(err[1]);
  char buffer[256];
  // Reads to the end before waiting: a program blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) end.errors.append(buffer, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  // The code stays -1 when the program did not start or was ended by a signal.
  if (started && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) end.code = WEXITSTATUS(status);
  return end;
}

}  // namespace tb::test
