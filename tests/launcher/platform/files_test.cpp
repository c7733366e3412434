#include "platform/files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/descriptor_zero.h"
#include "launcher/support/roomy_disk.h"

namespace tb::launcher::platform {
namespace {

// The one test that asks the disk itself; every other one gets a roomy disk.
TEST(FreeBytesTest, RealQueryAndOverride) {
  SetFreeBytesOverride(std::nullopt);
  std::optional<uint64_t> real = FreeBytes(std::filesystem::temp_directory_path());
  EXPECT_TRUE(real.has_value());
  EXPECT_EQ(FreeBytes("/no such folder here"), std::nullopt);
  SetFreeBytesOverride(5);
  EXPECT_EQ(FreeBytes("/no such folder here"), 5u);
  test::UseRoomyDisk();
  EXPECT_EQ(FreeBytes("/"), test::kRoomyDiskBytes);
}

TEST(WriteFailureCauseTest, NamesTheCause) {
  EXPECT_EQ(WriteFailureCause(ENOSPC), "the disk is full");
  EXPECT_EQ(WriteFailureCause(EDQUOT), "the disk is full");
  EXPECT_EQ(WriteFailureCause(EROFS), "the disk is read-only");
  EXPECT_EQ(WriteFailureCause(EACCES), "you may not write in this folder");
  EXPECT_EQ(WriteFailureCause(ENAMETOOLONG), "File name too long");
}

TEST(WriteFailureCauseTest, FailedFolderKeepsItsErrno) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "tb-files-test-plain-file";
  { std::FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  errno = 0;
  EXPECT_FALSE(CreateFolders(file / "below"));
  EXPECT_EQ(errno, ENOTDIR);
  std::filesystem::remove(file);
}

// A folder is no file to read; the cause a caller names comes from errno.
TEST(WriteFailureCauseTest, FolderOpenedAsAFileSaysSo) {
  InFile in;
  errno = 0;
  EXPECT_FALSE(in.Open(std::filesystem::temp_directory_path()));
  EXPECT_EQ(errno, EISDIR);
}

// A file moved to another owner is that owner's alone: the one it left
// holds nothing and closes nothing when it goes.
TEST(OutFileTest, AMovedFileIsWrittenByItsNewOwnerAlone) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tb-files-test-moved-" + std::to_string(::getpid()));
  OutFile kept;
  {
    OutFile first;
    ASSERT_TRUE(first.Open(file));
    OutFile second(std::move(first));
    EXPECT_FALSE(first.is_open());
    kept = std::move(second);
    EXPECT_FALSE(second.is_open());
  }
  ASSERT_TRUE(kept.is_open());
  EXPECT_TRUE(kept.Write("abc", 3));
  EXPECT_TRUE(kept.Close());
  InFile in;
  ASSERT_TRUE(in.Open(file));
  char read[8] = {};
  EXPECT_EQ(in.Read(read, sizeof read), 3);
  EXPECT_EQ(std::string(read, 3), "abc");
  std::filesystem::remove(file);
}

// A file made in a folder others may write is readable by all and writable
// by those others whatever the umask; a private folder keeps the umask's
// mode, and so does a folder with the sticky bit (/tmp).
TEST(OutFileTest, AFileInASharedFolderIsOpenToItsUsers) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("tb-files-test-shared-" + std::to_string(::getpid()));
  const struct {
    mode_t folder;
    mode_t file;
  } cases[] = {{0777, 0666}, {0775, 0664}, {0757, 0646}, {0755, 0600}, {01777, 0600}};
  const mode_t umask_before = ::umask(077);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    std::filesystem::remove_all(base);
    ASSERT_TRUE(std::filesystem::create_directories(base));
    ::chmod(base.c_str(), c.folder);
    OutFile out;
    ASSERT_TRUE(out.Open(base / "tb.toml"));
    out.Close();
    struct stat st;
    ASSERT_EQ(::stat((base / "tb.toml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.file);
  }
  ::umask(umask_before);
  std::filesystem::remove_all(base);
}

// A closed mapping answers no bytes and no size; an empty file maps as one.
TEST(MappedFileTest, AClosedMappingHoldsNothing) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tb-files-test-mapped-" + std::to_string(::getpid()));
  {
    OutFile out;
    ASSERT_TRUE(out.Open(file));
    ASSERT_TRUE(out.Write("12345", 5));
    ASSERT_TRUE(out.Close());
  }
  MappedFile mapped;
  ASSERT_EQ(mapped.Open(file), MappedFile::Status::Ok);
  EXPECT_EQ(mapped.size(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.data()), 5), "12345");
  mapped.Close();
  EXPECT_EQ(mapped.data(), nullptr);
  EXPECT_EQ(mapped.size(), 0u);
  // An empty file opens with nothing to map.
  {
    OutFile out;
    ASSERT_TRUE(out.Open(file));
    ASSERT_TRUE(out.Close());
  }
  EXPECT_EQ(mapped.Open(file), MappedFile::Status::Ok);
  EXPECT_EQ(mapped.size(), 0u);
  EXPECT_EQ(mapped.data(), nullptr);
  std::filesystem::remove(file);
}

std::atomic<int> g_interrupts{0};
void count_interrupt(int) { g_interrupts.fetch_add(1); }

// Waits until thread `tid` sleeps in system call `number`; false where the
// kernel does not say what a thread waits in.
bool wait_in_call(pid_t tid, long number) {
  const std::string at = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  for (;;) {
    std::ifstream in(at);
    if (!in) return false;
    long now = -1;
    if (in >> now && now == number) return true;
    ::sched_yield();
  }
}

// Each kind of file uses descriptor 0 as any other and frees it on closing.
TEST(FileDescriptorZeroTest, EachKindOfFileUsesAndFreesIt) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tb-files-test-fd-zero-" + std::to_string(::getpid()));
  tb::test::DescriptorZeroFreed zero;
  ASSERT_TRUE(zero.Free());
  {
    OutFile out;
    ASSERT_TRUE(out.Open(file));
    EXPECT_TRUE(out.is_open());
    EXPECT_FALSE(zero.Free());
    EXPECT_TRUE(out.Write("xyz", 3));
    EXPECT_TRUE(out.Sync());
    EXPECT_TRUE(out.Close());
    EXPECT_TRUE(zero.Free()) << "written";
  }
  {
    InFile in;
    ASSERT_TRUE(in.Open(file));
    EXPECT_TRUE(in.is_open());
    EXPECT_FALSE(zero.Free());
    EXPECT_EQ(in.Size(), std::optional<uint64_t>(3));
    char got[4] = {};
    EXPECT_EQ(in.Read(got, 3), 3);
    EXPECT_STREQ(got, "xyz");
    in.Close();
    EXPECT_TRUE(zero.Free()) << "read";
  }
  {
    MappedFile mapped;
    ASSERT_EQ(mapped.Open(file), MappedFile::Status::Ok);
    EXPECT_FALSE(zero.Free());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.data()), 3), "xyz");
    mapped.Close();
    EXPECT_TRUE(zero.Free()) << "mapped";
  }
  std::filesystem::remove(file);
}

// A signal that lands while a read or a write waits (no restart asked) is no
// failure: the call goes on and moves every byte.
TEST(FileWaitTest, ASignalDuringAWaitIsNoFailure) {
  const std::filesystem::path fifo =
      std::filesystem::temp_directory_path() / ("tb-files-test-fifo-" + std::to_string(::getpid()));
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct sigaction action = {}, before = {};
  action.sa_handler = count_interrupt;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &before), 0);

  for (const bool reading : {true, false}) {
    SCOPED_TRACE(reading ? "read" : "write");
    g_interrupts = 0;
    // Our own end opens first, so neither open waits for the other side.
    const int ours = ::open(fifo.c_str(), (reading ? O_RDWR : O_RDONLY | O_NONBLOCK) | O_CLOEXEC);
    ASSERT_GE(ours, 0);
    InFile in;
    OutFile out;
    ASSERT_TRUE(reading ? in.Open(fifo) : out.Open(fifo));
    if (!reading) {
      // A full pipe makes the next write wait before it moves a byte.
      const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(filler, 0);
      const std::vector<char> block(4096, 'f');
      while (::write(filler, block.data(), block.size()) > 0) {}
      ::close(filler);
    }
    std::atomic<pid_t> tid{0};
    std::atomic<int64_t> moved{-2};
    std::thread worker([&] {
      tid = static_cast<pid_t>(::syscall(SYS_gettid));
      char buffer[4] = {};
      moved = reading ? in.Read(buffer, 4) : (out.Write("wxyz", 4) ? 4 : -1);
    });
    while (tid == 0) ::sched_yield();
    const bool waiting = wait_in_call(tid, reading ? SYS_read : SYS_write);
    if (waiting) {
      ::pthread_kill(worker.native_handle(), SIGUSR1);
      while (g_interrupts == 0) ::sched_yield();
    } else {
      ADD_FAILURE() << "the kernel does not say what a thread waits in";
    }
    if (reading) {
      EXPECT_EQ(::write(ours, "abcd", 4), 4);
    } else {
      // Drain the pipe until the waiting write's bytes come through.
      std::string tail;
      char chunk[4096];
      while (tail.size() < 4 || tail.substr(tail.size() - 4) != "wxyz") {
        const ssize_t n = ::read(ours, chunk, sizeof chunk);
        if (n > 0) tail.append(chunk, static_cast<size_t>(n));
        if (tail.size() > 8) tail.erase(0, tail.size() - 8);
        if (n > 0) continue;
        if (moved != -2) break;  // the write gave up: nothing more comes
        ::sched_yield();
      }
    }
    worker.join();
    EXPECT_EQ(moved, 4);
    ::close(ours);
  }
  ::sigaction(SIGUSR1, &before, nullptr);
  std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace tb::launcher::platform
