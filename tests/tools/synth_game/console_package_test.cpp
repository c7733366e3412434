// The synthetic game's package writer against the launcher's own reader,
// header test and import.
#include "console_package.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "import/import.h"
#include "import/source.h"
#include "launcher/support/installation_fixture.h"
#include "package/package_reader.h"

namespace tb::synth {
namespace {

namespace fs = std::filesystem;
using launcher::PackageReader;

// The same size and seed give the same bytes, so a test can build the expected data again.
std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
  const std::string bytes = launcher::test::PatternBytes(size, seed);
  return {bytes.begin(), bytes.end()};
}

// The reader hands the data over in pieces, and returning true asks for the next. After a failure
// the result may hold only the first pieces, with the reason in error.
std::vector<uint8_t> extract(const PackageReader& reader, const std::string& path, std::string& error) {
  std::vector<uint8_t> out;
  const launcher::PackageEntry* entry = reader.Find(path);
  if (!entry) {
    error = "not found";
    return out;
  }
  reader.Extract(
      *entry,
      [&](const uint8_t* data, uint64_t length) {
        out.insert(out.end(), data, data + length);
        return true;
      },
      error);
  return out;
}

// default.xex has 170 * 4096 + 4097 = 700417 bytes, which is 171 full blocks and one byte in a
// 172nd, so its data must go on correctly past block 170.
TEST(SyntheticPackage, ReaderFindsEveryFileAsWritten) {
  // Sizes around a block, a file that runs past the first hash group (170
  // blocks) and enough entries for a second file-table block.
  std::vector<PackageItem> files = {
      {"default.xex", pattern(170 * 4096 + 4097, 1)},
      {"empty.dat", {}},
      {"one.dat", pattern(1, 2)},
      {"a/block.dat", pattern(4096, 3)},
      {"a/b/c/deep.dat", pattern(4097, 4)},
  };
  // With the five files above and four folders this makes 79 entries, while a 4096-byte table
  // block holds 64 of 64 bytes. Each file has its own size (100 to 169) and seed, so data taken
  // from a neighbour would not match.
  for (int i = 0; i < 70; ++i) files.push_back({"many/f" + std::to_string(i), pattern(100 + i, 10 + i)});
  std::string error;
  const auto bytes = BuildConsolePackage(files, {0x54425138}, error);
  ASSERT_FALSE(bytes.empty()) << error;

  PackageReader reader;
  ASSERT_TRUE(reader.OpenBytes(bytes.data(), bytes.size(), error)) << error;
  uint64_t total = 0;
  for (const auto& f : files) {
    error.clear();
    // A missing file and an empty one both extract to no bytes, so for empty.dat this comparison
    // alone proves little; the entry count below covers it.
    EXPECT_EQ(extract(reader, f.path, error), f.data) << f.path << ": " << error;
    total += f.data.size();
  }
  EXPECT_EQ(reader.TotalFileBytes(), total);
  // The files and the folders a, a/b, a/b/c and many, each once.
  EXPECT_EQ(reader.entries().size(), files.size() + 4);
  int folders = 0;
  for (const auto& e : reader.entries()) folders += e.isFolder;
  EXPECT_EQ(folders, 4);
}

// The least the reader opens is 48 KiB: a package of one empty file.
TEST(SyntheticPackage, SmallestPackageIsOneTheReaderOpens) {
  std::string error;
  const auto bytes = BuildConsolePackage({{"x", {}}}, {0x54425138}, error);
  // 0xC000 is 49152 bytes, or 12 blocks of 4096.
  ASSERT_EQ(bytes.size(), 0xC000u) << error;
  PackageReader reader;
  ASSERT_TRUE(reader.OpenBytes(bytes.data(), bytes.size(), error)) << error;
  // An assertion, because the next line uses the pointer.
  ASSERT_NE(reader.Find("x"), nullptr);
  EXPECT_EQ(reader.Find("x")->size, 0u);
}

// The limit holds for each name in a path, not for the whole path, so a name of exactly
// kPackageNameLimit passes and one more character is refused, at the top or in a folder.
TEST(SyntheticPackage, NamesAndTreesTheTableCannotHoldAreRefused) {
  const std::string longest(kPackageNameLimit, 'n');
  struct Case {
    std::vector<std::string> paths;
    bool written;
  } cases[] = {
      {{longest}, true},
      {{longest + "n"}, false},
      {{"dir/" + longest + "n"}, false},
      {{"a:b"}, false},
      {{"ends."}, false},
      {{"ends "}, false},
      {{"tab\there"}, false},
      {{"a", "a/b"}, false},  // a file and a folder of one name
      {{}, false},
  };
  for (const auto& c : cases) {
    std::vector<PackageItem> files;
    // Each file holds one byte, so a refusal can only come from the paths.
    for (const auto& p : c.paths) files.push_back({p, {1}});
    std::string error;
    const auto bytes = BuildConsolePackage(files, {0x54425138}, error);
    // Both signs must agree: a refusal returns no bytes and says why, and a success leaves the
    // error empty.
    EXPECT_EQ(!bytes.empty(), c.written) << testing::PrintToString(c.paths);
    EXPECT_EQ(error.empty(), c.written) << testing::PrintToString(c.paths);
  }
}

class SyntheticPackageImport : public launcher::test::InstallationTest {
 protected:
  // Writes the fixture's game files to a folder and packs them under the given header. Each call
  // writes the same game.pkg, so a test must finish with one package before it packs the next.
  fs::path Pack(const PackageHeader& header) {
    const fs::path folder = temp_ / "written";
    for (const auto& [path, data] : GameFiles()) launcher::test::WriteFile(folder / path, data);
    const fs::path package = temp_ / "downloads" / "game.pkg";
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
    // path.
    EXPECT_TRUE(WriteConsolePackage(folder, package, header, error)) << error;
    return package;
  }
};

// Each refused case differs from the accepted one in a single field, so it shows that the title
// and the content type are both checked.
TEST_F(SyntheticPackageImport, HeaderTestTakesOnlyThisGamesArcadeTitle) {
  struct Case {
    PackageHeader header;
    bool taken;
  } cases[] = {
      {{launcher::test::kTestTitleId, kArcadeContentType}, true},
      {{launcher::test::kTestTitleId + 1, kArcadeContentType}, false},
      {{launcher::test::kTestTitleId, 0x000B0000}, false},  // a title update
  };
  for (const auto& c : cases) {
    std::string error;
    uint64_t size = 0;
    EXPECT_EQ(launcher::CheckPackageFile(Pack(c.header), error, size), c.taken) << error;
  }
}

TEST_F(SyntheticPackageImport, ImportUnpacksEveryFile) {
  // Only the title is given; the content type keeps the header's default, which the import has to
  // accept.
  const fs::path package = Pack({launcher::test::kTestTitleId});
  std::atomic<bool> cancel{false};
  const launcher::ImportResult result =
      launcher::Import(paths_, launcher::Source{launcher::SourceKind::Package, package, 0}, {}, cancel, {});
  // Stops here on a failed import, so that its message is not buried under a mismatch for each
  // file.
  ASSERT_TRUE(result.ok) << result.message;
  for (const auto& [path, data] : GameFiles()) {
    if (path == "files/loc/english/title/default.str") continue;  // the menu patch rewrites it
    EXPECT_EQ(launcher::test::ReadFile(paths_.assets / path), data) << path;
  }
}

}  // namespace
}  // namespace tb::synth
