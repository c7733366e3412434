// The built launcher's update window on SDL's dummy display, which saves
// every frame the window presents into the working folder. The worker's
// news reaches the picture only through the message it posts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "app/launcher_main.h"
#include "launcher/setup_window/setup_fixture.h"
#include "update/signature.h"

extern char** environ;

namespace tb::launcher::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The bound only keeps a lost frame or line from hanging the run.
constexpr auto kBound = std::chrono::seconds(60);

std::string whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The frames saved so far, in order, up to the first one still being
// written (SDL fills in a frame's file size once the rest is written).
std::vector<std::string> saved_frames(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> frames;
  for (const auto& file : files) {
    std::string bytes = whole_file(file);
    if (bytes.size() < 6) break;
    const uint32_t size = uint32_t(uint8_t(bytes[2])) | uint32_t(uint8_t(bytes[3])) << 8 |
                          uint32_t(uint8_t(bytes[4])) << 16 | uint32_t(uint8_t(bytes[5])) << 24;
    if (size != bytes.size()) break;
    frames.push_back(std::move(bytes));
  }
  return frames;
}

// Reads the log's pipe until `text` has come; false when it did not.
bool read_log_until(int fd, std::string& log, const std::string& text) {
  for (const auto end = Clock::now() + kBound; log.find(text) == std::string::npos;) {
    if (Clock::now() > end) return false;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 100);
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      log.append(buffer, static_cast<size_t>(n));
    } else {
      // No writer has the pipe open (poll reports that at once).
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

std::optional<int> wait_exit(pid_t pid) {
  for (const auto end = Clock::now() + kBound; Clock::now() < end;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return std::nullopt;
}

// This build has no update key, so the worker fails at once; setup.log is a
// pipe, which holds the worker's failure line (written before the failure
// is set) until the window has painted its first frames and waits. The
// failure then shows only if its message makes the window paint again.
TEST(RealUpdateWindowTest, TheWorkersFailureIsPaintedWhenItsMessageArrives) {
  if (BuiltInUpdateKey()) GTEST_SKIP() << "this build has an update key: its worker goes on to ask the service";
  TempInstall install;
  const fs::path launcher = install.InstallBuiltLauncher();
  ASSERT_FALSE(launcher.empty()) << "build the launcher first";
  const fs::path frames = install.base / "frames";
  const fs::path run = install.base / "run";
  fs::create_directories(frames);
  fs::create_directories(install.paths.logs);
  const fs::path log_pipe = install.paths.logs / "setup.log";
  ASSERT_EQ(mkfifo(log_pipe.c_str(), 0600), 0);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "XDG_RUNTIME_DIR" && name != "SDL_VIDEODRIVER" &&
        name != "HOME" && name != "TB_UPDATE_API")
      env.push_back(entry);
  }
  for (std::string entry : {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DUMMY_SAVE_FRAMES=1", "TB_NO_DIALOGS=1"})
    env.push_back(entry);
  env.push_back("XDG_RUNTIME_DIR=" + run.string());
  env.push_back("HOME=" + (install.base / "home").string());
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = launcher.string(), mode = "--update";
  char* argv[] = {program.data(), mode.data(), nullptr};

  // A line whose reader went away costs the launcher nothing but the line.
  const auto pipe_handler = signal(SIGPIPE, SIG_IGN);
  int log_fd = open(log_pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(log_fd, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, frames.c_str());
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  std::string log;
  const bool opened = read_log_until(log_fd, log, "Update opened");
  close(log_fd);
  // The first paint, then the one the window's own show asked for.
  std::vector<std::string> shown;
  for (const auto end = Clock::now() + kBound; opened && shown.size() < 2 && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    shown = saved_frames(frames);
  }
  log_fd = open(log_pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const bool failed = log_fd >= 0 && read_log_until(log_fd, log, "Update FAILED");
  bool repainted = false;
  for (const auto end = Clock::now() + kBound; failed && !shown.empty() && !repainted && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<std::string> now = saved_frames(frames);
    repainted = std::any_of(now.begin(), now.end(), [&](const std::string& f) { return f != shown.front(); });
  }
  // A second update of the folder knocks on the open window, which comes
  // forward: the second says once that the folder is busy, and asks no box.
  const fs::path second_err = install.base / "second_stderr.txt";
  posix_spawn_file_actions_t to_file;
  posix_spawn_file_actions_init(&to_file);
  posix_spawn_file_actions_addchdir_np(&to_file, frames.c_str());
  posix_spawn_file_actions_addopen(&to_file, STDERR_FILENO, second_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t second = -1;
  const bool second_started = posix_spawn(&second, program.c_str(), &to_file, nullptr, argv, envp.data()) == 0;
  posix_spawn_file_actions_destroy(&to_file);
  const std::optional<int> second_code = second_started ? wait_exit(second) : std::nullopt;
  kill(pid, SIGTERM);  // the desktop's quit: a failed update's window closes
  const std::optional<int> code = wait_exit(pid);
  if (log_fd >= 0) close(log_fd);
  signal(SIGPIPE, pipe_handler);

  ASSERT_TRUE(opened) << log;
  ASSERT_EQ(shown.size(), 2u) << "the window did not paint twice";
  ASSERT_TRUE(failed) << log;
  EXPECT_NE(log.find("built without an update key"), std::string::npos) << log;
  EXPECT_TRUE(repainted) << "the failure never reached the picture";
  EXPECT_EQ(code, std::optional<int>(1));
  EXPECT_EQ(second_code, std::optional<int>(kExitBusy));
  std::ifstream second_in(second_err);
  const std::string second_said((std::istreambuf_iterator<char>(second_in)), std::istreambuf_iterator<char>());
  const size_t first_line = second_said.find("Tamberlyn Q88: ");
  EXPECT_NE(first_line, std::string::npos) << second_said;
  EXPECT_EQ(second_said.find("Tamberlyn Q88: ", first_line + 1), std::string::npos) << second_said;
}

// A window the desktop cannot give ends the update at once: the log and the
// terminal say why, and the exit says it failed.
TEST(RealUpdateWindowTest, AWindowThatCannotOpenEndsTheUpdate) {
  TempInstall install;
  const fs::path launcher = install.InstallBuiltLauncher();
  ASSERT_FALSE(launcher.empty()) << "build the launcher first";
  const fs::path run = install.base / "run";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "XDG_RUNTIME_DIR" && name != "SDL_VIDEODRIVER" &&
        name != "HOME" && name != "TB_UPDATE_API")
      env.push_back(entry);
  }
  for (std::string entry : {"SDL_VIDEODRIVER=no-such-driver", "TB_NO_DIALOGS=1"}) env.push_back(entry);
  env.push_back("XDG_RUNTIME_DIR=" + run.string());
  env.push_back("HOME=" + (install.base / "home").string());
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = launcher.string(), mode = "--update";
  char* argv[] = {program.data(), mode.data(), nullptr};
  const fs::path err = install.base / "stderr.txt";
  posix_spawn_file_actions_t to_file;
  posix_spawn_file_actions_init(&to_file);
  posix_spawn_file_actions_addopen(&to_file, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &to_file, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&to_file);
  EXPECT_EQ(wait_exit(pid), std::optional<int>(1));
  const std::string said = whole_file(err);
  EXPECT_NE(said.find("Tamberlyn Q88: the update window could not be opened: "), std::string::npos) << said;
  const std::string log = whole_file(install.paths.logs / "setup.log");
  EXPECT_NE(log.find("Update opened (this copy v"), std::string::npos) << log;
  EXPECT_NE(log.find("Update FAILED: the update window could not be opened: "), std::string::npos) << log;
}

}  // namespace
}  // namespace tb::launcher::test
