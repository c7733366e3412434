// The program's own folder, also where its path cannot be read.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <string>

#include "rex/filesystem.h"

namespace {

namespace fs = std::filesystem;

// Without /proc the folder is the working folder, not an empty path (a file
// named beside an empty folder would be left to the library loader's search).
TEST(ExecutableFolder, WithoutTheProgramsPathItIsTheWorkingFolder) {
  std::error_code ec;
  EXPECT_EQ(rex::filesystem::GetExecutableFolder(), fs::read_symlink("/proc/self/exe", ec).parent_path());
  const fs::path work = fs::canonical(testing::TempDir());
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    // An empty /proc of its own: /proc/self/exe is gone.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
      ::_exit(98);
    if (::chdir(work.c_str()) != 0) ::_exit(97);
    const std::string folder = rex::filesystem::GetExecutableFolder().string();
    ::_exit(::write(out[1], folder.data(), folder.size()) == static_cast<ssize_t>(folder.size()) ? 0 : 96);
  }
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 98) GTEST_SKIP() << "this machine cannot mount /proc over in a namespace of its own";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(text, work.string());
}

// The user's folder: XDG_DATA_HOME when it names one, else the share folder
// below HOME, else the working folder.
TEST(UserFolder, TheDataHomeThenTheHomesShareFolderThenTheWorkingFolder) {
  const auto saved = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const std::optional<std::string> xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  std::error_code ec;
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  ::setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(rex::filesystem::GetUserFolder(), fs::path("/data/home"));
  ::setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(rex::filesystem::GetUserFolder(), fs::path("/home/ann/.local/share"));
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(rex::filesystem::GetUserFolder(), fs::path("/home/ann/.local/share"));
  ::setenv("HOME", "", 1);
  EXPECT_EQ(rex::filesystem::GetUserFolder(), fs::current_path(ec));
  for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", xdg}, std::pair{"HOME", home}}) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
}

}  // namespace
