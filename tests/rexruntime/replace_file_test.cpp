// A file's bytes replaced through its temporary: a failure at the last step,
// the close, still leaves the old bytes in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "rex/filesystem.h"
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
  const int saved = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(saved, 0);
  ::close(0);
  const bool replaced = fs::ReplaceFile(file, "new");
  const bool zero_open = ::fcntl(0, F_GETFD) != -1;
  ::dup2(saved, 0);
  ::close(saved);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(tb::test::ScratchFolder::Read(file), "new");
  EXPECT_FALSE(zero_open) << "descriptor 0 left open";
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
