/*
 * Checks how a block file is written, parsed and loaded into guest memory at tb::kUnplacedBase.
 * The first tests stay with byte vectors: PortBlockFileBytes writes the records and ReadPortBlock
 * parses them, while raw_block_file builds by hand the broken files that a list of records cannot
 * express. The fixture's tests put such bytes in a scratch folder, load them into reserved memory
 * and read the words back. Throughout, a refused file must give no records and leave none of its
 * bytes in memory.
 */
#include "tb_app/port_block.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "image_constants.h"
#include "rex/memory.h"
#include "support/scratch_folder.h"

namespace {

using tb::PortBlockLoad;
using tb::PortBlockRecord;

std::vector<uint8_t> block_file_of(const std::vector<PortBlockRecord>& records) { return tb::PortBlockFileBytes(records); }

// Built from iterators because the header holds zero bytes from its fifth byte on, where a C
// string would end.
std::string block_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The file's header with a count, then raw record words and bytes.
std::vector<uint8_t> raw_block_file(uint32_t count, std::initializer_list<uint32_t> words, size_t tail_bytes = 0) {
  // Magic, then version 1 as a big-endian word; the count that follows completes the 12-byte
  // header.
  std::vector<uint8_t> out = {'T', 'B', 'P', 'B', 0, 0, 0, 1};
  const auto put = [&out](uint32_t w) {
    // High byte first, so 0x10 goes out as 00 00 00 10. The shift must be signed, as the loop ends
    // when it reaches -8.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(w >> s));
  };
  put(count);
  // A word may be an offset, a size or four bytes of data: {0x10, 4, 0xABABABAB, 0x13, 1} is a
  // whole first record followed by the header of a second.
  for (uint32_t w : words) put(w);
  // The tail stands for the last record's data and may differ from the size its header promises,
  // which gives the cut and trailing cases.
  out.insert(out.end(), tail_bytes, 0xAB);
  return out;
}

TEST(PortBlockTest, RecordsReadBackAsWritten) {
  // Records must ascend but may touch: the first covers 0 to 2 and the next starts at 3, yet they
  // come back as two. The last ends exactly at the block's end.
  const std::vector<PortBlockRecord> records = {
      {0, {1, 2, 3}}, {3, {4}}, {0xF49870, {0x41, 0x00, 0x00, 0x00}}, {tb::kPortBlockSize - 2, {9, 9}}};
  const auto read = tb::ReadPortBlock(block_file_of(records));
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.records, records);
  const auto empty = tb::ReadPortBlock(block_file_of({}));
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.records.empty());
}

TEST(PortBlockTest, AFaultyFileGivesNoRecordsAndSaysWhy) {
  const uint32_t end = tb::kPortBlockSize;
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* says;
  };
  auto bad_magic = block_file_of({});
  bad_magic[3] = 'X';
  auto version2 = block_file_of({});
  version2[7] = 2;
  // Each case breaks one rule, and its text must appear in the error. The wrapping size matters
  // most: 0x10 + 0xFFFFFFF8 is 8 in 32 bits, which would pass a plain end check. In the overlap
  // case the first record covers 0x10 to 0x13, so the second shares its last byte.
  const Case cases[] = {
      {"short header", std::vector<uint8_t>(11, 0), "shorter than its 12-byte header"},
      {"magic", bad_magic, "does not start with TBPB"},
      {"version", version2, "version 2"},
      {"too many records", raw_block_file(tb::kPortBlockMaxRecords + 1, {}), "65537 records"},
      {"record header cut", raw_block_file(1, {0x10}), "record 0: the file ends inside its header"},
      {"empty record", raw_block_file(1, {0x10, 0}), "record 0 at 0x10 is empty"},
      {"past the block", raw_block_file(1, {end - 1, 2}, 2), "ends past the block"},
      {"offset past the block", raw_block_file(1, {end, 1}, 1), "ends past the block"},
      {"wrapping size", raw_block_file(1, {0x10, 0xFFFFFFF8}), "ends past the block"},
      {"overlap", raw_block_file(2, {0x10, 4, 0xABABABAB, 0x13, 1}, 1), "record 1 at 0x13 overlaps"},
      {"out of order", raw_block_file(2, {0x10, 4, 0xABABABAB, 0x08, 1}, 1), "record 1 at 0x8 overlaps or precedes"},
      {"bytes cut", raw_block_file(1, {0x10, 4}, 3), "the file ends inside its bytes"},
      {"fewer records than counted", raw_block_file(2, {0x10, 1}, 1), "record 1: the file ends inside its header"},
      {"trailing byte", raw_block_file(1, {0x10, 1}, 2), "1 bytes follow the last record"},
  };
  for (const Case& c : cases) {
    const auto read = tb::ReadPortBlock(c.file);
    EXPECT_FALSE(read.ok()) << c.name;
    EXPECT_TRUE(read.records.empty()) << c.name;
    EXPECT_NE(read.error.find(c.says), std::string::npos) << c.name << ": " << read.error;
  }
}

TEST(PortBlockTest, BoundsAcceptTheLastByteAndTheAdjacentRecord) {
  // The neighbours of the refused cases above.
  const auto at_end = tb::ReadPortBlock(raw_block_file(1, {tb::kPortBlockSize - 2, 2}, 2));
  EXPECT_TRUE(at_end.ok()) << at_end.error;
  const auto adjacent = tb::ReadPortBlock(raw_block_file(2, {0x10, 4, 0xABABABAB, 0x14, 1}, 1));
  EXPECT_TRUE(adjacent.ok()) << adjacent.error;
  EXPECT_EQ(adjacent.records.size(), 2u);
  std::vector<PortBlockRecord> most(tb::kPortBlockMaxRecords);
  // Even offsets with one byte each leave a gap between neighbours, so the records ascend without
  // touching.
  for (uint32_t i = 0; i < most.size(); ++i) most[i] = {2 * i, {1}};
  const auto at_limit = tb::ReadPortBlock(block_file_of(most));
  EXPECT_TRUE(at_limit.ok()) << at_limit.error;
  EXPECT_EQ(at_limit.records.size(), most.size());
}

TEST(PortBlockTest, NonZeroRunsBecomeRecordsJoinedAcrossShortGaps) {
  std::vector<uint8_t> block(64, 0);
  block[2] = 1;
  block[2 + 4] = 2;      // 3 zeros between: joined at a gap of 4
  block[6 + 5] = 3;      // 4 zeros: a record of its own
  block[63] = 4;         // the block's last byte
  // Bytes 2 and 6 have three zeros between them, fewer than the gap of 4, so they share a record
  // that stores those zeros too. Bytes 6 and 11 have four and are split. The run at byte 63 has no
  // zero after it, so the end of the block must close it.
  const auto records = tb::PortBlockRecordsOf(block, 4);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (PortBlockRecord{2, {1, 0, 0, 0, 2}}));
  EXPECT_EQ(records[1], (PortBlockRecord{11, {3}}));
  EXPECT_EQ(records[2], (PortBlockRecord{63, {4}}));
  EXPECT_TRUE(tb::PortBlockRecordsOf(std::vector<uint8_t>(64, 0)).empty());
  // What the runs make is a file the reader takes.
  EXPECT_TRUE(tb::ReadPortBlock(block_file_of(records)).ok());
}

class PortBlockFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(memory.Reserve()); }
  uint8_t* base() { return memory.base(); }
  // Guest words are big-endian: bytes 12 34 56 78 read as 0x12345678.
  uint32_t word(uint32_t offset) { return rex::Load32(base(), tb::kUnplacedBase + offset); }
  void Write(const std::vector<uint8_t>& bytes) { folder.Write(tb::kPortBlockFileName, block_text(bytes)); }

  rex::GuestMemory memory;
  tb::test::ScratchFolder folder;
};

TEST_F(PortBlockFileTest, TheFileFillsTheBlockAtItsOffsets) {
  Write(block_file_of({{0x100, {0x12, 0x34, 0x56, 0x78}}, {0xF49870, {0x41, 0x00, 0x00, 0x00}}}));
  const PortBlockLoad load = tb::LoadPortBlockFile(base(), folder.path());
  EXPECT_EQ(load.result, PortBlockLoad::Result::kLoaded) << load.error;
  EXPECT_EQ(load.records, 2u);
  // Counts the data alone, 4 + 4, without the record headers.
  EXPECT_EQ(load.bytes, 8u);
  EXPECT_EQ(word(0x100), 0x12345678u);
  EXPECT_EQ(rex::LoadF32(base(), tb::kUnplacedBase + 0xF49870), 8.0f);
  // The words directly before and after the record at 0x100 show that the copy kept to its four
  // bytes.
  EXPECT_EQ(word(0xFC), 0u);
  EXPECT_EQ(word(0x104), 0u);
  // Nothing reaches the image the block stands beside.
  EXPECT_EQ(rex::Load32(base(), 0x82000100), 0u);
}

TEST_F(PortBlockFileTest, AbsentOrFaultyFilesWriteNothing) {
  const PortBlockLoad absent = tb::LoadPortBlockFile(base(), folder.path());
  EXPECT_EQ(absent.result, PortBlockLoad::Result::kAbsent);
  // A sound first record, then a bad second one: the first is not written either.
  auto bytes = block_file_of({{0x100, {0x12, 0x34, 0x56, 0x78}}, {0x200, {1}}});
  // The extra byte follows two complete records, so the fault shows up after both have parsed.
  // Copying records while parsing would already have changed the memory.
  bytes.push_back(0);
  Write(bytes);
  const PortBlockLoad refused = tb::LoadPortBlockFile(base(), folder.path());
  EXPECT_EQ(refused.result, PortBlockLoad::Result::kRefused);
  EXPECT_NE(refused.error.find("follow the last record"), std::string::npos) << refused.error;
  EXPECT_EQ(word(0x100), 0u);
  EXPECT_EQ(rex::Load8(base(), tb::kUnplacedBase + 0x200), 0u);
  // A folder of that name is no file.
  std::filesystem::remove(folder / tb::kPortBlockFileName);
  std::filesystem::create_directory(folder / tb::kPortBlockFileName);
  EXPECT_EQ(tb::LoadPortBlockFile(base(), folder.path()).result, PortBlockLoad::Result::kAbsent);
}

// A file past the largest a block file can be is refused before it is read
// (one of a terabyte is never read into memory); one of that size is read,
// and refused for what it holds.
TEST_F(PortBlockFileTest, AFileLargerThanAnyBlockFileIsRefusedUnread) {
  // At the limit, one byte over it, and a terabyte. Growing the file pads it with zeros after its
  // one record, so the first size passes the size check and fails on its content.
  for (uint64_t size : {tb::kPortBlockMaxFileBytes, tb::kPortBlockMaxFileBytes + 1, uint64_t{1} << 40}) {
    SCOPED_TRACE(size);
    Write(block_file_of({{0x100, {0x12, 0x34, 0x56, 0x78}}}));
    std::filesystem::resize_file(folder / tb::kPortBlockFileName, size);
    const PortBlockLoad load = tb::LoadPortBlockFile(base(), folder.path());
    EXPECT_EQ(load.result, PortBlockLoad::Result::kRefused);
    // Compares two truths: the size error must appear above the limit and must not appear at it.
    EXPECT_EQ(load.error == "the file is larger than any block file can be", size > tb::kPortBlockMaxFileBytes)
        << load.error;
    EXPECT_FALSE(load.error.empty());
    EXPECT_EQ(word(0x100), 0u);
  }
}

// Loads the block file as a player the file is closed to (nobody, where the
// tests run as root) and exits 0 when it is refused and nothing was written.
[[noreturn]] void load_closed_file(uint8_t* base, const std::filesystem::path& folder) {
  // Root can read a file whatever its mode, so the child gives up root first.
  if (::geteuid() == 0) {
    const struct passwd* nobody = ::getpwnam("nobody");
    // The user goes last: once it has changed, the process may no longer change its groups. Exit
    // code 3 keeps a failed switch apart from a failed load.
    if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
      std::_Exit(3);
  }
  const PortBlockLoad load = tb::LoadPortBlockFile(base, folder);
  std::fprintf(stderr, "%s\n", load.error.c_str());
  // Memory is checked here because the load took place in this child process.
  std::_Exit(load.result == PortBlockLoad::Result::kRefused && rex::Load32(base, tb::kUnplacedBase + 0x100) == 0 ? 0 : 1);
}

TEST_F(PortBlockFileTest, AFileThatCannotBeReadIsRefusedAsSuch) {
  Write(block_file_of({{0x100, {0x12, 0x34, 0x56, 0x78}}}));
  ::chmod(folder.path().c_str(), 0755);
  ::chmod((folder / tb::kPortBlockFileName).c_str(), 0);
  // The record itself is valid, so the refusal can come only from reading. Running in a child also
  // keeps the change of user out of the other tests.
  EXPECT_EXIT(load_closed_file(base(), folder.path()), ::testing::ExitedWithCode(0), "the file cannot be read");
}

TEST_F(PortBlockFileTest, TheProgramsValuesComeFirstAndAFileOverridesThem) {
  constexpr uint32_t kLeadStep = 0xF49870, kLeadLimit = 0xF49878;
  const auto f32 = [&](uint32_t offset) { return rex::LoadF32(base(), tb::kUnplacedBase + offset); };
  // The result speaks of the file alone: with none present, the program's values are still
  // written.
  EXPECT_EQ(tb::LoadUnplacedBlock(base(), folder.path()).result, PortBlockLoad::Result::kAbsent);
  EXPECT_EQ(f32(kLeadStep), 8.0f);
  EXPECT_EQ(f32(kLeadLimit), 672.0f);
  Write(block_file_of({{kLeadStep, {0x40, 0x00, 0x00, 0x00}}}));
  const PortBlockLoad filed = tb::LoadUnplacedBlock(base(), folder.path());
  EXPECT_EQ(filed.result, PortBlockLoad::Result::kLoaded);
  // Bytes 40 00 00 00 are 2.0 as a big-endian float, in place of the program's 8.0.
  EXPECT_EQ(f32(kLeadStep), 2.0f);
  EXPECT_EQ(f32(kLeadLimit), 672.0f);  // what the file leaves keeps the program's value
  // Spans name what the file wrote, not the program's own values.
  ASSERT_EQ(filed.spans.size(), 1u);
  EXPECT_EQ(filed.spans[0].offset, kLeadStep);
  EXPECT_EQ(filed.spans[0].size, 4u);
  // A faulty file leaves the program's values whole.
  auto bytes = block_file_of({{kLeadStep, {0x40, 0x00, 0x00, 0x00}}});
  bytes.push_back(0);
  Write(bytes);
  EXPECT_EQ(tb::LoadUnplacedBlock(base(), folder.path()).result, PortBlockLoad::Result::kRefused);
  // The value was 2.0 after the previous load, so each load must write the program's values again,
  // even when it then refuses the file.
  EXPECT_EQ(f32(kLeadStep), 8.0f);
  EXPECT_TRUE(tb::LoadUnplacedBlock(base(), folder.path()).spans.empty());
}

}  // namespace
