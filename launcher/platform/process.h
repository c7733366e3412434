// Process start with an argument vector (never a shell line) and the test
// whether a program file is running.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tb::launcher::platform {

struct SpawnResult {
  bool ok = false;
  int error = 0;  // errno of the failed start
  int pid = 0;
};

// Starts program with argv[0] = program and then args, in working_folder,
// with the launcher's environment; does not wait for it.
SpawnResult SpawnProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& working_folder);

// True when a running process's program file is this one.
bool ProgramIsRunning(const std::filesystem::path& program);

}  // namespace tb::launcher::platform
