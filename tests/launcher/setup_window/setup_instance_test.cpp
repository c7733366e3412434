// The second launcher's knock reaches the first one's window.
#include "setup_window/setup_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/launcher_main.h"
#include "launcher/support/child_run.h"
#include "platform/named_mutex.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;

class DoorbellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tb-doorbell-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    platform::SetLockFolder(folder_);
  }
  void TearDown() override {
    platform::SetLockFolder({});
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

TEST_F(DoorbellTest, AKnockCallsTheHolderAndAnswers) {
  const std::string name = SetupMutexName("/games/Tamberlyn");
  std::atomic<int> knocks{0};
  EXPECT_FALSE(RingSetupDoorbell(name, 200)) << "nobody listens yet";

  // A socket left by a crashed holder is replaced.
  std::ofstream(DoorbellPath(name)) << "stale";
  SetupDoorbell bell;
  ASSERT_TRUE(bell.Open(name, [&] { ++knocks; }));
  struct stat st;
  ASSERT_EQ(::stat(DoorbellPath(name).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u) << "private to the user";

  EXPECT_TRUE(RingSetupDoorbell(name));
  EXPECT_TRUE(RingSetupDoorbell(name));
  EXPECT_EQ(knocks.load(), 2);
  // Another folder has another bell.
  const std::string other = SetupMutexName("/games/other");
  EXPECT_FALSE(RingSetupDoorbell(other, 200));
  // Opened again, for the other folder, the bell leaves the first one's.
  ASSERT_TRUE(bell.Open(other, [&] { knocks += 10; }));
  EXPECT_FALSE(fs::exists(DoorbellPath(name)));
  EXPECT_TRUE(RingSetupDoorbell(other));
  EXPECT_EQ(knocks.load(), 12);

  bell.Close();
  EXPECT_FALSE(fs::exists(DoorbellPath(other)));
  EXPECT_FALSE(RingSetupDoorbell(other, 200));
}

// A signal that interrupts the bell's wait does not silence it.
void ignore_signal(int) {}

TEST_F(DoorbellTest, TheBellStillAnswersAfterASignalInterruptsItsWait) {
  const std::string name = SetupMutexName("/games/Tamberlyn");
  std::atomic<pthread_t> listener{};
  SetupDoorbell bell;
  ASSERT_TRUE(bell.Open(name, [&] { listener = pthread_self(); }));
  ASSERT_TRUE(RingSetupDoorbell(name));
  struct sigaction action {}, previous{};
  action.sa_handler = ignore_signal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  // Each ring brings the listener back to its wait, where the next signal
  // finds it.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(pthread_kill(listener.load(), SIGUSR1), 0);
    ASSERT_TRUE(RingSetupDoorbell(name)) << i;
  }
  bell.Close();
  sigaction(SIGUSR1, &previous, nullptr);
}

// A holder that takes the knock but never answers is given up on after the
// wait, also when an earlier call left errno at EINTR.
TEST_F(DoorbellTest, AKnockThatIsNeverAnsweredEndsAfterItsWait) {
  const std::string name = SetupMutexName("/games/Tamberlyn");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = DoorbellPath(name).string();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size());
  const int silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(silent, 0);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  errno = EINTR;
  EXPECT_FALSE(RingSetupDoorbell(name, 20));
  ::close(silent);
}

// A bell that cannot be made (its folder is under a file) leaves no
// descriptor open: the next one made takes the number its socket had.
TEST_F(DoorbellTest, ABellThatCannotBeMadeLeavesNothingOpen) {
  std::ofstream(folder_ / "file") << "";
  platform::SetLockFolder(folder_ / "file" / "locks");
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(probe, 0);
  ::close(probe);
  SetupDoorbell bell;
  EXPECT_FALSE(bell.Open(SetupMutexName("/games/Tamberlyn"), [] {}));
  const int next = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(next, probe);
  ::close(next);
}

// Out of descriptors, no socket: the bell of the launcher that holds the
// name stays where it is.
TEST_F(DoorbellTest, WithoutASocketTheHoldersBellIsLeftAlone) {
  const std::string name = SetupMutexName("/games/Tamberlyn");
  const fs::path held = DoorbellPath(name);
  std::ofstream(held) << "";
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(probe, 0);
  ::close(probe);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = rlim_t(probe);  // the lowest free descriptor is past the limit
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  SetupDoorbell bell;
  const bool opened = bell.Open(name, [] {});
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(fs::exists(held));
}

// The socket's path takes at most 107 characters and its end: a lock folder
// one character longer makes no bell, and nothing rings at it.
TEST_F(DoorbellTest, TheLongestSocketPathStillFits) {
  const std::string name = SetupMutexName("/games/Tamberlyn");
  const size_t file_name = DoorbellPath(name).filename().string().size();
  for (const size_t length : {size_t{107}, size_t{108}}) {
    SCOPED_TRACE(length);
    const size_t padding = length - folder_.string().size() - 2 - file_name;
    const fs::path folder = folder_ / std::string(padding, 'p');
    platform::SetLockFolder(folder);
    ASSERT_EQ(DoorbellPath(name).string().size(), length);
    // A file at a path too long for a bell is not the bell's to remove.
    if (length == 108) std::ofstream(DoorbellPath(name)) << "not a bell";
    SetupDoorbell bell;
    int knocks = 0;
    EXPECT_EQ(bell.Open(name, [&] { ++knocks; }), length == 107);
    EXPECT_EQ(RingSetupDoorbell(name, 200), length == 107);
    bell.Close();
    EXPECT_EQ(knocks, length == 107 ? 1 : 0);
    EXPECT_TRUE(length != 108 || fs::exists(DoorbellPath(name)));
  }
}

// Only the whole knock rings: other bytes are neither taken nor answered.
TEST_F(DoorbellTest, OnlyTheKnockRingsAndIsAnswered) {
  const std::string name = SetupMutexName("/games/Tamberlyn");
  std::atomic<int> knocks{0};
  SetupDoorbell bell;
  ASSERT_TRUE(bell.Open(name, [&] { ++knocks; }));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = DoorbellPath(name).string();
  std::memcpy(address.sun_path, path.c_str(), path.size());
  struct Case {
    std::string sent;
    bool rings;
  };
  for (const Case& c : {Case{"raise\n", true}, Case{"raise", false}, Case{"raisf\n", false}, Case{"Raise\n", false}}) {
    SCOPED_TRACE(c.sent);
    const int before = knocks.load();
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(write(fd, c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
    // The holder closes the connection after its answer or without one.
    char answer[8] = {};
    const ssize_t n = read(fd, answer, sizeof answer - 1);
    ::close(fd);
    EXPECT_EQ(std::string(answer, n > 0 ? static_cast<size_t>(n) : 0), c.rings ? "ok\n" : "");
    EXPECT_EQ(knocks.load(), before + (c.rings ? 1 : 0));
  }
}

// Descriptor 0 is an ordinary descriptor: a launcher started with its
// standard input closed gets it for the ringer's socket, for an accepted
// knock and for the bell's own socket, and each still works and is closed.
TEST_F(DoorbellTest, DescriptorZeroServesAsAnyOther) {
  const std::string first = SetupMutexName("/games/Tamberlyn");
  const std::string second = SetupMutexName("/games/other");
  const test::ChildRun run = test::RunInChild([&]() -> std::string {
    std::string seen;
    SetupDoorbell bell;
    int knocks = 0;
    if (!bell.Open(first, [&] { ++knocks; })) return "no bell";
    ::close(0);
    // The ringer's socket is descriptor 0.
    seen += RingSetupDoorbell(first) ? "rang from 0" : "not rung from 0";
    seen += fcntl(0, F_GETFD) == -1 ? ", 0 closed" : ", 0 left open";
    // The knock the bell accepts is descriptor 0.
    const int hold = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::close(hold);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = DoorbellPath(first).string();
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (hold != 0 || client < 0 || connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        write(client, "raise\n", 6) != 6)
      return seen + ", no knock";
    std::string answer;
    pollfd p{client, POLLIN, 0};
    for (char buffer[8]; poll(&p, 1, 5000) == 1;) {
      const ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) break;  // the bell closed its end
      answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(client);
    seen += ", answer " + answer;
    seen += fcntl(0, F_GETFD) == -1 ? ", 0 closed" : ", 0 left open";
    // The bell's own socket is descriptor 0.
    SetupDoorbell zero;
    seen += zero.Open(second, [&] { knocks += 10; }) ? ", bell on 0" : ", no bell on 0";
    seen += RingSetupDoorbell(second) ? ", rang it" : ", not rung";
    zero.Close();
    seen += fs::exists(DoorbellPath(second)) ? ", socket left" : ", socket removed";
    seen += fcntl(0, F_GETFD) == -1 ? ", 0 closed" : ", 0 left open";
    bell.Close();
    return seen + ", knocks " + std::to_string(knocks);
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.report,
            "rang from 0, 0 closed, answer ok\n, 0 closed, bell on 0, rang it, socket removed, 0 closed, knocks 12");
}

// Without a lock folder (none of this user's in /tmp, no runtime folder)
// there is no bell, and none is made where the launcher happens to be.
TEST_F(DoorbellTest, NoLockFolderMeansNoBell) {
  const fs::path tmp = "/tmp";
  const test::ChildRun run = test::RunOnSmallDisk(tmp, "size=1m", [&]() -> std::string {
    ::unsetenv("XDG_RUNTIME_DIR");
    platform::SetLockFolder({});
    const fs::path own = tmp / ("tamberlyn-q88-" + std::to_string(::getuid()));
    const fs::path here = tmp / "here";
    if (::mkdir(own.c_str(), 0755) != 0 || ::chmod(own.c_str(), 0755) != 0 || ::mkdir(here.c_str(), 0700) != 0 ||
        ::chdir(here.c_str()) != 0)
      return "not prepared";
    const std::string name = SetupMutexName("/games/Tamberlyn");
    std::string seen = DoorbellPath(name).empty() ? "no path" : "path " + DoorbellPath(name).string();
    SetupDoorbell bell;
    seen += bell.Open(name, [] {}) ? ", opened" : ", not opened";
    seen += RingSetupDoorbell(name, 200) ? ", rang" : ", not rung";
    seen += fs::is_empty(here) && fs::is_empty(own) ? "" : ", a socket";
    bell.Close();
    return seen;
  });
  if (run.code == 98) GTEST_SKIP() << "this machine cannot mount a disk in a namespace of its own";
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.report, "no path, not opened, not rung");
}

// A ring at a path too long for a socket goes nowhere: not to the nameless
// address an empty path would give. The child's network namespace keeps that
// address its own.
TEST_F(DoorbellTest, ARingAtAnOverlongPathReachesNoOne) {
  const std::string name = SetupMutexName("/games/Tamberlyn");
  const size_t file_name = DoorbellPath(name).filename().string().size();
  platform::SetLockFolder(folder_ / std::string(108 - folder_.string().size() - 2 - file_name, 'p'));
  ASSERT_EQ(DoorbellPath(name).string().size(), 108u);
  const test::ChildRun run = test::RunInChild([&]() -> std::string {
    if (::unshare(CLONE_NEWNET) != 0) return "no namespace";
    sockaddr_un zero{};
    zero.sun_family = AF_UNIX;
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&zero), sizeof zero) != 0 ||
        listen(listener, 4) != 0)
      return "no listener";
    std::string seen = RingSetupDoorbell(name, 20) ? "rang" : "not rung";
    const int came = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    seen += came >= 0 ? ", a connection came" : errno == EAGAIN ? "" : ", accept failed";
    return seen;
  });
  if (run.report == "no namespace") GTEST_SKIP() << "this machine cannot make a network namespace";
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.report, "not rung");
}

TEST_F(DoorbellTest, LongFolderNamesStillGiveAShortSocketPath) {
  const std::string name = SetupMutexName("/" + std::string(300, 'a'));
  EXPECT_EQ(name.size(), 250u);
  EXPECT_LT(DoorbellPath(name).string().size(), 108u);
  SetupDoorbell bell;
  bool knocked = false;
  ASSERT_TRUE(bell.Open(name, [&] { knocked = true; }));
  EXPECT_TRUE(RingSetupDoorbell(name));
  bell.Close();
  EXPECT_TRUE(knocked);
}

}  // namespace
}  // namespace tb::launcher
