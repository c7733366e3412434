// A file's bytes replaced through its temporary: a failure at the last step,
// the close, still leaves the old bytes in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace
