#include "platform/named_mutex.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "launcher/support/child_run.h"
#include "support/descriptor_zero.h"

extern char** environ;

namespace tb::launcher::platform {
namespace {

namespace fs = std::filesystem;

class LockFolderTest : public ::testing::Test {
 protected:
  LockFolderTest() {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) saved_ = v;
    SetLockFolder({});
  }
  ~LockFolderTest() override {
    if (saved_) {
      ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  std::optional<std::string> saved_;
};

// The runtime folder when it is a real, absolute folder of this user; else
// the private folder in /tmp, made with no access for others.
TEST_F(LockFolderTest, RuntimeFolderOrThePrivateOne) {
  const fs::path own = "/tmp/tamberlyn-q88-" + std::to_string(::getuid());
  const fs::path here = fs::temp_directory_path() / ("tb-lock-folder-" + std::to_string(::getpid()));
  fs::create_directories(here);
  struct Case {
    std::optional<std::string> runtime;
    fs::path folder;
  };
  const Case cases[] = {
      {here.string(), here},
      {std::nullopt, own},
      {"relative/run", own},
      {(here / "missing").string(), own},
  };
  for (const Case& c : cases) {
    if (c.runtime) {
      ::setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(LockFolder(), c.folder) << c.runtime.value_or("(unset)");
  }
  fs::remove_all(here);
}

// Where neither the runtime folder nor a private folder of this user's can be
// had (another's, or one open to others, in its place in /tmp), there is no
// lock folder: a named mutex fails, is held by no one, and makes no lock
// file where the launcher happens to be. The child's /tmp is a disk of its own.
TEST_F(LockFolderTest, NoPrivateFolderMeansNoNamedMutex) {
  const fs::path tmp = "/tmp";
  const test::ChildRun run = test::RunOnSmallDisk(tmp, "size=1m", [&]() -> std::string {
    ::unsetenv("XDG_RUNTIME_DIR");
    const fs::path own = tmp / ("tamberlyn-q88-" + std::to_string(::getuid()));
    const fs::path here = tmp / "here";
    if (::mkdir(own.c_str(), 0755) != 0 || ::chmod(own.c_str(), 0755) != 0 || ::mkdir(here.c_str(), 0700) != 0 ||
        ::chdir(here.c_str()) != 0)
      return "not prepared";
    std::string seen = LockFolder().empty() ? "no folder" : "folder " + LockFolder().string();
    NamedMutex lock;
    seen += lock.Create("x") == NamedMutex::Status::Failed ? ", failed" : ", taken";
    seen += NamedMutex::IsHeld("x") ? ", held" : ", free";
    seen += fs::exists(here / "x.lock") || fs::exists(own / "x.lock") ? ", a lock file" : "";
    return seen;
  });
  if (run.code == 98) GTEST_SKIP() << "this machine cannot mount a disk in a namespace of its own";
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.report, "no folder, failed, free");
}

class LockFileTest : public ::testing::Test {
 protected:
  LockFileTest() {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~LockFileTest() override { fs::remove_all(folder_); }
  const fs::path folder_ = fs::temp_directory_path() / ("tb-lock-file-" + std::to_string(::getpid()));
  const fs::path file_ = folder_ / "x.lock";

  // Both an owner and a sharer are refused the lock file, each with `cause`.
  void ExpectBothRefused(NamedMutex& lock, int cause) {
    errno = 0;
    EXPECT_EQ(lock.CreateAt(file_), NamedMutex::Status::Failed);
    EXPECT_EQ(errno, cause);
    errno = 0;
    EXPECT_EQ(lock.ShareAt(file_), NamedMutex::Status::Failed);
    EXPECT_EQ(errno, cause);
  }
};

// Shared holders (running games) keep each other company and keep an owner
// (an update) off; an owner keeps them off. Each test sees its kind of hold.
TEST_F(LockFileTest, SharedHoldersAndTheOwnerExcludeEachOther) {
  NamedMutex first, second, owner;
  ASSERT_EQ(first.ShareAt(file_), NamedMutex::Status::Owned);
  EXPECT_EQ(second.ShareAt(file_), NamedMutex::Status::Owned);
  EXPECT_EQ(owner.CreateAt(file_), NamedMutex::Status::AlreadyHeld);
  EXPECT_TRUE(NamedMutex::IsTakenAt(file_));
  EXPECT_FALSE(NamedMutex::IsHeldAt(file_)) << "shared holders own nothing";
  first.Release();
  EXPECT_EQ(owner.CreateAt(file_), NamedMutex::Status::AlreadyHeld);
  second.Release();
  EXPECT_FALSE(NamedMutex::IsTakenAt(file_));
  ASSERT_EQ(owner.CreateAt(file_), NamedMutex::Status::Owned);
  EXPECT_EQ(first.ShareAt(file_), NamedMutex::Status::AlreadyHeld);
  EXPECT_TRUE(NamedMutex::IsHeldAt(file_));
  EXPECT_TRUE(NamedMutex::IsTakenAt(file_));
}

// A lock file on descriptor 0 locks, notes, hands itself on and frees it
// like any other, and a probe on descriptor 0 sees a holder.
TEST_F(LockFileTest, ALockOnDescriptorZeroWorksAndFreesIt) {
  const fs::path other = folder_ / "y.lock";
  NamedMutex held_before;
  ASSERT_EQ(held_before.CreateAt(other), NamedMutex::Status::Owned);
  tb::test::DescriptorZeroFreed zero;
  EXPECT_TRUE(NamedMutex::IsHeldAt(other));
  EXPECT_TRUE(NamedMutex::IsTakenAt(other));
  errno = EACCES;  // from before: the file opens, so it is not closed
  EXPECT_FALSE(NamedMutex::IsClosedAt(other));
  EXPECT_TRUE(zero.Free()) << "the probes closed";
  NamedMutex owner;
  ASSERT_EQ(owner.CreateAt(file_), NamedMutex::Status::Owned);
  EXPECT_FALSE(zero.Free());
  EXPECT_TRUE(NamedMutex::IsHeldAt(file_));
  EXPECT_TRUE(owner.Note("held"));
  const auto open_count = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto open_before = open_count();
  EXPECT_EQ(owner.KeepAcrossExec(), 0);
  EXPECT_EQ(owner.KeepAcrossExec(), 0) << "kept already: the same descriptor";
  EXPECT_EQ(open_count(), open_before) << "kept without opening anything";
  EXPECT_EQ(::fcntl(0, F_GETFD) & FD_CLOEXEC, 0);
  // A release ends the lock for every copy of the descriptor, as for the
  // program that would have inherited it.
  const int copy = ::dup(0);
  ASSERT_GT(copy, 0);
  owner.Release();
  EXPECT_FALSE(NamedMutex::IsTakenAt(file_));
  ::close(copy);
  EXPECT_TRUE(zero.Free());
  EXPECT_FALSE(NamedMutex::IsTakenAt(file_));
  // A lock file that opens on descriptor 0 is there, whatever errno said
  // before the open.
  errno = ENOENT;
  ASSERT_EQ(owner.ShareAt(file_), NamedMutex::Status::Owned);
  owner.CloseCopy();
  EXPECT_TRUE(zero.Free()) << "the copy closed";
  // A FIFO in a lock file's place opened as descriptor 0 is no lock file
  // either.
  const fs::path fifo = folder_ / "fifo.lock";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  errno = 0;
  EXPECT_EQ(owner.CreateAt(fifo), NamedMutex::Status::Failed);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(zero.Free());
}

// A link is not followed and a folder is not a lock: both fail with their
// own cause, whoever asks.
TEST_F(LockFileTest, ALinkOrAFolderIsNoLockFile) {
  const fs::path target = folder_ / "target";
  fs::create_symlink(target, file_);
  NamedMutex lock;
  ExpectBothRefused(lock, ELOOP);
  EXPECT_FALSE(fs::exists(target));
  fs::remove(file_);
  fs::create_directory(file_);
  ExpectBothRefused(lock, EISDIR);
}

// A mutex taken again lets go of what it held first, whichever way each was
// taken; one moved onto another takes the other's place, which lets go of its
// own, and the one moved from holds nothing.
TEST_F(LockFileTest, TakingAgainOrMovingLetsGoOfTheLockHeldBefore) {
  SetLockFolder(folder_);
  const fs::path other = folder_ / "y.lock";
  NamedMutex lock;
  EXPECT_EQ(lock.Create("named"), NamedMutex::Status::Owned);
  EXPECT_EQ(lock.Create("again"), NamedMutex::Status::Owned);
  EXPECT_FALSE(NamedMutex::IsHeld("named"));
  EXPECT_EQ(lock.CreateAt(file_), NamedMutex::Status::Owned);
  EXPECT_FALSE(NamedMutex::IsHeld("again"));
  EXPECT_EQ(lock.ShareAt(other), NamedMutex::Status::Owned);
  EXPECT_FALSE(NamedMutex::IsTakenAt(file_));
  EXPECT_EQ(lock.CreateAt(file_), NamedMutex::Status::Owned);
  EXPECT_FALSE(NamedMutex::IsTakenAt(other));

  NamedMutex moved;
  EXPECT_EQ(moved.CreateAt(other), NamedMutex::Status::Owned);
  moved = std::move(lock);
  EXPECT_FALSE(lock.owned());
  EXPECT_TRUE(moved.owned());
  EXPECT_FALSE(NamedMutex::IsTakenAt(other)) << "the lock it held before";
  EXPECT_TRUE(NamedMutex::IsHeldAt(file_));
  moved.Release();
  EXPECT_FALSE(NamedMutex::IsTakenAt(file_));
  SetLockFolder({});
}

// A lock file that cannot be opened for writing for another cause than
// access (a program running from it) is no lock: Failed with that cause.
TEST_F(LockFileTest, ALockFileThatIsARunningProgramIsFailed) {
  fs::copy_file("/bin/sleep", file_);
  pid_t child = 0;
  std::vector<char*> argv = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
  ASSERT_EQ(::posix_spawn(&child, file_.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  const fs::path link = "/proc/" + std::to_string(child) + "/exe";
  for (std::error_code ec; fs::read_symlink(link, ec) != file_;) std::this_thread::yield();
  NamedMutex lock;
  ExpectBothRefused(lock, ETXTBSY);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// A lock file the folder refuses to make (made immutable here) is missing
// for the cause the making gave, not for its absence: closed to this user,
// it reads as held, and nothing is made.
TEST_F(LockFileTest, ALockFileTheFolderRefusesToMakeReadsAsHeld) {
  const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  int flags = 0;
  if (::ioctl(folder, FS_IOC_GETFLAGS, &flags) != 0) {
    ::close(folder);
    GTEST_SKIP() << "this disk keeps no file flags";
  }
  const int before = flags;
  flags |= FS_IMMUTABLE_FL;
  if (::ioctl(folder, FS_IOC_SETFLAGS, &flags) != 0) {
    ::close(folder);
    GTEST_SKIP() << "a folder cannot be made immutable here";
  }
  NamedMutex lock;
  const NamedMutex::Status created = lock.CreateAt(file_);
  const NamedMutex::Status shared = lock.ShareAt(file_);
  flags = before;
  ASSERT_EQ(::ioctl(folder, FS_IOC_SETFLAGS, &flags), 0);
  ::close(folder);
  EXPECT_EQ(created, NamedMutex::Status::AlreadyHeld);
  EXPECT_EQ(shared, NamedMutex::Status::AlreadyHeld);
  EXPECT_FALSE(fs::exists(file_));
}

// The held lock outlives an exec when its descriptor is kept across it:
// the program started holds it after this process has closed its copy; a
// descriptor left close-on-exec takes nothing along.
TEST_F(LockFileTest, AKeptDescriptorHandsTheLockToTheProgramStarted) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept across the exec" : "closed on exec");
    NamedMutex hold;
    ASSERT_EQ(hold.ShareAt(file_), NamedMutex::Status::Owned);
    if (keep) {
      EXPECT_GE(hold.KeepAcrossExec(), 0);
    }
    const fs::path started = folder_ / "started";
    const fs::path stop = folder_ / "stop";
    std::string script = "touch '" + started.string() + "'; while [ ! -e '" + stop.string() +
                         "' ]; do sleep 0.01; done";
    std::vector<char*> argv = {const_cast<char*>("sh"), const_cast<char*>("-c"), script.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
    hold.CloseCopy();
    for (int i = 0; i < 12000 && !fs::exists(started); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(started)) << "the program never started";
    EXPECT_EQ(NamedMutex::IsTakenAt(file_), keep);
    NamedMutex owner;
    EXPECT_EQ(owner.CreateAt(file_), keep ? NamedMutex::Status::AlreadyHeld : NamedMutex::Status::Owned);
    owner.Release();
    std::ofstream(stop).put('\n');
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(NamedMutex::IsTakenAt(file_));
    fs::remove(started);
    fs::remove(stop);
  }
}

// Another user's lock file that this one may only read is still shared and
// owned through a read-only descriptor, descriptor 0 included (a launcher
// started with its input closed); one closed to this user reads as held.
TEST_F(LockFileTest, AnotherUsersLockFileIsTakenReadOnlyOrReadsAsHeld) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make it and to become nobody";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "there is no user nobody to be the second user";
  const fs::path readable = folder_ / "readable.lock";
  const fs::path closed = folder_ / "closed.lock";
  std::ofstream(readable).put('\n');
  std::ofstream(closed).put('\n');
  ::chmod(folder_.c_str(), 0755);
  ::chmod(readable.c_str(), 0644);
  ::chmod(closed.c_str(), 0600);
  const test::ChildRun run = test::RunInChild(
      [&]() -> std::string {
        ::close(0);
        NamedMutex lock;
        if (lock.ShareAt(readable) != NamedMutex::Status::Owned) return "the readable file was not shared";
        lock.Release();
        if (lock.CreateAt(readable) != NamedMutex::Status::Owned) return "the readable file was not owned";
        lock.Release();
        if (lock.CreateAt(closed) != NamedMutex::Status::AlreadyHeld) return "the closed file was owned";
        if (lock.ShareAt(closed) != NamedMutex::Status::AlreadyHeld) return "the closed file was shared";
        if (!NamedMutex::IsTakenAt(closed)) return "the closed file was not taken";
        return "ok";
      },
      nobody);
  ASSERT_EQ(run.code, 0) << "99: the child could not become nobody";
  EXPECT_EQ(run.report, "ok");
}

}  // namespace
}  // namespace tb::launcher::platform
