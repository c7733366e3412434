#include "platform/process.h"

#include <dirent.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

extern char** environ;

namespace tb::launcher::platform {

SpawnResult SpawnProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& working_folder) {
  SpawnResult result;
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back(program.string());
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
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
