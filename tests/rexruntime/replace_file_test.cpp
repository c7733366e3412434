// A file's bytes replaced through its temporary: a failure at the last step,
// the close, still leaves the old bytes in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "rex/filesystem.h"
#include "support/descriptor_zero.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = rex::filesystem;

TEST(ReplaceFile, AFailedCloseAfterAGoodWriteKeepsTheOldBytesAndNamesItsCause) {
  tb::test::ScratchFolder folder;
  const auto file = folder.Write("save.bin", "old");
  struct Case {
    const char* what;
    int close_error;  // 0: the close goes through
    bool replaced;
  } cases[] = {{"close fails", EIO, false}, {"close goes through", 0, true}};
  for (const Case& c : cases) {
    fs::testing::SetReplaceCloseHook([&c](int fd) {
      ::close(fd);
      if (c.close_error == 0) return 0;
      errno = c.close_error;
      return -1;
    });
    errno = 0;
    const bool ok = fs::ReplaceFile(file, "new");
    const int error = errno;
    fs::testing::SetReplaceCloseHook(nullptr);
    EXPECT_EQ(ok, c.replaced) << c.what;
    EXPECT_EQ(tb::test::ScratchFolder::Read(file), c.replaced ? "new" : "old") << c.what;
    if (!c.replaced) {
      EXPECT_EQ(error, c.close_error) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp")) << c.what;
    folder.Write("save.bin", "old");
  }
}

// No bytes are a file too (a list the player emptied): it replaces the old
// one like any other.
TEST(ReplaceFile, NoBytesReplaceTheOldOnes) {
  tb::test::ScratchFolder folder;
  const auto file = folder.Write("save.bin", "old");
  EXPECT_TRUE(fs::ReplaceFile(file, ""));
  std::error_code ec;
  EXPECT_EQ(std::filesystem::file_size(file, ec), 0u);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

// The new bytes keep the old file's permissions, and the replace leaves no
// descriptor open behind it (the folder's, opened to make the rename last).
TEST(ReplaceFile, TheNewBytesKeepTheFilesModeAndNoDescriptorStaysOpen) {
  tb::test::ScratchFolder folder;
  const auto file = folder.Write("settings.toml", "old");
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  const mode_t mask = ::umask(022);  // a new file would be 0644
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  ::close(probe);
  const bool replaced = fs::ReplaceFile(file, "new");
  ::umask(mask);
  ASSERT_TRUE(replaced);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(tb::test::ScratchFolder::Read(file), "new");
  // The lowest free descriptor is free again.
  const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(next, probe);
  if (next >= 0) ::close(next);
}

// Started with its standard input closed, the program gets descriptor 0 for
// the temporary and then for the folder: both are used and given back.
TEST(ReplaceFile, DescriptorZeroServesWhenTheStandardInputIsClosed) {
  tb::test::ScratchFolder folder;
  const auto file = folder.Write("save.bin", "old");
  bool replaced = false, zero_open = false;
  {
    tb::test::DescriptorZeroFreed zero;
    replaced = fs::ReplaceFile(file, "new");
    zero_open = ::fcntl(0, F_GETFD) != -1;
  }
  EXPECT_TRUE(replaced);
  EXPECT_EQ(tb::test::ScratchFolder::Read(file), "new");
  EXPECT_FALSE(zero_open) << "descriptor 0 left open";
}

// A write the system cuts short before any byte went (a signal while it
// waits; on a network disk too) is tried again. Here the temporary is a
// full pipe: its write waits until the signal, then until the test drains
// the pipe; the bytes go through and only the flush, which a pipe refuses,
// fails.
TEST(ReplaceFile, AWriteInterruptedBeforeAnyByteIsTriedAgain) {
  tb::test::ScratchFolder folder;
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const int capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const std::string fill(static_cast<size_t>(capacity), 'f');
  ASSERT_EQ(::write(ends[1], fill.data(), fill.size()), capacity);
  static std::atomic<bool> cut_short;
  cut_short = false;
  struct sigaction cut {}, before {};
  cut.sa_handler = [](int) { cut_short = true; };  // no SA_RESTART: the waiting write returns EINTR
  ASSERT_EQ(::sigaction(SIGUSR1, &cut, &before), 0);
  fs::testing::SetReplaceOpenHook([&](const std::filesystem::path&) { return ::dup(ends[1]); });
  std::atomic<pid_t> writer_id{0};
  bool replaced = true;
  int error = 0;
  std::thread writer([&] {
    writer_id = static_cast<pid_t>(::syscall(SYS_gettid));
    replaced = fs::ReplaceFile(folder / "save.bin", "new");
    error = errno;
  });
  // Until the writer waits in its write (system call 1 on this platform).
  auto in_write = [&] {
    std::ifstream in("/proc/self/task/" + std::to_string(writer_id.load()) + "/syscall");
    std::string call;
    return (in >> call) && call == std::to_string(SYS_write);
  };
  while (writer_id == 0 || !in_write()) std::this_thread::yield();
  ::pthread_kill(writer.native_handle(), SIGUSR1);
  // The handler runs once the write has returned; drained before, the pipe
  // would let the write go on.
  while (!cut_short) std::this_thread::yield();
  std::string drained(fill.size(), '\0');
  const bool read_fill = ::read(ends[0], drained.data(), drained.size()) == capacity;
  writer.join();
  fs::testing::SetReplaceOpenHook(nullptr);
  ::sigaction(SIGUSR1, &before, nullptr);
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  char rest[8] = {};
  const ssize_t got = ::read(ends[0], rest, sizeof rest);
  ::close(ends[0]);
  ::close(ends[1]);
  ASSERT_TRUE(read_fill);
  EXPECT_EQ(std::string(rest, got > 0 ? static_cast<size_t>(got) : 0), "new") << "written after the signal";
  EXPECT_FALSE(replaced);
  EXPECT_EQ(error, EINVAL) << "the flush failed, not the write";
}

// Each cause of a failed write as a player reads it; any other in the
// system's words.
TEST(ReplaceFile, AFailedWriteNamesItsCause) {
  const std::pair<int, const char*> cases[] = {
      {ENOSPC, "the disk is full"},
      {EDQUOT, "the disk is full"},
      {EROFS, "the disk is read-only"},
      {EACCES, "its folder may not be written"},
      {EPERM, "its folder may not be written"},
      {EISDIR, "a folder is in the file's place"},
      {EIO, "Input/output error"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(fs::WriteFailureText(error), text) << error;
}

// A new file takes the mode the umask leaves (a shared installation's game
// narrows it by nothing for the users who share the folder).
TEST(ReplaceFile, ANewFileTakesTheUmasksMode) {
  tb::test::ScratchFolder folder;
  for (const auto& [mask, mode] : {std::pair{mode_t{022}, mode_t{0644}}, std::pair{mode_t{0}, mode_t{0666}}}) {
    const auto file = folder / ("new" + std::to_string(mode) + ".toml");
    const mode_t before = ::umask(mask);
    const bool replaced = fs::ReplaceFile(file, "new");
    ::umask(before);
    ASSERT_TRUE(replaced);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mask;
  }
}

}  // namespace
