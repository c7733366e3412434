#include <gtest/gtest.h>

#include <filesystem>

#include "consolelib/file_io.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"

namespace {

using namespace tb::test;
namespace fs = std::filesystem;

class FileIoTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    data_.Write("game/Data/Level1.pkg", "0123456789");
    outside_.Write("secret.txt", "secret");
    fs::create_symlink(outside_ / "secret.txt", data_ / "game/out.lnk");
    fs::create_symlink(data_ / "game/Data/Level1.pkg", data_ / "game/in.lnk");
    tb::fileio::SetGameDataRoot(data_ / "game");
  }
  void TearDown() override {
    tb::fileio::SetGameDataRoot({});
    GuestBench::TearDown();
  }
  ScratchFolder data_, outside_;
};

TEST_F(FileIoTest, GuestPathsMapBelowTheRootOnly) {
  struct Case {
    const char* path;
    bool found;
  };
  const Case cases[] = {
      {"game:\\Data\\Level1.pkg", true},
      {"d:\\Data\\Level1.pkg", true},
      {"Data\\Level1.pkg", true},
      {"game:\\data\\LEVEL1.PKG", true},  // the console's names ignore case
      {"game:\\Data/./Level1.pkg", true},
      {"game:\\in.lnk", true},
      {"game:\\Data\\..\\Data\\Level1.pkg", false},
      {"..\\secret.txt", false},
      {"game:\\..\\..\\secret.txt", false},
      {"game:\\\\Data\\Level1.pkg", false},
      {"c:\\Data\\Level1.pkg", false},
      {"game:\\Data\\c:Level1.pkg", false},
      {"game:\\out.lnk", false},
      {"game:\\Data\\", false},
      {"game:\\", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tb::fileio::MapGuestPath(c.path).has_value(), c.found) << c.path;
  tb::fileio::SetGameDataRoot({});
  EXPECT_FALSE(tb::fileio::MapGuestPath("game:\\Data\\Level1.pkg"));
}

TEST_F(FileIoTest, OpenReadClose) {
  WriteString(0x30000000, "game:\\Data\\Level1.pkg");
  uint32_t h = Call(tb::slots::SystemFileOpen, {0x30000000, tb::fileio::kGenericRead, 1, 0, 3, 0, 0}).u32();
  ASSERT_NE(h, tb::fileio::kInvalidHandle);
  // A positioned read past the middle comes back short, and succeeds.
  uint32_t overlapped = 0x30000100;
  rex::FillBytes(base(), overlapped, 0, tb::fileio::kOverlappedSize);
  WriteU32(overlapped + tb::fileio::kOverlappedOffset, 6);
  EXPECT_EQ(Call(tb::slots::SystemFileRead, {h, 0x30001000, 16, 0x30000200, overlapped}).u32(), 1u);
  EXPECT_EQ(ReadU32(0x30000200), 4u);
  EXPECT_EQ(ReadString(0x30001000).substr(0, 4), "6789");
  EXPECT_EQ(Call(tb::slots::SystemHandleClose, {h}).u32(), 1u);
  EXPECT_EQ(Call(tb::slots::SystemHandleClose, {h}).u32(), 0u) << "closed twice";
  EXPECT_EQ(Call(tb::slots::SystemFileRead, {h, 0x30001000, 4, 0x30000200, 0}).u32(), 0u);

  WriteString(0x30000000, "game:\\out.lnk");
  EXPECT_EQ(Call(tb::slots::SystemFileOpen, {0x30000000, tb::fileio::kGenericRead, 1, 0, 3, 0, 0}).u32(),
            tb::fileio::kInvalidHandle);
  WriteString(0x30000000, "game:\\Data\\Level1.pkg");
  EXPECT_EQ(Call(tb::slots::SystemFileOpen, {0x30000000, tb::fileio::kGenericRead, 1, 0, 2, 0, 0}).u32(),
            tb::fileio::kInvalidHandle)
      << "only existing files are opened";
  EXPECT_EQ(tb::fileio::OpenHandleCount(), 0u);
}

}  // namespace
