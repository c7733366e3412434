#include "tb_app/installation_hold.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "rex/logging.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using tb::test::ScratchFolder;

// The hold lasts as long as the process, so each case runs in a child of
// its own; its exit code (0: every check held) comes back.
int InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How this process holds the file: the descriptors open on it, and whether
// a shared and an exclusive lock of a new descriptor would be granted.
struct Holding {
  int descriptors = 0;
  bool shared_free = false;
  bool exclusive_free = false;
};

Holding HoldingOf(const fs::path& file) {
  Holding h;
  struct stat named;
  if (::stat(file.c_str(), &named) != 0) return h;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    struct stat st;
    if (::stat(entry.path().c_str(), &st) == 0 && st.st_ino == named.st_ino && st.st_dev == named.st_dev)
      ++h.descriptors;
  }
  const int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  h.shared_free = ::flock(probe, LOCK_SH | LOCK_NB) == 0;
  ::flock(probe, LOCK_UN);
  h.exclusive_free = ::flock(probe, LOCK_EX | LOCK_NB) == 0;
  ::close(probe);
  return h;
}

class InstallationHoldTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  fs::path resources = folder / "resources";
  fs::path runtime = resources / "runtime";
  fs::path lock = resources / ".running.lock";

  void SetUp() override {
    fs::create_directories(runtime);
    ::unsetenv("TB_INSTALLATION_HOLD_FD");
  }
};

// A game started straight from resources/runtime makes the lock file (for
// every writer of the folder, whatever its umask) and holds it shared: other
// games may hold it too, no launcher may own it. Elsewhere it holds nothing.
TEST_F(InstallationHoldTest, AGameStartedByItselfHoldsItsInstallationShared) {
  ::chmod(resources.c_str(), 0775);
  EXPECT_EQ(InChild([&] {
              ::umask(077);
              tb::HoldInstallation(runtime);
              struct stat st;
              if (::stat(lock.c_str(), &st) != 0 || (st.st_mode & 07777) != 0664) return 1;
              const Holding h = HoldingOf(lock);
              if (h.descriptors != 1 || !h.shared_free || h.exclusive_free) return 2;
              return 0;
            }),
            0);
  EXPECT_FALSE(HoldingOf(lock).descriptors) << "the hold goes with the process";
  EXPECT_TRUE(HoldingOf(lock).exclusive_free);

  fs::remove(lock);
  EXPECT_EQ(InChild([&] {
              tb::HoldInstallation(folder / "bin");
              return 0;
            }),
            0);
  EXPECT_FALSE(fs::exists(folder / ".running.lock"));
  EXPECT_FALSE(fs::exists(lock)) << "a program outside a runtime folder holds nothing";
}

// The launcher's hold comes across the exec as a descriptor that the game
// keeps (and closes on its own execs, so the launcher it starts for an
// update does not hold it), descriptor 0 too; a variable naming another
// file's descriptor, or the lock's number with more after it or past the
// descriptors' range, is not taken for it.
TEST_F(InstallationHoldTest, TheLaunchersHoldIsKeptAndNotHandedFurther) {
  folder.Write("resources/.running.lock", "");
  const struct {
    const char* what;
    bool lock_file, ours, at_zero;
    std::string (*text)(int handed);
  } cases[] = {
      {"the lock file's descriptor", true, true, false, [](int fd) { return std::to_string(fd); }},
      {"the lock file's descriptor 0", true, true, true, [](int fd) { return std::to_string(fd); }},
      {"another file's descriptor", false, false, false, [](int fd) { return std::to_string(fd); }},
      {"the lock's number and more", true, false, false, [](int fd) { return std::to_string(fd) + "x"; }},
      {"the lock's number past the range", true, false, false,
       [](int fd) { return std::to_string((int64_t{1} << 32) + fd); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool named_lock = c.lock_file;
    EXPECT_EQ(InChild([&] {
                if (c.at_zero) ::close(0);
                const int handed = ::open(named_lock ? lock.c_str() : "/dev/null", O_RDONLY);
                if (c.at_zero != (handed == 0)) return 5;
                if (named_lock && ::flock(handed, LOCK_SH) != 0) return 1;
                ::setenv("TB_INSTALLATION_HOLD_FD", c.text(handed).c_str(), 1);
                tb::test::LogCapture log;
                tb::HoldInstallation(runtime);
                const Holding h = HoldingOf(lock);
                if (h.descriptors != (named_lock && !c.ours ? 2 : 1) || h.exclusive_free) return 2;
                const bool closes_on_exec = (::fcntl(handed, F_GETFD) & FD_CLOEXEC) != 0;
                if (closes_on_exec != c.ours) return 3;
                if (log.Contains("as the launcher handed it on") != c.ours) return 4;
                return 0;
              }),
              0);
  }
}

// While a launcher owns the lock (an update, an import, a repair), the game
// waits for it, saying so in its log file before it waits, and holds the
// installation once it is free.
TEST_F(InstallationHoldTest, AGameWaitsWhileALauncherOwnsTheInstallation) {
  folder.Write("resources/.running.lock", "");
  const int owner = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(owner, LOCK_EX), 0);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  std::fflush(nullptr);
  const pid_t game = ::fork();
  if (game == 0) {
    ::close(owner);  // the launcher's copy stays the launcher's
    tb::test::LogCapture log;
    rex::AddSink(std::make_shared<spdlog::sinks::basic_file_sink_mt>((folder / "game.log").string()));
    tb::HoldInstallation(runtime);
    const char held = log.Contains("Waiting for the launcher's update, import or repair") ? 'w' : 'x';
    ::_exit(::write(report[1], &held, 1) == 1 ? 0 : 1);
  }
  ::close(report[1]);
  // The game's request waits in the kernel's lock table ("N: -> FLOCK
  // ADVISORY READ <pid> ...").
  auto waits = [&] {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      std::istringstream words(line);
      std::string id, arrow, kind, advisory, type, pid;
      words >> id >> arrow >> kind >> advisory >> type >> pid;
      if (arrow == "->" && kind == "FLOCK" && type == "READ" && pid == std::to_string(game)) return true;
    }
    return false;
  };
  bool blocked = false;
  for (int i = 0; i < 60000 && !(blocked = waits()); ++i) ::usleep(1000);
  EXPECT_TRUE(blocked) << "the game never asked for the lock";
  EXPECT_NE(ScratchFolder::Read(folder / "game.log").find("Waiting for the launcher's update"), std::string::npos)
      << "the log file tells why the game waits while it waits";
  ::fcntl(report[0], F_SETFL, O_NONBLOCK);
  char held = 0;
  EXPECT_EQ(::read(report[0], &held, 1), -1) << "the game went on while the launcher owned the installation";
  ::close(owner);
  ::fcntl(report[0], F_SETFL, 0);
  EXPECT_EQ(::read(report[0], &held, 1), 1);
  EXPECT_EQ(held, 'w');
  ::close(report[0]);
  int status = 0;
  ::waitpid(game, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A lock file that is a link is not followed, and a FIFO is not waited on;
// the game runs without the hold and says why.
TEST_F(InstallationHoldTest, ALockFileThatIsALinkIsNamedAndNotFollowed) {
  fs::create_symlink(folder / "elsewhere", lock);
  EXPECT_EQ(InChild([&] {
              tb::test::LogCapture log;
              tb::HoldInstallation(runtime);
              return log.Contains("it is a symbolic link") && log.Contains("runs without holding") ? 0 : 1;
            }),
            0);
  EXPECT_FALSE(fs::exists(folder / "elsewhere"));
  fs::remove(lock);
  ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
  EXPECT_EQ(InChild([&] {
              tb::test::LogCapture log;
              tb::HoldInstallation(runtime);
              return log.Contains("it is not a plain file") && log.Contains("runs without holding") ? 0 : 1;
            }),
            0);
}

}  // namespace
