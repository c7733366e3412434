#include "package/package_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "launcher/support/console_package_writer.h"

namespace tb::launcher {
namespace {

using test::ConsolePackageWriter;
using test::PackageLayout;
using test::PatternBytes;

bool OpenBytes(PackageReader& reader, const std::string& bytes, std::string& error) {
  return reader.OpenBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}

std::string ExtractAll(const PackageReader& reader, const PackageEntry& entry, std::string& error,
                       std::vector<uint64_t>* chunks = nullptr) {
  std::string out;
  bool ok = reader.Extract(
      entry,
      [&](const uint8_t* data, uint64_t length) {
        out.append(reinterpret_cast<const char*>(data), length);
        if (chunks) chunks->push_back(length);
        return true;
      },
      error);
  return ok ? out : "<failed>";
}

TEST(PackageBlocks, PositionsOfDataAndHashBlocks) {
  struct Case {
    uint32_t block, shift;
    uint64_t position, hash;
  } cases[] = {
      {0, 0, 1, 0},         {0, 1, 2, 0},         {169, 0, 170, 0},     {170, 0, 173, 172},
      {170, 1, 176, 174},   {339, 0, 342, 172},   {340, 0, 344, 343},   {340, 1, 348, 346},
      {28899, 0, 29070, 28900}, {28900, 0, 29074, 29073}, {28900, 1, 29248, 29246},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "block " << c.block << " shift " << c.shift);
    EXPECT_EQ(PackageReader::BlockPosition(c.block, c.shift), c.position);
    if (c.hash != 0 || c.block < 170) {
      EXPECT_EQ(PackageReader::HashBlockPosition(c.block, c.shift), c.hash);
    }
  }
}

class PackageRoundTrip : public testing::TestWithParam<uint32_t> {};

TEST_P(PackageRoundTrip, ListsFindsAndExtractsEveryFile) {
  PackageLayout layout;
  layout.shift = GetParam();
  ConsolePackageWriter writer(layout);
  // 200 blocks: the file crosses from the first hash group into the second.
  const std::string big = PatternBytes(200 * 4096 + 17, 1);
  const std::string chained_big = PatternBytes(180 * 4096 - 5, 2);
  writer.AddPath("default.xex", big);
  writer.AddPath("files/media/movie.bik", chained_big, /*chained=*/true);
  writer.AddPath("files/loc/english/title/default.str", PatternBytes(4097, 3), true);
  writer.AddPath("files/loc/page.bin", PatternBytes(4096, 4));
  writer.AddPath("files/loc/short.bin", PatternBytes(4095, 6));
  writer.AddPath("empty.bin", "");
  writer.AddFolder("emptyfolder");
  const std::string bytes = writer.Build();

  PackageReader reader;
  std::string error;
  ASSERT_TRUE(OpenBytes(reader, bytes, error)) << error;
  EXPECT_EQ(reader.tableShift(), layout.shift);
  std::vector<std::string> paths;
  for (const auto& e : reader.entries()) paths.push_back(e.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"default.xex", "files", "files/media", "files/media/movie.bik",
                                             "files/loc", "files/loc/english", "files/loc/english/title",
                                             "files/loc/english/title/default.str", "files/loc/page.bin",
                                             "files/loc/short.bin", "empty.bin", "emptyfolder"}));
  EXPECT_EQ(reader.TotalFileBytes(), big.size() + chained_big.size() + 4097 + 4096 + 4095);

  const PackageEntry* xex = reader.Find("DEFAULT.XEX");
  ASSERT_NE(xex, nullptr);
  EXPECT_EQ(ExtractAll(reader, *xex, error), big);
  const PackageEntry* movie = reader.Find("files\\MEDIA\\movie.bik");
  ASSERT_NE(movie, nullptr);
  EXPECT_FALSE(movie->blocksConsecutive);
  EXPECT_EQ(ExtractAll(reader, *movie, error), chained_big) << error;

  std::vector<uint64_t> chunks;
  const PackageEntry* str = reader.Find("files/loc/english/title/default.str");
  ASSERT_NE(str, nullptr);
  EXPECT_EQ(ExtractAll(reader, *str, error, &chunks), PatternBytes(4097, 3));
  EXPECT_EQ(chunks, (std::vector<uint64_t>{4096, 1}));
  chunks.clear();
  EXPECT_EQ(ExtractAll(reader, *reader.Find("files/loc/page.bin"), error, &chunks), PatternBytes(4096, 4));
  EXPECT_EQ(chunks.size(), 1u);
  chunks.clear();
  EXPECT_EQ(ExtractAll(reader, *reader.Find("files/loc/short.bin"), error, &chunks), PatternBytes(4095, 6));
  EXPECT_EQ(chunks, (std::vector<uint64_t>{4095}));
  chunks.clear();
  EXPECT_EQ(ExtractAll(reader, *reader.Find("empty.bin"), error, &chunks), "");
  EXPECT_TRUE(chunks.empty());
  EXPECT_EQ(reader.Find("files/loc"), nullptr) << "folders are never found";
  EXPECT_EQ(reader.Find("missing"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothHashLayouts, PackageRoundTrip, testing::Values(0u, 1u));

// Paths are found without regard to the case of A to Z, and of those only:
// '@' and '[' beside them are not the '`' and '{' beside a and z.
TEST(PackageReader, FindFoldsTheCaseOfTheLettersAlone) {
  ConsolePackageWriter writer{PackageLayout{}};
  writer.AddPath("Zap@[.bin", "x");
  const std::string bytes = writer.Build();
  PackageReader reader;
  std::string error;
  ASSERT_TRUE(OpenBytes(reader, bytes, error)) << error;
  EXPECT_NE(reader.Find("zAP@[.BIN"), nullptr);
  EXPECT_NE(reader.Find("ZAP@[.bin"), nullptr);
  EXPECT_EQ(reader.Find("zap`[.bin"), nullptr);
  EXPECT_EQ(reader.Find("zap@{.bin"), nullptr);
  // Every character counts, the first too.
  EXPECT_EQ(reader.Find("Yap@[.bin"), nullptr);
}

// A closed reader holds no bytes: an entry kept from before reads as a
// package that ends early, never from the memory that was let go.
TEST(PackageReader, AClosedReaderExtractsNothing) {
  ConsolePackageWriter writer{PackageLayout{}};
  writer.AddPath("a.bin", PatternBytes(5000, 7));
  const std::string bytes = writer.Build();
  PackageReader reader;
  std::string error;
  ASSERT_TRUE(OpenBytes(reader, bytes, error)) << error;
  const PackageEntry kept = *reader.Find("a.bin");
  EXPECT_EQ(ExtractAll(reader, kept, error), PatternBytes(5000, 7));
  reader.Close();
  EXPECT_TRUE(reader.entries().empty());
  error.clear();
  EXPECT_EQ(ExtractAll(reader, kept, error), "<failed>");
  EXPECT_FALSE(error.empty());
}

TEST(PackageReader, FileTableSpanningChainedBlocks) {
  ConsolePackageWriter writer;
  for (int i = 0; i < 150; ++i) writer.AddFile("f" + std::to_string(i), PatternBytes(10, i));
  std::string bytes = writer.Build();
  PackageReader reader;
  std::string error;
  ASSERT_TRUE(OpenBytes(reader, bytes, error)) << error;
  ASSERT_EQ(reader.entries().size(), 150u);
  EXPECT_EQ(ExtractAll(reader, *reader.Find("f149"), error), PatternBytes(10, 149));
}

// A table block that the package's end cuts short gives only the entries
// that end inside it, even where the caller's memory runs on past the end.
TEST(PackageReader, TableEntriesPastTheEndAreNotRead) {
  // The second table block lies past the least size a package may have.
  ConsolePackageWriter writer;
  for (int i = 0; i < 70; ++i) writer.AddFile("f" + std::to_string(i), "x");
  const std::string bytes = writer.Build();
  PackageReader reader;
  std::string error;
  for (uint64_t cut : {uint64_t{64}, uint64_t{127}}) {
    SCOPED_TRACE(cut);
    const uint64_t size = writer.EntryOffset(65) + cut;
    ASSERT_GE(bytes.size(), size + 64);
    ASSERT_TRUE(reader.OpenBytes(reinterpret_cast<const uint8_t*>(bytes.data()), size, error)) << error;
    EXPECT_NE(reader.Find("f65"), nullptr);
    EXPECT_EQ(reader.Find("f66"), nullptr);
    EXPECT_EQ(reader.entries().size(), 66u);
  }
}

// The table's chain may pass through blocks whose data lies past the end:
// nothing is read from them, but their link is followed when its hash entry
// ends inside the package, and is not when it ends a byte past it.
TEST(PackageReader, TableChainThroughABlockPastTheEnd) {
  ConsolePackageWriter writer;
  for (int i = 0; i < 70; ++i) writer.AddFile("f" + std::to_string(i), "x");
  std::string bytes = writer.Build();
  // Block 170's hash entry lies in the second hash table, past all data.
  const uint64_t link_end = writer.HashEntryOffset(170) + 24;
  const size_t built = bytes.size();
  bytes.resize(link_end + 64);
  for (size_t i = built; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x5A + i);
  writer.SetNextBlock(bytes, 0, 170);
  writer.SetNextBlock(bytes, 170, 1);
  bytes[0x37C] = 3;
  PackageReader reader;
  std::string error;
  for (uint64_t size : {link_end, link_end - 1}) {
    SCOPED_TRACE(size - link_end);
    ASSERT_TRUE(reader.OpenBytes(reinterpret_cast<const uint8_t*>(bytes.data()), size, error)) << error;
    EXPECT_EQ(reader.entries().size(), size == link_end ? 70u : 64u);
  }

  // Blocks past the end take no mark, so a chain that keeps coming back to
  // one only runs out its count.
  ConsolePackageWriter small;
  small.AddFile("lonely", "x");
  bytes = small.Build();
  ASSERT_LT(bytes.size(), 64u * 4096);
  small.SetNextBlock(bytes, 0, 100);
  small.SetNextBlock(bytes, 100, 100);
  bytes[0x37C] = 3;
  ASSERT_TRUE(OpenBytes(reader, bytes, error)) << error;
  EXPECT_EQ(reader.entries().size(), 1u);
}

// The file table is where the header's first-block field says, not at
// block 0 where the writer puts it.
TEST(PackageReader, TheFileTableIsReadFromTheBlockTheHeaderNames) {
  ConsolePackageWriter writer;
  writer.AddFile("a.bin", "hello");
  std::string bytes = writer.Build();
  constexpr uint32_t kMoved = 300;  // three bytes that differ: 2C 01 00
  const uint64_t from = writer.BlockOffset(0), to = writer.BlockOffset(kMoved);
  bytes.resize(std::max<uint64_t>(bytes.size(), to + 4096), '\0');
  std::memcpy(bytes.data() + to, bytes.data() + from, 4096);
  std::memset(bytes.data() + from, 0, 4096);
  bytes[0x37E] = static_cast<char>(kMoved & 0xFF), bytes[0x37F] = static_cast<char>(kMoved >> 8), bytes[0x380] = 0;
  PackageReader reader;
  std::string error;
  ASSERT_TRUE(OpenBytes(reader, bytes, error)) << error;
  ASSERT_NE(reader.Find("a.bin"), nullptr);
  EXPECT_EQ(ExtractAll(reader, *reader.Find("a.bin"), error), "hello");
}

// A package's kind is its first four bytes alone: what a signed header holds
// after them does not matter, a fourth byte of another kind does.
TEST(PackageReader, TheKindIsTheFirstFourBytesAlone) {
  for (const char* magic : {"CON ", "LIVE", "PIRS"}) {
    SCOPED_TRACE(magic);
    PackageLayout layout;
    layout.magic = magic;
    ConsolePackageWriter writer(layout);
    writer.AddFile("a.bin", "hello");
    std::string bytes = writer.Build();
    std::memset(bytes.data() + 4, 0xFF, 4);
    PackageReader reader;
    std::string error;
    EXPECT_TRUE(OpenBytes(reader, bytes, error)) << error;
    bytes[3] = 'X';
    EXPECT_FALSE(OpenBytes(reader, bytes, error));
    EXPECT_EQ(error, "This is not an Xbox 360 package.");
  }
}

// A path of 1,024 characters is unpacked; one of 1,025 refuses the package.
TEST(PackageReader, PathsUpToTheLongestLengthAreKept) {
  for (size_t extra : {0u, 1u}) {
    SCOPED_TRACE(extra);
    ConsolePackageWriter writer;
    std::string path;
    int parent = -1;
    // 24 names of 40 characters, one of 20 and the file's of 19 + extra,
    // with 25 separators.
    for (int i = 0; i < 25; ++i) {
      const std::string name(i < 24 ? 40 : 20, static_cast<char>('a' + i));
      parent = writer.AddFolder(name, parent);
      path += name + "/";
    }
    const std::string file(19 + extra, 'z');
    writer.AddFile(file, "x", parent);
    path += file;
    ASSERT_EQ(path.size(), 1024 + extra);
    PackageReader reader;
    std::string error;
    const bool opened = OpenBytes(reader, writer.Build(), error);
    if (extra == 0) {
      ASSERT_TRUE(opened) << error;
      EXPECT_NE(reader.Find(path), nullptr);
    } else {
      EXPECT_FALSE(opened);
      EXPECT_EQ(error, "The package's folder table is damaged.");
    }
  }
}

TEST(PackageReader, FromFileAndReopen) {
  const auto dir = std::filesystem::path(testing::TempDir()) / "pkg_reader_file";
  std::filesystem::create_directories(dir);
  ConsolePackageWriter writer;
  writer.AddFile("a.bin", "hello");
  test::WriteFile(dir / "p.pkg", writer.Build());
  PackageReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(dir / "p.pkg", error)) << error;
  ASSERT_TRUE(reader.Open(dir / "p.pkg", error)) << "a reader can be reopened";
  EXPECT_EQ(ExtractAll(reader, *reader.Find("a.bin"), error), "hello");
  // A closed reader lets go of the file, not only of its entries.
  const auto package = std::filesystem::canonical(dir / "p.pkg");
  auto holds = [](const std::filesystem::path& file) {
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (std::filesystem::read_symlink(fd.path(), ec) == file) return true;
    }
    return false;
  };
  EXPECT_TRUE(holds(package));
  reader.Close();
  EXPECT_FALSE(holds(package));
  // A file that cannot be opened leaves no entries of the package open before.
  ASSERT_TRUE(reader.Open(package, error)) << error;
  EXPECT_FALSE(reader.Open(dir / "missing.pkg", error));
  EXPECT_EQ(error, "The package could not be opened. Check that it is not in use and that you can read it.");
  EXPECT_TRUE(reader.entries().empty());
  EXPECT_EQ(reader.Find("a.bin"), nullptr);
  // A file refused after it was opened is let go as well.
  struct Refused {
    std::string bytes;
    const char* error;
  } refused[] = {
      {std::string(0xC000 - 1, 'C'), "This file is too small to be an Xbox 360 package."},
      {std::string(0xC000, 'X'), "This is not an Xbox 360 package."},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.error);
    ASSERT_TRUE(reader.Open(package, error)) << error;
    test::WriteFile(dir / "bad.pkg", r.bytes);
    EXPECT_FALSE(reader.Open(dir / "bad.pkg", error));
    EXPECT_EQ(error, r.error);
    EXPECT_TRUE(reader.entries().empty());
    EXPECT_FALSE(holds(package));
    EXPECT_FALSE(holds(std::filesystem::canonical(dir / "bad.pkg"))) << "the refused file is held";
  }
  // A folder has no size to read: refused as a file too small. A file the
  // system will not map (a kernel attribute file) says it could not be read.
  test::WriteFile(dir / "small.pkg", "x");
  EXPECT_FALSE(reader.Open(dir / "small.pkg", error));
  const std::string too_small = error;
  EXPECT_FALSE(reader.Open(dir, error));
  EXPECT_EQ(error, too_small);
  EXPECT_TRUE(reader.entries().empty());
  const std::filesystem::path unmappable = "/sys/kernel/profiling";
  if (std::filesystem::is_regular_file(unmappable)) {
    EXPECT_FALSE(reader.Open(unmappable, error));
    EXPECT_EQ(error, "The package could not be read (not enough memory to map it).");
    EXPECT_FALSE(holds(unmappable));
  }
}

TEST(PackageReader, NamesOutsidePrintableAreSkippedAndTakeNoPosition) {
  ConsolePackageWriter writer;
  int bad = writer.AddFile("x", "skip");
  int folder = writer.AddFolder("dir");
  writer.AddFile("inner", "data", folder);
  std::string bytes = writer.Build();
  bytes[writer.EntryOffset(bad)] = 0x7F;
  // The folder moves up to position 0, so the child's parent index must say 0.
  bytes[writer.EntryOffset(2) + 0x33] = 0;
  PackageReader reader;
  std::string error;
  ASSERT_TRUE(OpenBytes(reader, bytes, error)) << error;
  ASSERT_EQ(reader.entries().size(), 2u);
  EXPECT_EQ(reader.entries()[1].path, "dir/inner");
}

TEST(PackageReader, PrintableNamesRunFromSpaceToTilde) {
  struct Case {
    char byte;
    bool kept;
  };
  for (const Case& c : {Case{0x1F, false}, Case{0x20, true}, Case{0x7E, true}, Case{0x7F, false}}) {
    SCOPED_TRACE(int(c.byte));
    ConsolePackageWriter writer;
    writer.AddFile("keep", "data");
    writer.AddFile(std::string("a") + c.byte + "b", "data");
    PackageReader reader;
    std::string error;
    ASSERT_TRUE(OpenBytes(reader, writer.Build(), error)) << error;
    EXPECT_EQ(reader.entries().size(), c.kept ? 2u : 1u);
  }
}

// Parent 0x7FFF is an entry like any other: only 0xFFFF marks the root.
TEST(PackageReader, ParentsPastHalfTheIndexRangeAreEntries) {
  ConsolePackageWriter writer;
  int last = -1;
  for (int i = 0; i <= 0x7FFF; ++i) last = writer.AddFolder("d" + std::to_string(i));
  ASSERT_EQ(last, 0x7FFF);
  writer.AddFile("x", "y", last);
  std::string error;
  PackageReader reader;
  ASSERT_TRUE(OpenBytes(reader, writer.Build(), error)) << error;
  ASSERT_EQ(reader.entries().size(), 0x8001u);
  EXPECT_EQ(reader.entries().back().path, "d32767/x");
  EXPECT_EQ(reader.entries()[0x7FFF].path, "d32767");
  EXPECT_EQ(reader.entries().back().parentIndex, 0x7FFF);
  EXPECT_EQ(reader.entries()[0x7FFF].parentIndex, -1) << "the root";
}

TEST(PackageReader, ParentOutOfRangeGivesTheBareName) {
  ConsolePackageWriter writer;
  writer.AddFile("lonely", "x", 40);
  std::string error;
  PackageReader reader;
  std::string bytes = writer.Build();
  ASSERT_TRUE(OpenBytes(reader, bytes, error));
  EXPECT_EQ(reader.entries()[0].path, "lonely");

  // The first index past the table is out of range too, also where a longer
  // table read before had a folder there.
  ConsolePackageWriter three;
  for (const char* name : {"a", "b", "old"}) three.AddFolder(name);
  bytes = three.Build();
  ASSERT_TRUE(OpenBytes(reader, bytes, error));
  ConsolePackageWriter two;
  two.AddFolder("dir");
  two.AddFile("loose", "x", 2);
  bytes = two.Build();
  ASSERT_TRUE(OpenBytes(reader, bytes, error));
  ASSERT_EQ(reader.entries().size(), 2u);
  EXPECT_EQ(reader.entries()[1].path, "loose");
}

// A file whose last block ends at the package's last byte is whole; a
// byte less and its read ends early rather than past the package.
TEST(PackageReader, AFileMayEndAtThePackagesLastByteButNotPastIt) {
  ConsolePackageWriter writer;
  const std::string data = PatternBytes(4096 + 100, 3);
  writer.AddFile("victim", data);
  const std::string bytes = writer.Build();
  const uint64_t end = writer.BlockOffset(writer.FirstBlockOf(0) + 1) + 100;
  ASSERT_LE(end, bytes.size());
  for (const uint64_t size : {end, end - 1}) {
    SCOPED_TRACE(size);
    std::string cut = bytes;
    cut.resize(size);
    PackageReader reader;
    std::string error;
    ASSERT_TRUE(OpenBytes(reader, cut, error)) << error;
    const PackageEntry* victim = reader.Find("victim");
    ASSERT_NE(victim, nullptr);
    if (size == end) {
      EXPECT_EQ(ExtractAll(reader, *victim, error), data);
    } else {
      EXPECT_EQ(ExtractAll(reader, *victim, error), "<failed>");
      EXPECT_EQ(error, "The package ends early. It may be incomplete or damaged.");
    }
  }
}

struct BrokenCase {
  const char* what;
  std::function<void(ConsolePackageWriter&, std::string&)> damage;
  const char* openError;     // nullptr: Open succeeds
  const char* extractError;  // of the file "victim"
  int chunks = -1;           // handed to the sink before the error; -1: not checked
};

class BrokenPackage : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPackage, GivesItsTextAndNeverCrashes) {
  const BrokenCase& c = GetParam();
  ConsolePackageWriter writer;
  int folder = writer.AddFolder("folder");
  writer.AddFile("victim", PatternBytes(5 * 4096, 9), folder, /*chained=*/true);
  writer.AddFile("other", "x", folder);
  std::string bytes = writer.Build();
  c.damage(writer, bytes);
  PackageReader reader;
  std::string error;
  bool opened = OpenBytes(reader, bytes, error);
  if (c.openError) {
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, c.openError);
    EXPECT_TRUE(reader.entries().empty());
    return;
  }
  ASSERT_TRUE(opened) << error;
  const PackageEntry* victim = reader.Find("folder/victim");
  ASSERT_NE(victim, nullptr);
  std::vector<uint64_t> chunks;
  EXPECT_EQ(ExtractAll(reader, *victim, error, &chunks), "<failed>");
  EXPECT_EQ(error, c.extractError);
  if (c.chunks >= 0) {
    EXPECT_EQ(chunks.size(), size_t(c.chunks));
  }
}

void set_name(std::string& bytes, uint64_t entry, const std::string& name) {
  std::memset(bytes.data() + entry, 0, 40);
  std::memcpy(bytes.data() + entry, name.data(), name.size());
  bytes[entry + 0x28] = static_cast<char>((bytes[entry + 0x28] & 0xC0) | name.size());
}

constexpr const char* kBadName = "The package's file table holds an unexpected file name. The package may be damaged.";
constexpr const char* kShorter = "A file in the package is shorter than its size says. The package may be damaged.";
constexpr const char* kBrokenChain = "A file's block chain in the package is broken. The package may be damaged.";
constexpr const char* kFolderLoop = "The package's folder table is damaged.";
constexpr const char* kEmptyTable = "The package's file table is empty or damaged.";

INSTANTIATE_TEST_SUITE_P(
    Damage, BrokenPackage,
    testing::Values(
        BrokenCase{"too small", [](auto&, std::string& b) { b.resize(49151); },
                   "This file is too small to be an Xbox 360 package.", nullptr},
        BrokenCase{"empty table", [](auto&, std::string& b) { b.resize(49152), b[0x37C] = 0; },
                   kEmptyTable, nullptr},
        BrokenCase{"magic", [](auto&, std::string& b) { b[0] = 'X'; }, "This is not an Xbox 360 package.", nullptr},
        BrokenCase{"colon", [](auto& w, std::string& b) { set_name(b, w.EntryOffset(2), "a:b"); }, kBadName, nullptr},
        BrokenCase{"dot", [](auto& w, std::string& b) { set_name(b, w.EntryOffset(2), "."); }, kBadName, nullptr},
        BrokenCase{"dotdot", [](auto& w, std::string& b) { set_name(b, w.EntryOffset(0), ".."); }, kBadName, nullptr},
        BrokenCase{"slash", [](auto& w, std::string& b) { set_name(b, w.EntryOffset(2), "a/b"); }, kBadName, nullptr},
        BrokenCase{"trailing dot", [](auto& w, std::string& b) { set_name(b, w.EntryOffset(2), "x."); }, kBadName,
                   nullptr},
        BrokenCase{"trailing blank", [](auto& w, std::string& b) { set_name(b, w.EntryOffset(2), "x "); }, kBadName,
                   nullptr},
        BrokenCase{"folder loop",
                   [](auto& w, std::string& b) {
                     // folder's parent becomes the second folder, which names folder.
                     set_name(b, w.EntryOffset(2), "loop");
                     b[w.EntryOffset(2) + 0x28] = static_cast<char>(b[w.EntryOffset(2) + 0x28] | 0x80);
                     b[w.EntryOffset(0) + 0x32] = 0, b[w.EntryOffset(0) + 0x33] = 2;
                   },
                   kFolderLoop, nullptr},
        BrokenCase{"cut short", [](auto& w, std::string& b) { b.resize(w.BlockOffset(w.FirstBlockOf(1)) + 100); },
                   nullptr, "The package ends early. It may be incomplete or damaged."},
        BrokenCase{"chain loops",
                   [](auto& w, std::string& b) {
                     // The second block links back to the first: five blocks
                     // of the right count, but two of them repeated.
                     w.SetNextBlock(b, w.FirstBlockOf(1) - 1, w.FirstBlockOf(1));
                   },
                   nullptr, kBrokenChain},
        BrokenCase{"chain ends",
                   [](auto& w, std::string& b) {
                     uint64_t at = w.HashEntryOffset(w.FirstBlockOf(1) - 2) + 0x15;
                     b[at] = b[at + 1] = b[at + 2] = static_cast<char>(0xFF);
                   },
                   nullptr, kBrokenChain},
        BrokenCase{"chain ends on the free mark",
                   [](auto& w, std::string& b) {
                     uint64_t at = w.HashEntryOffset(w.FirstBlockOf(1) - 2) + 0x15;
                     b[at] = b[at + 1] = static_cast<char>(0xFF), b[at + 2] = static_cast<char>(0xFE);
                   },
                   nullptr, kBrokenChain},
        BrokenCase{"one block fewer than its size needs",
                   [](auto& w, std::string& b) { w.SetSizeAndBlocks(b, 1, 5 * 4096, 4); }, nullptr, kShorter},
        // Refused before a byte is read.
        BrokenCase{"no blocks", [](auto& w, std::string& b) { std::memset(b.data() + w.EntryOffset(1) + 0x29, 0, 3); },
                   nullptr, kShorter, 0},
        BrokenCase{"block outside the file",
                   [](auto& w, std::string& b) { std::memset(b.data() + w.EntryOffset(1) + 0x2F, 0xFF, 3); }, nullptr,
                   "The package ends early. It may be incomplete or damaged."}),
    [](const testing::TestParamInfo<BrokenCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// A chain that comes back to a block it passed is broken as soon as it does,
// whatever size and block count the entry claims: a 4 GiB entry looping over
// three blocks must not stream 4 GiB of repeats.
TEST(PackageReader, ChainThatComesBackIsBrokenAtOnce) {
  struct Case {
    const char* what;
    uint32_t from, to;  // block positions in the chain, 0 = first block
    bool huge;          // size and block count set to their largest
    size_t chunks;      // delivered before the loop is seen
  } cases[] = {
      {"block links to itself", 0, 0, false, 1},
      {"short loop", 1, 0, false, 2},
      {"loop over a large file", 4, 1, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsolePackageWriter writer;
    writer.AddFile("victim", PatternBytes(8 * 4096, 5), -1, /*chained=*/true);
    std::string bytes = writer.Build();
    const uint32_t first = writer.FirstBlockOf(0);  // chained blocks run downwards
    writer.SetNextBlock(bytes, first - c.from, first - c.to);
    if (c.huge) writer.SetSizeAndBlocks(bytes, 0, 0xFFFFFFFFu, 0xFFFFFF);
    PackageReader reader;
    std::string error;
    ASSERT_TRUE(OpenBytes(reader, bytes, error)) << error;
    size_t chunks = 0;
    bool ok = reader.Extract(
        reader.entries()[0], [&](const uint8_t*, uint64_t) { return ++chunks < 100; }, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, kBrokenChain);
    EXPECT_EQ(chunks, c.chunks);
    // The blocks seen are forgotten for the next extraction.
    writer.SetNextBlock(bytes, first - c.from, first - c.from - 1);
    if (c.huge) writer.SetSizeAndBlocks(bytes, 0, 8 * 4096, 8);
    ASSERT_TRUE(OpenBytes(reader, bytes, error)) << error;
    EXPECT_TRUE(ExtractAll(reader, reader.entries()[0], error) == PatternBytes(8 * 4096, 5)) << error;
    EXPECT_TRUE(ExtractAll(reader, reader.entries()[0], error) == PatternBytes(8 * 4096, 5)) << error;
  }
}

// The table's blocks are marked only while the table is read: a file whose
// chain runs through a table block gets that block's bytes like any other.
TEST(PackageReader, AChainThroughTheTableBlockIsNotALoop) {
  ConsolePackageWriter writer;
  writer.AddFile("victim", PatternBytes(3 * 4096, 5), -1, /*chained=*/true);
  std::string bytes = writer.Build();
  const uint32_t first = writer.FirstBlockOf(0);
  writer.SetNextBlock(bytes, first, 0);
  writer.SetNextBlock(bytes, 0, first - 2);
  PackageReader reader;
  std::string error;
  ASSERT_TRUE(OpenBytes(reader, bytes, error)) << error;
  const std::string data = PatternBytes(3 * 4096, 5);
  const std::string expected =
      data.substr(0, 4096) + bytes.substr(writer.BlockOffset(0), 4096) + data.substr(2 * 4096);
  EXPECT_TRUE(ExtractAll(reader, reader.entries()[0], error) == expected) << error;
}

// A sink that refuses a chunk ends the extraction there, as a failure.
TEST(PackageReader, ASinkThatRefusesEndsTheExtraction) {
  for (const bool chained : {false, true}) {
    SCOPED_TRACE(chained);
    ConsolePackageWriter writer;
    writer.AddFile("victim", PatternBytes(3 * 4096, 5), -1, chained);
    const std::string bytes = writer.Build();
    PackageReader reader;
    std::string error;
    ASSERT_TRUE(OpenBytes(reader, bytes, error)) << error;
    size_t chunks = 0;
    EXPECT_FALSE(reader.Extract(reader.entries()[0], [&](const uint8_t*, uint64_t) { return ++chunks < 2; }, error));
    EXPECT_EQ(chunks, 2u);
  }
}

// Loops in the file table's chain or among the folders are refused when the
// loop is first met, so a small crafted package costs no more to refuse
// than to read once.
TEST(PackageReader, TableAndFolderLoopsAreRefusedAtOnce) {
  struct Case {
    const char* what;
    std::function<void(ConsolePackageWriter&)> build;
    std::function<void(ConsolePackageWriter&, std::string&)> damage;
    const char* error;
  };
  auto files = [](ConsolePackageWriter& w) {
    for (int i = 0; i < 100; ++i) w.AddFile("f" + std::to_string(i), "x");
  };
  auto table_blocks = [](std::string& b, uint16_t n) {
    b[0x37C] = static_cast<char>(n), b[0x37D] = static_cast<char>(n >> 8);
  };
  // The table moved to the file's last block, which the header then names.
  auto move_table_to_the_end = [](auto& w, std::string& b, uint32_t block) {
    const uint64_t from = w.BlockOffset(0), to = w.BlockOffset(block);
    b.resize(to + 4096, '\0');
    std::memcpy(b.data() + to, b.data() + from, 4096);
    std::memset(b.data() + from, 0, 4096);
    b[0x37E] = static_cast<char>(block), b[0x37F] = static_cast<char>(block >> 8), b[0x380] = 0;
  };
  // One reader for all: a refusal leaves nothing behind for the next package.
  PackageReader reader;
  std::string error;
  const Case cases[] = {
      {"table chain back to its first block", files,
       [&](auto& w, std::string& b) { w.SetNextBlock(b, 1, 0), table_blocks(b, 0xFFFF); }, kEmptyTable},
      {"table block linked to itself", files,
       [&](auto& w, std::string& b) { w.SetNextBlock(b, 0, 0), table_blocks(b, 2); }, kEmptyTable},
      // Read blocks are marked 64 to a word: 1280 begins the last word a file ending there needs.
      {"table at the file's last block, linked to itself", files,
       [&](auto& w, std::string& b) {
         move_table_to_the_end(w, b, 1280), w.SetNextBlock(b, 1280, 1280), table_blocks(b, 2);
       },
       kEmptyTable},
      {"folder is its own parent, in a table block linked to itself",
       [](auto& w) { w.AddFile("a", "x", w.AddFolder("self")); },
       [&](auto& w, std::string& b) {
         b[w.EntryOffset(0) + 0x32] = 0, b[w.EntryOffset(0) + 0x33] = 0;
         w.SetNextBlock(b, 0, 0), table_blocks(b, 0xFFFF);
       },
       kEmptyTable},
      {"folder is its own parent", [](auto& w) { w.AddFile("a", "x", w.AddFolder("self")); },
       [](auto& w, std::string& b) { b[w.EntryOffset(0) + 0x32] = 0, b[w.EntryOffset(0) + 0x33] = 0; }, kFolderLoop},
      {"ring of 3,000 folders",
       [](auto& w) {
         for (int i = 0; i < 3000; ++i) w.AddFolder("d" + std::to_string(i), i + 1 < 3000 ? i + 1 : 0);
       },
       [](auto&, std::string&) {}, kFolderLoop},
      {"path too long to unpack",
       [](auto& w) {
         int parent = -1;
         for (int i = 0; i < 200; ++i) parent = w.AddFolder("folder" + std::to_string(i), parent);
       },
       [](auto&, std::string&) {}, kFolderLoop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsolePackageWriter writer;
    c.build(writer);
    std::string bytes = writer.Build();
    c.damage(writer, bytes);
    EXPECT_FALSE(OpenBytes(reader, bytes, error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(reader.entries().empty());
  }
  // Deep but sound folders keep their paths, read by the reader that
  // refused the packages before, whatever blocks those left marked.
  ConsolePackageWriter writer;
  int parent = -1;
  for (int i = 0; i < 40; ++i) parent = writer.AddFolder("d" + std::to_string(i % 10), parent);
  writer.AddFile("leaf", "x", parent);
  std::string bytes = writer.Build();
  ASSERT_TRUE(OpenBytes(reader, bytes, error)) << error;
  EXPECT_EQ(reader.entries().back().path.size(), 40u * 3 + 4);
  EXPECT_NE(reader.Find(reader.entries().back().path), nullptr);
}

}  // namespace
}  // namespace tb::launcher
