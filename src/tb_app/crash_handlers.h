#pragma once
// How the game program dies or ends itself: the crash handlers that write
// the last line of the log, the restart after a lost graphics device or a
// settings change, and the hand-over to the launcher's setup.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tb {

// Signal handlers for faults and aborts, the terminate handler, the
// pure-call handler, the fatal GPU-loss hook and the event-log reader.
void InstallCrashHandlers();

// The crash lines (also used by the handlers themselves).
// `access`: 0 reading, 1 writing, 8 running.
std::string AccessViolationLine(int access, uint64_t accessed, const std::string& module, uint64_t offset,
                                uint64_t thread);
std::string ExceptionLine(uint32_t code, const std::string& module, uint64_t offset, uint64_t thread);
uint64_t CurrentThreadId();

void tb_abort_signal(int signal);
[[noreturn]] void tb_purecall();
void OnFatalGpuLoss(bool reset_by_bad_command);

// Only the first caller restarts; later callers wait for the end. Returns
// only when the new instance could not be started (the game goes on).
void restart_after_device_loss(const char* reason);
// Starts the program again, without arguments; false when it could not.
bool StartSelf();
// Starts again and ends this process; returns only when the start failed
// (logged, and the player told), so the running game goes on.
void RestartSelf();
void log_closing(const char* reason);
// The launcher two folders up, in the installed layout; empty otherwise.
std::filesystem::path LauncherPath();
std::filesystem::path LauncherPathFor(const std::filesystem::path& program_path);
// Hands over to the launcher's "--setup"; returns when there is no launcher.
void RunSetupAgain();

// Starts a program from an argument vector (never a shell line) in `folder`;
// false when it could not start, with the system's error code when asked.
bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                  const std::filesystem::path& folder, int* error = nullptr);
// Ends this process at once with `code`: no shutdown of the game or runtime.
[[noreturn]] void EndProcessNow(int code);

// Tests replace how processes start and how this one ends.
using SpawnFn = std::function<bool(const std::filesystem::path& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& folder)>;
void SetSpawnForTesting(SpawnFn spawn);
void SetProcessEndForTesting(std::function<void(int)> end);
void ResetRestartOnceForTesting();
// Threads parked because another one restarts after a device loss.
int ParkedAfterRestartForTesting();

}  // namespace tb
