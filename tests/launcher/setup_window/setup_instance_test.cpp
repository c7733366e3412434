// The second launcher's knock reaches the first one's window.
#include "setup_window/setup_instance.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/launcher_main.h"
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
