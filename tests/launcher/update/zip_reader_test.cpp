/*
 * Drives the unpacker from outside: a test describes an archive, BuildZip turns it into bytes, and
 * the result is judged by the files under a folder of the test's own or by the exact error text.
 * Archives are mostly unpacked from memory, and through ZipReader where reading the file itself
 * matters. Umask and fault hooks reach beyond one call, so the tests put them back before any
 * assertion that could end the test early.
 */
#include "update/zip_reader.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "launcher/support/child_run.h"
#include "launcher/support/roomy_disk.h"
#include "launcher/update/zip_builder.h"
#include "platform/files.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;

using tb::test::BuildZip;
using tb::test::ZipEntrySpec;
using tb::test::ZipSpec;

class ZipReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes running side by side out of each other's
    // folders. The removal below clears what an earlier run with the same id may have left.
    folder_ = fs::temp_directory_path() /
              ("tb-zip-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  // Runs after a failed ASSERT too, so a test that stops half-way still has its folder removed.
  void TearDown() override {
    test::UseRoomyDisk();
    fs::remove_all(folder_);
  }
  bool Unpack(const std::vector<uint8_t>& zip, std::string& error) {
    // SetUp does not make "out", so a test can tell from its absence that the unpacker wrote
    // nothing.
    return UnpackZip(zip, folder_ / "out", error);
  }
  // A file that is missing reads as an empty string. An empty file therefore needs a check of its
  // own that it exists.
  std::string Read(const fs::path& relative) {
    std::ifstream in(folder_ / "out" / relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path folder_;
};

TEST_F(ZipReaderTest, UnpacksStoredDeflatedFoldersAndEmptyFiles) {
  ZipSpec spec;
  // The fields are name, data, method, flags and mode; entries that give no method are deflated.
  // The runtime and licenses folders have no entries of their own, so the unpacker must make them
  // from the file names, the one with backslashes included.
  spec.entries = {
      {"Tamberlyn Q88/", ""},
      {"Tamberlyn Q88/README.txt", "read me\n", 0},
      {"Tamberlyn Q88/resources/runtime/Tamberlyn Q88", std::string(200000, 'g'), 8, 0, 0100755},
      {"Tamberlyn Q88\\licenses\\zlib.txt", "licence"},
      {"Tamberlyn Q88/empty", "", 8},
      {"Tamberlyn Q88/naïve", "utf-8 name", 0},
  };
  // The comment moves the end record away from the last 22 bytes, so it has to be searched for.
  spec.comment = std::string(100, 'c');
  std::string error;
  ASSERT_TRUE(Unpack(BuildZip(spec), error)) << error;
  EXPECT_EQ(Read("Tamberlyn Q88/README.txt"), "read me\n");
  EXPECT_EQ(Read("Tamberlyn Q88/resources/runtime/Tamberlyn Q88"), std::string(200000, 'g'));
  EXPECT_EQ(Read("Tamberlyn Q88/licenses/zlib.txt"), "licence");
  EXPECT_TRUE(fs::is_regular_file(folder_ / "out/Tamberlyn Q88/empty"));
  EXPECT_EQ(fs::file_size(folder_ / "out/Tamberlyn Q88/empty"), 0u);
  EXPECT_EQ(Read("Tamberlyn Q88/naïve"), "utf-8 name");
  // Programs keep their execute bits; other files get none.
  EXPECT_EQ(::access((folder_ / "out/Tamberlyn Q88/resources/runtime/Tamberlyn Q88").c_str(), X_OK), 0);
  struct stat info {};
  ASSERT_EQ(::stat((folder_ / "out/Tamberlyn Q88/README.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0111, 0u);
}

// The folders an update unpacks into resources/.update are open to every
// user who may write their parent, whatever the unpacking user's umask, so
// another user can clear a cut-off update's download.
TEST_F(ZipReaderTest, TheFoldersItMakesAreOpenToTheParentsUsers) {
  ZipSpec spec;
  spec.entries = {{"Tamberlyn Q88/", ""}, {"Tamberlyn Q88/licenses/a/l.txt", "licence"}};
  ::chmod(folder_.c_str(), 0777);
  // Under this umask a folder made with mode 0777 ends up as 0700, so the expected mode is reached
  // only if it is set apart from the making.
  const mode_t umask_before = ::umask(077);
  std::string error;
  // Kept in a variable because a failing ASSERT returns at once, which would leave the umask of
  // the whole process changed.
  const bool unpacked = Unpack(BuildZip(spec), error);
  ::umask(umask_before);
  ASSERT_TRUE(unpacked) << error;
  // The empty name stands for "out" itself; "licenses" and "a" exist only as parents of a file.
  for (const char* folder : {"", "Tamberlyn Q88", "Tamberlyn Q88/licenses", "Tamberlyn Q88/licenses/a"}) {
    struct stat st {};
    ASSERT_EQ(::stat((folder_ / "out" / folder).c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0777u) << folder;
  }
}

TEST_F(ZipReaderTest, FindsTheEndRecordAndRefusesWhatIsNoZip) {
  std::string error;
  std::vector<uint8_t> only_end = BuildZip({});
  // An archive without entries is just the end record, and that is a valid ZIP.
  ASSERT_EQ(only_end.size(), 22u);
  EXPECT_TRUE(Unpack(only_end, error)) << error;

  // One byte less than the smallest end record.
  EXPECT_FALSE(Unpack(std::vector<uint8_t>(21, 0), error));
  EXPECT_EQ(error, "the download could not be read");

  // The record's signature 65,559 bytes before the end is out of reach.
  std::vector<uint8_t> far = only_end;
  // The record stays at the front and zeros follow it. With the longest comment a record spans 22
  // + 65535 = 65557 bytes, so a signature this far from the end cannot belong to a valid archive.
  far.resize(65559, 0);
  EXPECT_FALSE(Unpack(far, error));
  EXPECT_EQ(error, "the download is not a ZIP");
  // Within reach, but bytes after the record that no comment accounts for.
  far.resize(65558);
  EXPECT_FALSE(Unpack(far, error));
  EXPECT_EQ(error, "the ZIP is damaged");
  ZipSpec longest;
  // The most a 16-bit length can state: the end record is then the very first thing in an archive
  // of 65557 bytes.
  longest.comment = std::string(65535, 'c');
  EXPECT_TRUE(Unpack(BuildZip(longest), error)) << error;
}

// A refused archive hands back what the library made for it: the heap does
// not grow with refusals (the child has one thread, so the heap moves only
// with these unpacks).
TEST_F(ZipReaderTest, ARefusedArchiveKeepsNothing) {
  // Long enough to hold an end record, but without its signature.
  const std::vector<uint8_t> junk(64, 0);
  const test::ChildRun run = test::RunInChild([&] {
    constexpr size_t kTries = 200;
    std::string error;
    // One refusal before measuring, so that memory taken once, such as the error string's buffer,
    // is not counted as growth.
    UnpackZip(junk, folder_ / "out", error);
    const size_t before = mallinfo2().uordblks;
    for (size_t i = 0; i < kTries; ++i) UnpackZip(junk, folder_ / "out", error);
    const size_t after = mallinfo2().uordblks;
    // Keeping 16 bytes or more per refusal adds up to at least 200 * 16 = 3200 and fails. Adding
    // to "before" instead of subtracting it keeps a heap that shrank from wrapping round to a huge
    // number.
    return after < before + kTries * 16 ? std::string("kept nothing") : std::to_string(after - before) + " bytes kept";
  });
  ASSERT_EQ(run.code, 0) << run.report;
  EXPECT_EQ(run.report, "kept nothing");
}

TEST_F(ZipReaderTest, RefusesUnsafeNames) {
  // A dot or space is refused at the end of any part of the path, not just the last, and a
  // backslash separates parts like a slash. The literal with \x01 is split because the "b" would
  // otherwise be read as another hex digit.
  for (const char* name : {"../evil", "a/../../evil", "/etc/passwd", "\\abs", "a//b", "./a", "a/./b", "c:evil",
                           "a./b", "a /b", "a|b", "a<b", "a>b", "a?b", "a*b", "a\"b", "a\x01" "b", "a.", "a ",
                           "..\\..\\evil"}) {
    ZipSpec spec;
    // Stored, with true sizes and checksum, so the name is the one thing to refuse.
    spec.entries = {{name, "x", 0}};
    std::string error;
    EXPECT_FALSE(Unpack(BuildZip(spec), error)) << name;
    EXPECT_EQ(error, "the ZIP holds an unsafe name") << name;
  }
  // The limit is 400 bytes inclusive. The names accepted below show that dots and spaces inside a
  // part, a trailing slash and UTF-8 letters are fine.
  EXPECT_FALSE(IsSafeZipName(std::string(401, 'a')));
  EXPECT_TRUE(IsSafeZipName(std::string(400, 'a')));
  EXPECT_TRUE(IsSafeZipName("folder/"));
  EXPECT_TRUE(IsSafeZipName("a.b/c d/\xC3\xA9"));
  // Where "../evil" and "a/../../evil" would land when followed from "out".
  EXPECT_FALSE(fs::exists(folder_ / "evil"));
}

TEST_F(ZipReaderTest, EntryFaults) {
  // Entry values go by position: name, data, method, flags, mode, CRC, compressed size,
  // uncompressed size, raw bytes; {} keeps the true value. The first case has two faults and so
  // fixes the order of the checks: encryption is reported before the name. In the last, both sizes
  // agree on 100000, so comparing them finds nothing and the end of the archive has to. The huge
  // size is 512 MiB plus one byte.
  struct Case {
    const char* what;
    ZipEntrySpec entry;
    const char* error;
  } cases[] = {
      {"encrypted, unsafe name as well", {"../x", "x", 0, 1}, "the ZIP is encrypted"},
      {"stored sizes differ", {"a", "abc", 0, 0, 0100644, {}, 2, 3, std::string("abc")}, "the ZIP is damaged"},
      {"inflates to one byte more", {"a", "abcd", 8, 0, 0100644, {}, {}, 3}, "the ZIP is damaged"},
      {"inflates to one byte less", {"a", "abc", 8, 0, 0100644, {}, {}, 4}, "the ZIP is damaged"},
      {"deflate stream cut", {"a", "", 8, 0, 0100644, {}, {}, 10, std::string("\x4b\x4c")}, "the ZIP is damaged"},
      {"method 12", {"a", "abc", 12, 0, 0100644, {}, {}, {}, std::string("abc")}, "the ZIP uses an unknown compression"},
      {"wrong CRC", {"a", "abc", 8, 0, 0100644, 1234u}, "the ZIP is damaged (checksum)"},
      {"wrong CRC, stored", {"a", "abc", 0, 0, 0100644, 1234u}, "the ZIP is damaged (checksum)"},
      {"wrong CRC, long deflate", {"a", std::string(200000, 'q') + "tail", 8, 0, 0100644, 1234u},
       "the ZIP is damaged (checksum)"},
      {"empty file with a CRC", {"a", "", 0, 0, 0100644, 1u}, "the ZIP is damaged (checksum)"},
      {"huge declared size", {"a", "abc", 8, 0, 0100644, {}, {}, 536870913u}, "the ZIP holds an unexpectedly large file"},
      {"claims more data than it holds", {"a", "abc", 0, 0, 0100644, {}, 100000u, 100000u, std::string("abc")},
       "the ZIP is damaged"},
  };
  for (const Case& c : cases) {
    ZipSpec spec;
    spec.entries = {c.entry};
    std::string error;
    EXPECT_FALSE(Unpack(BuildZip(spec), error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST_F(ZipReaderTest, TwoEntriesOfOneNameAreBothWrittenAndTheLaterStays) {
  ZipSpec twice;
  // "b/dup" shares the last part of its name with the others, but must not be mixed up with them.
  twice.entries = {{"dup", "first", 0}, {"b/dup", "other"}, {"dup", "second"}};
  std::string error;
  ASSERT_TRUE(Unpack(BuildZip(twice), error)) << error;
  EXPECT_EQ(Read("dup"), "second");
  EXPECT_EQ(Read("b/dup"), "other");
  // Both are read: a damaged first one still fails the archive.
  twice.entries[0].crc = 1u;
  EXPECT_FALSE(Unpack(BuildZip(twice), error));
  EXPECT_EQ(error, "the ZIP is damaged (checksum)");
}

TEST_F(ZipReaderTest, DamagedDirectories) {
  ZipSpec spec;
  spec.entries = {{"a", "abc"}};
  std::string error;

  ZipSpec more = spec;
  more.entry_count = 5;  // claims more entries than the directory holds
  std::vector<uint8_t> zip = BuildZip(more);
  EXPECT_FALSE(Unpack(zip, error));
  EXPECT_EQ(error, "the ZIP is damaged");
  // The directory holds one record where five are claimed, and that has to be noticed before the
  // target folder is made.
  EXPECT_FALSE(fs::exists(folder_ / "out")) << "a damaged directory is refused before anything is written";

  std::vector<uint8_t> bad_offset = BuildZip(spec);
  // Without a comment the end record is the last 22 bytes, and its directory offset starts at byte
  // 16, which is 6 from the end. The low byte becomes 240, while the whole archive is barely over
  // 100 bytes.
  bad_offset[bad_offset.size() - 6] = 0xF0;  // directory offset past the end
  EXPECT_FALSE(Unpack(bad_offset, error));
  EXPECT_EQ(error, "the ZIP is damaged");

  std::vector<uint8_t> bad_local = BuildZip(spec);
  // The directory stays intact, so the fault shows only once the entry's own header is looked at.
  bad_local[0] = 'X';  // local header signature
  EXPECT_FALSE(Unpack(bad_local, error));
  EXPECT_EQ(error, "the ZIP is damaged");
}

TEST_F(ZipReaderTest, EntryOfExactlyTheLimitIsUnpacked) {
  ZipSpec spec;
  // The limit itself is allowed. Spec, archive and builder each hold a full copy of the data, so
  // this test needs several times the limit in memory.
  spec.entries = {{"big", std::string(kZipEntryLimit, '\0'), 0}};
  std::string error;
  ASSERT_TRUE(Unpack(BuildZip(spec), error)) << error;
  EXPECT_EQ(fs::file_size(folder_ / "out/big"), kZipEntryLimit);
}

TEST_F(ZipReaderTest, TotalSizeIsBoundedAndCheckedAgainstFreeSpace) {
  // Five entries of 500 MiB each claim more than the archive may unpack to;
  // nothing is inflated before that is refused.
  ZipSpec spec;
  for (int i = 0; i < 5; ++i) {
    // Each claim of 524288000 bytes passes the limit for one file. Four add up to 2097152000,
    // still below 2 GiB (2147483648); the fifth goes over. The real data is one byte, so inflating
    // first would report damage instead.
    spec.entries.push_back({"f" + std::to_string(i), "x", 8, 0, 0100644, {}, {}, 500u << 20});
  }
  std::string error;
  EXPECT_FALSE(Unpack(BuildZip(spec), error));
  EXPECT_EQ(error, "the ZIP unpacks to more than 2 GiB");

  ZipSpec small;
  small.entries = {{"a", std::string(5000, 'a')}};
  // The data deflates to far less than 5000 bytes, so it is the unpacked size that is held against
  // the free space. One byte short is refused, and exactly enough will do.
  platform::SetFreeBytesOverride(4999);
  EXPECT_FALSE(Unpack(BuildZip(small), error));
  EXPECT_EQ(error, "there is not enough free space to unpack the download");
  EXPECT_FALSE(fs::exists(folder_ / "out/a"));
  platform::SetFreeBytesOverride(5000);
  EXPECT_TRUE(Unpack(BuildZip(small), error)) << error;
}

TEST_F(ZipReaderTest, ReadsTheArchiveFromAFileAndReportsWriteFailures) {
  ZipSpec spec;
  spec.entries = {{"dir/file.txt", "content"}};
  std::vector<uint8_t> zip = BuildZip(spec);
  ASSERT_TRUE(WriteWholeFile(folder_ / "release.zip", zip));
  std::string error;
  ASSERT_TRUE(ZipReader(folder_ / "release.zip", folder_ / "out", error)) << error;
  EXPECT_EQ(Read("dir/file.txt"), "content");

  EXPECT_FALSE(ZipReader(folder_ / "missing.zip", folder_ / "out", error));
  EXPECT_EQ(error, "the download could not be read");
  // A read that fails part-way is not unpacked from what it left.
  platform::SetFaultHook([](platform::FileOp op, const fs::path&) { return op == platform::FileOp::Read; });
  EXPECT_FALSE(ZipReader(folder_ / "release.zip", folder_ / "out4", error));
  platform::SetFaultHook({});
  EXPECT_EQ(error, "the download could not be read");
  // An archive cut short after its size was taken ends at its end: the read
  // stops there and is refused, not waited on.
  const fs::path shrinking = folder_ / "shrinking.zip";
  ASSERT_TRUE(WriteWholeFile(shrinking, zip));
  // The hook serves for its side effect: it empties the file just before the read and returns
  // false, so the read goes ahead and meets the end of the file.
  platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
    if (op == platform::FileOp::Read && path == shrinking) fs::resize_file(path, 0);
    return false;
  });
  EXPECT_FALSE(ZipReader(shrinking, folder_ / "out5", error));
  platform::SetFaultHook({});
  EXPECT_EQ(error, "the download could not be read");

  platform::SetFaultHook([](platform::FileOp op, const fs::path&) { return op == platform::FileOp::OpenWrite; });
  EXPECT_FALSE(UnpackZip(zip, folder_ / "out2", error));
  platform::SetFaultHook({});
  // The message gives the last part of the name, without "dir/".
  EXPECT_EQ(error, "could not unpack file.txt (the disk reported an input/output error)");

  // An executable file whose mode cannot be set fails the unpack too: here
  // it is gone by the time its mode is set.
  ZipSpec program;
  program.entries = {{"run.sh", "#!/bin/sh\n", 8, 0, 0100755}};
  // Removing a file that is open for writing does not stop writes to it on Linux, so the failure
  // comes at a later step that needs its name.
  platform::SetFaultHook([](platform::FileOp op, const fs::path& path) {
    if (op == platform::FileOp::Write) fs::remove(path);
    return false;
  });
  EXPECT_FALSE(UnpackZip(BuildZip(program), folder_ / "out3", error));
  platform::SetFaultHook({});
  // Only the start is compared, as the reason in the brackets comes from the system.
  EXPECT_EQ(error.rfind("could not unpack run.sh (", 0), 0u) << error;
}

// A disk that fills up as the files go in, out of bytes or of file entries,
// is named as the reason of the file it stopped at.
TEST_F(ZipReaderTest, AFullDiskIsNamedWithTheFileItStoppedAt) {
  ZipSpec spec;
  // 40 files of 256 KiB make 10 MiB: more files than 24 inodes allow but well within 64 MiB, and
  // too many bytes for 4 MiB. Each disk below thus runs out of one thing.
  for (int i = 0; i < 40; ++i) {
    char name[32];
    // Padded to five digits, so whichever of f00000 to f00039 the unpack stops at, the message
    // starts with "f000".
    std::snprintf(name, sizeof name, "files/f%05d.bin", i);
    spec.entries.push_back({name, std::string(256 * 1024, static_cast<char>('a' + i % 26)), 0});
  }
  const std::vector<uint8_t> zip = BuildZip(spec);
  const struct {
    const char* options;
    const char* reason;
  } cases[] = {
      {"size=64m,nr_inodes=24", " (the disk has no room for more files)"},
      {"size=4m", " (the disk is full)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const fs::path disk = folder_ / "disk";
    fs::create_directories(disk);
    const test::ChildRun run = test::RunOnSmallDisk(disk, c.options, [&] {
      std::string error;
      // Runs in the child; the returned text comes back as the report that is checked below.
      return UnpackZip(zip, disk / "new", error) ? std::string("unpacked") : error;
    });
    if (run.code == 98) GTEST_SKIP() << "this machine cannot mount a small disk in a namespace of its own";
    ASSERT_EQ(run.code, 0) << run.report;
    EXPECT_EQ(run.report.rfind("could not unpack f000", 0), 0u) << run.report;
    EXPECT_TRUE(run.report.ends_with(c.reason)) << run.report;
  }
}

TEST(ZipCrc32Test, MatchesTheZipDefinition) {
  EXPECT_EQ(ZipCrc32({}), 0u);
  const std::string text = "123456789";
  // The well-known check value of CRC-32 for these nine digits.
  EXPECT_EQ(ZipCrc32({reinterpret_cast<const uint8_t*>(text.data()), text.size()}), 0xCBF43926u);
}

}  // namespace
}  // namespace tb::launcher
