#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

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

}  // namespace
}  // namespace tb::launcher::platform
