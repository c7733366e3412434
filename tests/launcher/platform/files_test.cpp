#include "platform/files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fuse.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/descriptor_zero.h"
#include "launcher/support/child_run.h"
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
  // A query the fault hook refuses answers nothing, not the override.
  SetFaultHook([](FileOp op, const fs::path&) { return op == FileOp::FreeSpace; });
  EXPECT_EQ(FreeBytes(std::filesystem::temp_directory_path()), std::nullopt);
  SetFaultHook({});
  test::UseRoomyDisk();
  EXPECT_EQ(FreeBytes("/"), test::kRoomyDiskBytes);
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
  EXPECT_FALSE(in.is_open());
  // A file that is not there says so.
  errno = 0;
  EXPECT_FALSE(in.Open(std::filesystem::temp_directory_path() / "tb-files-test-no-such-file"));
  EXPECT_EQ(errno, ENOENT);
  // A file never opened reads and writes nothing, not even nothing, and
  // asks the disk nothing.
  bool asked = false;
  SetFaultHook([&asked](FileOp, const fs::path&) { return asked = true, false; });
  char got[4];
  EXPECT_EQ(in.Read(got, 0), -1);
  EXPECT_EQ(in.Read(got, 4), -1);
  EXPECT_EQ(in.Size(), std::nullopt);
  OutFile out;
  EXPECT_FALSE(out.Write("", 0));
  EXPECT_FALSE(out.Sync());
  EXPECT_TRUE(out.Close());
  SetFaultHook({});
  EXPECT_FALSE(asked);
}

// Each cause the player is told; an errno of no case of its own is the
// system's words for it.
TEST(WriteFailureCauseTest, NamesTheCause) {
  const std::filesystem::path here = std::filesystem::temp_directory_path();
  const struct {
    int error;
    const char* said;
  } cases[] = {{ENOSPC, "the disk is full"},
               {EDQUOT, "the disk is full"},
               {EROFS, "the disk is read-only"},
               {EACCES, "you may not write in this folder"},
               {EPERM, "you may not write in this folder"},
               {EIO, "the disk reported an input/output error"},
               {EBUSY, "a file is in use"},
               {ETXTBSY, "a file is in use"},
               {ENOENT, "No such file or directory"},
               {ENAMETOOLONG, "File name too long"}};
  for (const auto& c : cases) {
    EXPECT_EQ(WriteFailureCause(c.error), c.said) << c.error;
    // A disk with free file entries is full of bytes, not of files.
    EXPECT_EQ(WriteFailureCause(c.error, here), c.said) << c.error;
  }
}

// A disk whose one file entry is taken, with one block of bytes to spare,
// has no room for more files; that is not a full disk.
TEST(WriteFailureCauseTest, ADiskWithItsOneFileEntryTakenSaysSo) {
  const fs::path disk = std::filesystem::temp_directory_path() / ("tb-files-test-one-entry-" + std::to_string(::getpid()));
  const test::ChildRun run = test::RunOnSmallDisk(disk, "size=4k,nr_inodes=1", [&] {
    struct statvfs st {};
    if (::statvfs(disk.c_str(), &st) != 0) return std::string("no statvfs");
    return "entries " + std::to_string(st.f_files) + ", free " + std::to_string(st.f_favail) + ", blocks free " +
           std::to_string(st.f_bavail) + ": " + WriteFailureCause(ENOSPC, disk / "save.sav");
  });
  if (run.code == 98) GTEST_SKIP() << "this machine cannot mount a small disk in a namespace of its own";
  ASSERT_EQ(run.code, 0) << run.report;
  EXPECT_EQ(run.report, "entries 1, free 0, blocks free 1: the disk has no room for more files");
}

// Empty folders go from the innermost up to the stop, never the stop
// itself nor a folder outside it; a folder that holds something, or one
// that is not there, ends it.
TEST(FoldersTest, EmptyFoldersAreRemovedUpToTheStop) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("tb-files-test-empty-" + std::to_string(::getpid()));
  const struct {
    const char* kept_file;  // nullptr: none
    const char* from;
    bool a, b, c, other;  // stop/a, stop/a/b, stop/a/b/c and other/a still there
  } cases[] = {{nullptr, "stop/a/b/c", false, false, false, true},
               {"stop/a/f", "stop/a/b/c", true, false, false, true},
               {"stop/a/b/c/f", "stop/a/b/c", true, true, true, true},
               {nullptr, "stop/a/b/c/missing", true, true, true, true},
               {nullptr, "stop", true, true, true, true},
               {nullptr, "other/a", true, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + (c.kept_file ? c.kept_file : ""));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "stop/a/b/c");
    std::filesystem::create_directories(base / "other/a");
    if (c.kept_file) std::ofstream(base / c.kept_file) << "x";
    RemoveEmptyFolders(base / c.from, base / "stop");
    EXPECT_TRUE(IsFolder(base / "stop"));
    EXPECT_EQ(IsFolder(base / "stop/a"), c.a);
    EXPECT_EQ(IsFolder(base / "stop/a/b"), c.b);
    EXPECT_EQ(IsFolder(base / "stop/a/b/c"), c.c);
    EXPECT_EQ(IsFolder(base / "other/a"), c.other);
  }
  std::filesystem::remove_all(base);
}

// Folders made for a shared installation take the write bits of the folder
// above them (and keep its set-group bit), whatever the umask; a folder
// that was there is left as it is. A file shared with the folder's users
// is readable by all and writable by those who may write the folder.
TEST(FoldersTest, SharedFoldersAndFilesFollowTheFolderAbove) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("tb-files-test-shared-folders-" + std::to_string(::getpid()));
  const struct {
    mode_t above, made, file;
  } cases[] = {{0777, 0777, 0666}, {0775, 0775, 0664}, {0755, 0755, 0644}, {02775, 02775, 0664}};
  const mode_t umask_before = ::umask(077);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.above);
    std::filesystem::remove_all(base);
    ASSERT_TRUE(std::filesystem::create_directories(base));
    ::chmod(base.c_str(), c.above);
    ASSERT_TRUE(CreateSharedFolders(base / "x" / "y"));
    struct stat st;
    for (const auto& folder : {base / "x", base / "x" / "y"}) {
      ASSERT_EQ(::stat(folder.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.made) << folder;
    }
    ASSERT_EQ(::stat(base.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.above) << "the folder that was there";
    std::ofstream(base / "x" / "f") << "x";
    ShareWithFolderUsers(base / "x" / "f");
    ASSERT_EQ(::stat((base / "x" / "f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.file);
  }
  ::umask(umask_before);
  std::filesystem::remove_all(base);
}

// A path to a folder is no file: it has no size, is not removed as a file,
// and maps as nothing; a missing file is removed already.
TEST(FoldersTest, AFolderIsNoFile) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("tb-files-test-no-file-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  ASSERT_TRUE(CreateFolders(base));
  std::ofstream(base / "f") << "abc";
  EXPECT_TRUE(IsFile(base / "f"));
  EXPECT_FALSE(IsFolder(base / "f"));
  EXPECT_EQ(FileSize(base / "f"), std::optional<uint64_t>(3));
  EXPECT_FALSE(IsFile(base));
  EXPECT_TRUE(IsFolder(base));
  EXPECT_EQ(FileSize(base), std::nullopt);
  EXPECT_EQ(FileSize(base / "missing"), std::nullopt);
  MappedFile mapped;
  EXPECT_EQ(mapped.Open(base), MappedFile::Status::CannotSize);
  EXPECT_EQ(mapped.Open(base / "missing"), MappedFile::Status::CannotOpen);
  EXPECT_FALSE(RemoveFile(base));
  EXPECT_TRUE(IsFolder(base));
  EXPECT_TRUE(RemoveFile(base / "missing"));
  errno = 0;
  EXPECT_FALSE(SyncFolder(base / "missing"));
  EXPECT_EQ(errno, ENOENT) << "a folder not there to flush says so";
  errno = 0;
  EXPECT_FALSE(SyncFile(base / "missing"));
  EXPECT_EQ(errno, ENOENT) << "a file not there to flush says so";
  EXPECT_TRUE(RemoveFile(base / "f"));
  EXPECT_FALSE(Exists(base / "f"));
  // A removal refused by the fault hook removes nothing and is told.
  std::ofstream(base / "kept") << "k";
  SetFaultHook([](FileOp op, const fs::path&) { return op == FileOp::Remove; });
  EXPECT_FALSE(RemoveFile(base / "kept"));
  EXPECT_TRUE(IsFile(base / "kept"));
  EXPECT_FALSE(RemoveTree(base));
  SetFaultHook({});
  EXPECT_TRUE(IsFolder(base));
  EXPECT_TRUE(RemoveTree(base));
  EXPECT_FALSE(Exists(base));
}

// A write of nothing moves nothing and so cannot fail, even where every
// write would; a read of a file shorter than asked answers what it holds.
// A replacing rename takes the place of the file there; one the system
// refuses (no such source) is told and leaves the target as it was.
TEST(RenameTest, AReplacingRenameTakesThePlaceOrIsToldItFailed) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("tb-files-test-rename-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  std::ofstream(base / "new") << "new";
  std::ofstream(base / "old") << "old";
  // The folder is flushed after the rename, so the rename survives a power cut.
  std::vector<fs::path> flushed;
  SetFaultHook([&flushed](FileOp op, const fs::path& path) {
    if (op == FileOp::Sync) flushed.push_back(path);
    return false;
  });
  EXPECT_TRUE(RenameReplace(base / "new", base / "old"));
  SetFaultHook({});
  EXPECT_EQ(flushed, std::vector<fs::path>{base});
  EXPECT_FALSE(std::filesystem::exists(base / "new"));
  auto text = [](const std::filesystem::path& p) {
    std::string s;
    std::ifstream(p) >> s;
    return s;
  };
  EXPECT_EQ(text(base / "old"), "new");
  errno = 0;
  EXPECT_FALSE(RenameReplace(base / "missing", base / "old"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(text(base / "old"), "new");
  std::filesystem::remove_all(base);
}

// A rename that keeps what is there moves a file to a free name and refuses
// a taken one, both kept; one the system refuses with the flag (a folder
// into itself, refused on every disk) is tried as a plain rename, which
// refuses it too, with the system's own cause.
TEST(RenameTest, AKeepingRenameRefusesATakenNameAndWhatTheSystemRefuses) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("tb-files-test-keep-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base / "folder");
  std::ofstream(base / "a") << "a";
  std::ofstream(base / "b") << "b";
  errno = 0;
  EXPECT_FALSE(RenameNoReplace(base / "a", base / "b"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(IsFile(base / "a"));
  EXPECT_EQ(FileSize(base / "b"), std::optional<uint64_t>(1));
  // Both folders are flushed after a move between them.
  std::vector<fs::path> flushed;
  SetFaultHook([&flushed](FileOp op, const fs::path& path) {
    if (op == FileOp::Sync) flushed.push_back(path);
    return false;
  });
  EXPECT_TRUE(RenameNoReplace(base / "a", base / "folder" / "a"));
  SetFaultHook({});
  EXPECT_EQ(flushed, (std::vector<fs::path>{base / "folder", base}));
  EXPECT_FALSE(Exists(base / "a"));
  EXPECT_TRUE(IsFile(base / "folder" / "a"));
  errno = 0;
  EXPECT_FALSE(RenameNoReplace(base / "folder", base / "folder" / "inner"));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(IsFolder(base / "folder"));
  EXPECT_FALSE(Exists(base / "folder" / "inner"));
  std::filesystem::remove_all(base);
}

TEST(OutFileTest, AnEmptyWriteCannotFailAndAShortReadAnswersWhatIsThere) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tb-files-test-empty-write-" + std::to_string(::getpid()));
  OutFile out;
  ASSERT_TRUE(out.Open(file));
  SetFaultHook([](FileOp op, const fs::path&) { return op == FileOp::Write; });
  EXPECT_TRUE(out.Write("", 0));
  errno = 0;
  EXPECT_FALSE(out.Write("ab", 2));
  EXPECT_EQ(errno, ENOSPC);
  SetFaultHook({});
  EXPECT_TRUE(out.Write("ab", 2));
  ASSERT_TRUE(out.Close());
  InFile in;
  ASSERT_TRUE(in.Open(file));
  char got[8] = {};
  EXPECT_EQ(in.Read(got, 1), 1);
  EXPECT_EQ(in.Read(got + 1, 8 - 1), 1);
  EXPECT_EQ(in.Read(got, 8), 0);
  EXPECT_EQ(std::string(got), "ab");
  std::filesystem::remove(file);
}

// A read the system refuses is a failure, not bytes: this process's own
// memory file refuses a read at address 0.
// A file system of one file, "f", whose server takes no byte of any write:
// each write answers 0, as a broken network or user-space disk may. Served
// on /dev/fuse from a thread of its own until the process ends.
bool serve_zero_writes(const fs::path& mount_point) {
  const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string options = "fd=" + std::to_string(fd) + ",rootmode=40755,user_id=0,group_id=0";
  if (::mount("tb-zero", mount_point.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) return false;
  std::thread([fd] {
    std::vector<char> buffer(1 << 20);
    for (;;) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) return;
      fuse_in_header in;
      std::memcpy(&in, buffer.data(), sizeof in);
      if (in.opcode == FUSE_FORGET || in.opcode == FUSE_BATCH_FORGET || in.opcode == FUSE_INTERRUPT) continue;
      std::vector<char> body;
      int error = 0;
      auto answer = [&body](const auto& out) {
        body.resize(sizeof out);
        std::memcpy(body.data(), &out, sizeof out);
      };
      fuse_attr attr{};
      attr.ino = in.nodeid;
      attr.mode = in.nodeid == FUSE_ROOT_ID ? (S_IFDIR | 0755) : (S_IFREG | 0644);
      attr.nlink = 1;
      const char* name = buffer.data() + sizeof(fuse_in_header);
      switch (in.opcode) {
        case FUSE_INIT: {
          fuse_init_out out{};
          out.major = FUSE_KERNEL_VERSION;
          out.minor = FUSE_KERNEL_MINOR_VERSION;
          out.max_write = 65536;
          answer(out);
          break;
        }
        case FUSE_LOOKUP:
          if (std::strcmp(name, "f") == 0) {
            fuse_entry_out out{};
            out.nodeid = 2;
            out.attr = attr;
            out.attr.ino = 2;
            out.attr.mode = S_IFREG | 0644;
            answer(out);
          } else {
            error = -ENOENT;
          }
          break;
        case FUSE_GETATTR:
        case FUSE_SETATTR: {
          fuse_attr_out out{};
          out.attr = attr;
          answer(out);
          break;
        }
        case FUSE_OPEN: {
          fuse_open_out out{};
          out.fh = 1;
          out.open_flags = FOPEN_DIRECT_IO;
          answer(out);
          break;
        }
        case FUSE_WRITE: {
          fuse_write_out out{};  // nothing taken
          answer(out);
          break;
        }
        case FUSE_FLUSH:
        case FUSE_RELEASE:
          break;
        default:
          error = -ENOSYS;
      }
      fuse_out_header out{};
      out.len = static_cast<uint32_t>(sizeof out + (error == 0 ? body.size() : 0));
      out.error = error;
      out.unique = in.unique;
      std::vector<char> reply(sizeof out);
      std::memcpy(reply.data(), &out, sizeof out);
      if (error == 0) reply.insert(reply.end(), body.begin(), body.end());
      if (::write(fd, reply.data(), reply.size()) < 0 && errno == ENODEV) return;
    }
  }).detach();
  return true;
}

// A write the disk answers with no byte taken fails as a full disk, not as
// a success nor with an error from before.
TEST(OutFileTest, AWriteTheDiskTakesNothingOfFailsAsAFullDisk) {
  const fs::path disk = std::filesystem::temp_directory_path() / ("tb-files-test-zero-writes-" + std::to_string(::getpid()));
  const test::ChildRun run = test::RunInChild([&] {
    std::error_code ec;
    std::filesystem::create_directories(disk, ec);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        !serve_zero_writes(disk))
      return std::string("no disk");
    OutFile out;
    if (!out.Open(disk / "f")) return "not opened: " + std::to_string(errno);
    errno = 0;
    const bool written = out.Write("abc", 3);
    const int error = errno;
    out.Close();
    return std::string(written ? "written" : "refused") + ", " + std::to_string(error);
  });
  std::filesystem::remove(disk);
  if (run.report == "no disk") GTEST_SKIP() << "this machine cannot serve a disk of its own";
  ASSERT_EQ(run.code, 0) << run.report;
  EXPECT_EQ(run.report, "refused, " + std::to_string(ENOSPC));
}

TEST(InFileTest, AReadTheSystemRefusesFails) {
  InFile in;
  ASSERT_TRUE(in.Open("/proc/self/mem"));
  char got[16];
  EXPECT_EQ(in.Read(got, sizeof got), -1);
}

// A file moved to another owner is that owner's alone: the one it left
// holds nothing and closes nothing when it goes.
TEST(OutFileTest, AMovedFileIsWrittenByItsNewOwnerAlone) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tb-files-test-moved-" + std::to_string(::getpid()));
  const auto open_count = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto open_before = open_count();
  OutFile kept;
  ASSERT_TRUE(kept.Open(file.string() + "-before"));  // closed when another file takes its place
  {
    OutFile first;
    ASSERT_TRUE(first.Open(file));
    OutFile second(std::move(first));
    EXPECT_FALSE(first.is_open());
    kept = std::move(second);
    EXPECT_FALSE(second.is_open());
  }
  EXPECT_EQ(open_count(), open_before + 1) << "the file it held before is closed";
  std::filesystem::remove(file.string() + "-before");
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

// A child made after the mapping reads the file's bytes in it as well: the
// advice given with a mapping is about reading ahead, not about who keeps it.
TEST(MappedFileTest, AChildMadeAfterTheMappingReadsItToo) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tb-files-test-mapped-child-" + std::to_string(::getpid()));
  for (size_t size : {size_t{1}, size_t{10}, size_t{5000}}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    {
      OutFile out;
      ASSERT_TRUE(out.Open(file));
      ASSERT_TRUE(out.Write(bytes.data(), bytes.size()));
      ASSERT_TRUE(out.Close());
    }
    MappedFile mapped;
    ASSERT_EQ(mapped.Open(file), MappedFile::Status::Ok);
    ASSERT_EQ(mapped.size(), size);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(std::memcmp(mapped.data(), bytes.data(), size) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << size << " bytes: " << status;
  }
  std::filesystem::remove(file);
}

// A file too big for the room the process may map is refused as such and
// leaves the mapping empty with its descriptor closed.
TEST(MappedFileTest, AFileTooBigToMapIsRefusedAndHoldsNothing) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tb-files-test-too-big-" + std::to_string(::getpid()));
  {
    OutFile out;
    ASSERT_TRUE(out.Open(file));
    ASSERT_TRUE(out.Close());
  }
  std::filesystem::resize_file(file, uint64_t{64} << 30);  // sparse: no room taken
  const test::ChildRun run = test::RunInChild([&]() -> std::string {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages <= 0) return "no size";
    struct rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return "no limit";
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{256} << 20);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return "limit not set";
    const int next = ::open("/dev/null", O_RDONLY);
    ::close(next);
    MappedFile mapped;
    if (mapped.Open(file) != MappedFile::Status::CannotMap) return "not refused";
    if (mapped.data() != nullptr || mapped.size() != 0) return "holds a mapping";
    const int after = ::open("/dev/null", O_RDONLY);
    ::close(after);
    return after == next ? "ok" : "the file was left open";
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.report, "ok");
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
  EXPECT_TRUE(SyncFolder(file.parent_path()));
  EXPECT_TRUE(zero.Free()) << "a folder flushed";
  {
    OutFile out;
    errno = EINTR;  // from before: an open that answered is not tried again
    ASSERT_TRUE(out.Open(file));
    EXPECT_TRUE(out.is_open());
    EXPECT_FALSE(zero.Free());
    ASSERT_TRUE(out.Open(file));  // again: the first descriptor is given back
    EXPECT_TRUE(out.Write("xyz", 3));
    EXPECT_TRUE(out.Sync());
    EXPECT_TRUE(out.Close());
    EXPECT_TRUE(zero.Free()) << "written";
    EXPECT_TRUE(SyncFile(file));
    EXPECT_TRUE(zero.Free()) << "a file flushed";
  }
  {
    InFile in;
    EXPECT_FALSE(in.Open(std::filesystem::temp_directory_path()));
    EXPECT_TRUE(zero.Free()) << "a folder refused";
    ASSERT_TRUE(in.Open(file));
    EXPECT_TRUE(in.is_open());
    EXPECT_FALSE(zero.Free());
    ASSERT_TRUE(in.Open(file));
    EXPECT_EQ(in.Size(), std::optional<uint64_t>(3));
    char got[4] = {};
    EXPECT_EQ(in.Read(got, 3), 3);
    EXPECT_STREQ(got, "xyz");
    in.Close();
    EXPECT_TRUE(zero.Free()) << "read";
  }
  {
    MappedFile mapped;
    EXPECT_EQ(mapped.Open(std::filesystem::temp_directory_path()), MappedFile::Status::CannotSize);
    EXPECT_TRUE(zero.Free()) << "a folder refused a mapping";
    ASSERT_EQ(mapped.Open(file), MappedFile::Status::Ok);
    EXPECT_FALSE(zero.Free());
    ASSERT_EQ(mapped.Open(file), MappedFile::Status::Ok);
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
