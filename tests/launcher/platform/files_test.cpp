#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace tb::launcher::platform
