// Process start with an argument vector (never a shell line) and the test
// whether a program file is running.
#pragma once

#include <filesystem>
#include <functional>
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

// Replaces this process with program (argv[0] = program, then args), in
// working_folder, with the launcher's environment, so that whatever started
// the launcher sees the program's life and exit code. Returns only when it
// could not: the errno (the launcher's paths are absolute, so the working
// folder it may have left does not matter).
int ReplaceProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& working_folder);

using ReplaceHook = std::function<int(const std::filesystem::path& program, const std::vector<std::string>& args,
                                      const std::filesystem::path& working_folder)>;
// Runs in place of ReplaceProcess, whose result it gives (0: the program was
// started); a test process cannot be replaced. Empty ends it.
void SetReplaceHook(ReplaceHook hook);

// True when a running process's program file is this one.
bool ProgramIsRunning(const std::filesystem::path& program);

}  // namespace tb::launcher::platform
