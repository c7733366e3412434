/*
 * Turns a chooser request into a zenity command line, runs it as a child process and reads the
 * picked path from its standard output. Choose builds the arguments and environment first, then
 * spawns, drains the pipe and reaps the child, in that order. The scripted variant answers from a
 * queue and starts no process.
 */
#include "ui/dialogs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace tb::launcher::ui {

// Each option and its value form one argument, so spaces and quotes in titles or paths need no
// escaping.
std::vector<std::string> ZenityDialogs::Arguments(const FileDialogRequest& request) {
  std::vector<std::string> args = {"--file-selection"};
  if (request.folders) args.push_back("--directory");
  if (!request.title.empty()) args.push_back("--title=" + request.title);
  if (!request.start_folder.empty()) {
    std::string start = request.start_folder;
    // A trailing separator makes the chooser open the folder, not select it.
    if (start.back() != '/') start += '/';
    // A start folder of /home/p/saves is passed as --filename=/home/p/saves/.
    args.push_back("--filename=" + start);
  }
  if (!request.folders && !request.filter_name.empty()) {
    args.push_back("--file-filter=" + request.filter_name + " | " + request.filter_pattern);
  }
  return args;
}

std::vector<std::string> ZenityDialogs::Environment(char** from) {
  static constexpr const char* kSet[] = {"GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1"};
  std::vector<std::string> out;
  for (char** e = from; e && *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const char* set : kSet) {
      // The compared name keeps its '=', so NO_AT_BRIDGE=0 is replaced while a longer name such as
      // NO_AT_BRIDGE_X=0 stays.
      const std::string_view name(set, std::string_view(set).find('=') + 1);
      if (entry.compare(0, name.size(), name) == 0) replaced = true;
    }
    if (!replaced) out.push_back(entry);
  }
  for (const char* set : kSet) out.emplace_back(set);
  return out;
}

std::optional<std::string> ZenityDialogs::Choose(const FileDialogRequest& request) {
  std::vector<std::string> args = Arguments(request);
  args.insert(args.begin(), program_);
  // These pointers refer into the strings of args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both pipe ends out of the child; the duplicate made on its standard output
  // does not carry the flag.
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<std::string> environment = Environment(environ);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the read loop would never see end of file.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::string output;
  char buffer[4096];
  // Reading to the end before waiting keeps a child with much output from blocking on a full pipe.
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit 0 is OK; 1 is Cancel; anything else is a failed chooser.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  if (output.empty()) return std::nullopt;
  return output;
}

std::optional<std::string> ScriptedDialogs::Choose(const FileDialogRequest& request) {
  // The request is recorded even when no answer is left.
  requests.push_back(request);
  if (answers.empty()) return std::nullopt;
  auto answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace tb::launcher::ui
