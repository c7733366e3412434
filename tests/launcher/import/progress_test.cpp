#include "import/progress.h"

#include <gtest/gtest.h>

#include "import/menu_text.h"
#include "launcher/support/installation_fixture.h"
#include "platform/files.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;

TEST(ImportProgressTexts, FormatMegabytes) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 MB"},           {524287, "0 MB"},          {524288, "1 MB"},
      {1572864, "2 MB"},     {999ull << 20, "999 MB"},  {1000ull << 20, "1,000 MB"},
      {1293942784, "1,234 MB"}, {1000000ull << 20, "1,000,000 MB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatMegabytes(bytes), text) << bytes;
  EXPECT_EQ(ProgressDetail(3, 120, 10ull << 20, 1024ull << 20), "3 of 120 files  \u00B7  10 MB of 1,024 MB");
}

TEST(ImportProgressCounter, ReportsEvery4MiBAndTheLastChunk) {
  std::vector<int> percents;
  std::string last_detail;
  ImportProgressFn fn = [&](int p, const std::string& stage, const std::string& detail) {
    EXPECT_EQ(stage, "IMPORTING YOUR GAME DATA");
    percents.push_back(p);
    last_detail = detail;
  };
  ImportProgress counter(10ull << 20, 3, fn);
  for (int i = 0; i < 10; ++i) {
    counter.Add(1 << 20);  // reports at 4 and 8 MiB
    if (i == 3) {
      EXPECT_EQ(last_detail, "0 of 3 files  \u00B7  4 MB of 10 MB");
    }
    if (i == 4) counter.FileDone();
  }
  EXPECT_EQ(percents, (std::vector<int>{37, 69}));
  EXPECT_EQ(last_detail, "1 of 3 files  \u00B7  8 MB of 10 MB");
  // The last report waits until the file its bytes end is counted, and for
  // the empty files after it: it names every file as done.
  counter.FileDone();
  EXPECT_EQ(percents, (std::vector<int>{37, 69}));
  counter.FileDone();
  EXPECT_EQ(percents, (std::vector<int>{37, 69, 85}));
  EXPECT_EQ(last_detail, "3 of 3 files  \u00B7  10 MB of 10 MB");

  // A report comes at 4 MiB past the last one, not a byte before.
  percents.clear();
  ImportProgress edge(16ull << 20, 2, fn);
  edge.Add((4ull << 20) - 1);
  EXPECT_TRUE(percents.empty());
  edge.Add(1);
  EXPECT_EQ(percents, (std::vector<int>{25}));

  percents.clear();
  ImportProgress empty(0, 0, fn);
  empty.Add(0);
  EXPECT_EQ(percents, (std::vector<int>{85}));
  ImportProgress silent(0, 0, ImportProgressFn{});
  silent.Add(0);  // no function: nothing happens
}

class HashTest : public test::InstallationTest {};

TEST_F(HashTest, Sha256FileAndReadErrors) {
  EXPECT_EQ(Sha256File(temp_ / "missing"), "");
  test::WriteFile(temp_ / "empty", "");
  EXPECT_EQ(Sha256File(temp_ / "empty"), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
  std::string big = test::PatternBytes(3 * 1048576 + 5, 1);
  test::WriteFile(temp_ / "big", big);
  EXPECT_EQ(Sha256File(temp_ / "big"), test::Sha256Hex(big));
  // A read error midway is no digest, never a digest of the part read.
  int reads = 0;
  platform::SetFaultHook([&](platform::FileOp op, const fs::path&) { return op == platform::FileOp::Read && ++reads == 2; });
  EXPECT_EQ(Sha256File(temp_ / "big"), "");
}

class MenuTextTest : public test::InstallationTest {
 protected:
  fs::path File() { return temp_ / "data" / kDefaultStrPath; }
  std::string Utf16(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) out += std::string(1, '\0') + *c;
    return out + std::string(2, '\0');
  }
};

TEST_F(MenuTextTest, PatchesTheExpectedBuildOnce) {
  test::WriteFile(File(), test::ExpectedDefaultStr());
  EXPECT_EQ(PatchMenuText(temp_ / "data"), "menu text: patched 7 strings");
  std::string file = test::ReadFile(File());
  EXPECT_EQ(file.size(), test::ExpectedDefaultStr().size());
  EXPECT_EQ(file.substr(10894, 60), Utf16("JOIN LAN OR VIRTUAL LAN GAME:"));
  EXPECT_EQ(file.substr(2334 + 2, 4), std::string("\0\0\x0F\x08", 4));  // 3,848
  EXPECT_EQ(file.substr(2694 + 2, 4), std::string("\0\0\x12\x7E", 4));  // 4,734: the empty string
  EXPECT_EQ(file.substr(12666, 2), std::string(2, '\0'));
  EXPECT_EQ(file.substr(10618, 28), Utf16("PC SETTINGS\n") + std::string(2, '\0'));
  // A shorter text leaves zeros, not the old text's tail, up to the next string.
  EXPECT_EQ(file.substr(10714, 36), Utf16("EXIT GAME\n") + std::string(14, '\0'));
  EXPECT_EQ(file.substr(12628, 44), Utf16("LAN or Virtual LAN") + Utf16("") + std::string(4, '\0'));
  EXPECT_EQ(PatchMenuText(temp_ / "data"), "menu text: already patched");
  EXPECT_EQ(test::ReadFile(File()), file);
}

TEST_F(MenuTextTest, OtherBuildsAndShortFilesStayUnchanged) {
  EXPECT_EQ(PatchMenuText(temp_ / "data"), "menu text: default.str not found");
  std::string other = test::ExpectedDefaultStr();
  other[19510 + 1] = 'v';  // "view your achievements"
  test::WriteFile(File(), other);
  EXPECT_EQ(PatchMenuText(temp_ / "data"), "menu text: not the expected build, left unchanged");
  EXPECT_EQ(test::ReadFile(File()), other);
  test::WriteFile(File(), test::ExpectedDefaultStr().substr(0, 19000));
  EXPECT_EQ(PatchMenuText(temp_ / "data"), "menu text: not the expected build, left unchanged");

  test::WriteFile(File(), test::ExpectedDefaultStr());
  platform::SetFaultHook([](platform::FileOp op, const fs::path&) { return op == platform::FileOp::Rename; });
  EXPECT_EQ(PatchMenuText(temp_ / "data"), "menu text: could not write default.str");
  EXPECT_EQ(test::ReadFile(File()), test::ExpectedDefaultStr());
}

TEST_F(MenuTextTest, TheFileEndAndEveryByteOfAnIndexRecordDecide) {
  // The last string of the pool may end the file; a byte less is another build.
  const std::string expected = test::ExpectedDefaultStr();
  test::WriteFile(File(), expected.substr(0, 19556));
  EXPECT_EQ(PatchMenuText(temp_ / "data"), "menu text: patched 7 strings");
  test::WriteFile(File(), expected.substr(0, 19555));
  EXPECT_EQ(PatchMenuText(temp_ / "data"), "menu text: not the expected build, left unchanged");

  // Each of the four bytes of a string's index record counts, the zero high ones too.
  for (size_t k = 0; k < 4; ++k) {
    std::string other = expected;
    other[2274 + 2 + k] = static_cast<char>(other[2274 + 2 + k] ^ 0x40);
    test::WriteFile(File(), other);
    EXPECT_EQ(PatchMenuText(temp_ / "data"), "menu text: not the expected build, left unchanged") << k;
    EXPECT_EQ(test::ReadFile(File()), other) << k;
  }
}

}  // namespace
}  // namespace tb::launcher
