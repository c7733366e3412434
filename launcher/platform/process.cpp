/*
 * Starts a program from a ready argument list, either beside the launcher or in its place, and
 * looks through /proc for a running one. Both starts build their arguments alike: owned strings
 * first, then the null-ended pointer array the system call wants. ReplaceProcess first asks the
 * hook stored by SetReplaceHook, and with one installed no exec takes place.
 */
#include "platform/process.h"

#include <dirent.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

extern char** environ;

namespace tb::launcher::platform {

namespace {

std::mutex g_hook_mutex;
ReplaceHook g_replace_hook;

std::vector<std::string> argument_storage(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back(program.string());
  storage.insert(storage.end(), args.begin(), args.end());
  return storage;
}

// The pointers lead into storage, which must stay alive and unchanged until the exec or spawn call
// has used them. One argument gives three entries: program, argument, closing null.
std::vector<char*> argument_vector(std::vector<std::string>& storage) {
  std::vector<char*> argv;
  for (auto& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

void SetReplaceHook(ReplaceHook hook) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  g_replace_hook = std::move(hook);
}

int ReplaceProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& working_folder) {
  ReplaceHook hook;
  {
    // The hook is copied under the lock and called after it is let go, so a hook may itself call
    // SetReplaceHook without a deadlock.
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    hook = g_replace_hook;
  }
  if (hook) return hook(program, args, working_folder);
  std::vector<std::string> storage = argument_storage(program, args);
  std::vector<char*> argv = argument_vector(storage);
  // What the launcher printed goes out before the program takes its streams.
  std::fflush(nullptr);
  if (!working_folder.empty() && ::chdir(working_folder.c_str()) != 0) return errno;
  ::execve(program.c_str(), argv.data(), environ);
  return errno;
}

SpawnResult SpawnProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& working_folder) {
  SpawnResult result;
  std::vector<std::string> storage = argument_storage(program, args);
  std::vector<char*> argv = argument_vector(storage);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn gives the error number as its result, not through errno.
  if (rc != 0) {
    result.error = rc;
    return result;
  }
  result.ok = true;
  result.pid = pid;
  return result;
}

bool ProgramIsRunning(const std::filesystem::path& program) {
  std::error_code ec;
  // The exe links in /proc name resolved paths, so links in program are resolved too before
  // comparing; weakly_canonical also accepts a path that does not exist.
  std::filesystem::path wanted = std::filesystem::weakly_canonical(program, ec);
  if (ec) wanted = program;
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  char buffer[4096];
  while (dirent* entry = ::readdir(proc)) {
    const char* name = entry->d_name;
    if (name[0] < '0' || name[0] > '9') continue;
    std::string link = std::string("/proc/") + name + "/exe";
    // readlink adds no terminator, hence the byte kept back for the one written below.
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof(buffer) - 1);
    if (n <= 0) continue;  // gone, or not ours to look at
    buffer[n] = '\0';
    if (wanted == std::filesystem::path(buffer)) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

}  // namespace tb::launcher::platform
